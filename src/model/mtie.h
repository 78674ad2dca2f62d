// Maximum time interval error: for each tau multiple m, the largest peak-to-peak phase excursion
// over any m + 1 consecutive points. Two monotonic queues serve every bin: the record's points
// that no later point exceeds (the maxima) or undercuts (the minima), oldest first. A window's
// extreme is the first queue entry inside it, so each bin keeps its extremes with their queue
// positions and steps forward only when one leaves the window. The wide bins take the points a
// block at a time, the block no longer than any of their windows: a window ending in the block
// has the block's extremes so far and those of its points before the block, which hold until
// they leave, so its excursion only grows in between and a bin reads just the window before each
// leaving and the block's last. The windows ending at a block are nested, so a block visits the
// wide bins whose window its extremes reach, stopping at the first they do not, and those whose
// extreme leaves; only the block's points that no later one of it passes enter the queues. The
// narrow bins, whose extremes arrive and leave at most points, read their windows from the
// record instead, a block of points at a time, through extremes of 2, 4, 8, 16 and 32 points
// shared by all of them and carried from one block to the next.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/bin_array.h"

class MTIE_ARRAY : public BIN_ARRAY {
 public:
  // Outside development mode the density code is limited to at most 4 (1-2-4 per decade).
  MTIE_ARRAY(const PHASE_RECORD& rec, int offset, int window, double tau0, int density,
             bool dev_mode)
      : BIN_ARRAY(rec, nullptr, offset, window, tau0, dev_mode ? density : capped(density), 1),
        tracks_(bins_.size()),
        narrow_(static_cast<size_t>(
            std::find_if(bins_.begin(), bins_.end(),
                         [](const DEVIATION_BIN& b) { return b.m >= kNarrow; }) -
            bins_.begin())) {}

 protected:
  void compute(int P) override;
  void compute_points(int first, int P) override;
  void slide_bins() override;
  bool result(DEVIATION_BIN& b) const override;
  bool hides_sparse() const override { return false; }

 private:
  // Stored indices of points (record index plus shift_) in a ring that doubles when full and
  // never shrinks: after the first points it allocates no more. Entries keep their position,
  // which counts every push, until they are popped.
  class INDEX_RING {
   public:
    size_t head() const { return head_; }
    size_t tail() const { return tail_; }
    bool empty() const { return head_ == tail_; }
    int32_t at(size_t pos) const { return slots_[pos & mask_]; }
    void pop_front() { ++head_; }
    void pop_back() { --tail_; }
    void push_back(int32_t i);
    void clear() { head_ = tail_ = 0; }
    void add(int32_t delta);

   private:
    std::vector<int32_t> slots_;
    size_t mask_ = 0;  // slots less one
    size_t head_ = 0, tail_ = 0;
  };
  // One extreme of a bin's window: its queue position, stored index and value.
  struct EXTREME {
    size_t pos = 0;
    int32_t index = 0;
    double value = 0;
  };
  struct TRACK {
    EXTREME hi, lo;
  };
  // Bins this narrow read their windows from the record.
  static constexpr int kNarrow = 64;
  // Points of the narrow bins' windows taken together.
  static constexpr int kBlock = 256;
  // Points before a block that its narrow windows reach.
  static constexpr int kBack = kNarrow - 1;
  // Levels of extremes: of 2, 4, 8, 16 and 32 points.
  static constexpr int kLevels = static_cast<int>(std::bit_width(static_cast<unsigned>(kNarrow))) - 2;
  // Positions in a row of levels: a block and the points before it.
  static constexpr int kRow = kBack + kBlock;

  static int capped(int density) { return density >= 0 && density <= 4 ? density : 4; }
  // Queues the point at stored index t, dropping those it passes. x is the record by stored index.
  template <bool kHigh>
  static void push(INDEX_RING& q, const double* x, int32_t t);
  // Moves one extreme of a window forward to its first entry from stored index s on.
  static void advance(EXTREME& e, const INDEX_RING& q, const double* x, int32_t s);
  // The first point whose window the bin's older extreme leaves.
  static int32_t due(const DEVIATION_BIN& b, const TRACK& r) {
    return std::min(r.hi.index, r.lo.index) + b.m + 1;
  }
  // The first entry of q, the extreme of the whole record.
  EXTREME front(const INDEX_RING& q) const;
  // Takes points j to end - 1 into the narrow bins, those started and those that start there.
  void take_narrow(int j, int end);
  // Takes up to kBlock points from j on, all at least kNarrow - 1, into the narrow bins.
  void take_narrow_block(int j, int n);
  // Fills positions from to to - 1 of the level rows, each from its first complete one.
  void fill_levels(int from, int to);
  // Takes points j to end - 1 into the queues and the wide bins.
  void take_wide(int j, int end);
  // Takes the points from stored index first to end - 1, at most kNarrow, into the wide bins
  // and the queues.
  void take_wide_block(int32_t first, int32_t end);
  // Takes the windows ending in the block into a bin, whose extremes before the block leave at
  // its due points; hi and lo are the extremes of the block's first points.
  void take_block(DEVIATION_BIN& b, TRACK& r, int32_t first, int32_t end, const double* hi,
                  const double* lo, const double* x);

  INDEX_RING max_, min_;
  // The narrow bins' levels, rows of kRow positions, the highs and lows of each level in turn:
  // position i stands for stored index levels_origin_ + i, up to levels_end_ (-1 when none). A
  // block that follows the last one carries them on; the rows are made when first needed.
  std::vector<double> levels_;
  int32_t levels_origin_ = 0;
  int64_t levels_end_ = -1;
  std::vector<TRACK> tracks_;
  // Bins narrower than kNarrow points, the first ones.
  size_t narrow_;
  // Points of the record taken into the queues.
  int queued_ = 0;
  // The earliest due point of the bins past the narrow ones; the record slid since the last point.
  int32_t next_due_ = 0;
  bool slid_ = false;
  // Each bin narrower than this many points has processed them all; their counts are brought up
  // to date only when read or slid, not at every point.
  int counted_ = 0;
  // Bins that took their first point, the narrowest first.
  size_t started_ = 0;
  // Slides since the stored indices were last rebased.
  int32_t shift_ = 0;
};
