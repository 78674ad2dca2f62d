// Maximum time interval error: for each tau multiple m, the largest peak-to-peak phase excursion
// over any m + 1 consecutive points. Each bin keeps the window's candidate maxima and minima in
// two monotonic queues, so every point costs constant amortised work per bin, and keeps the
// queues' fronts (the window's extremes) with their values at hand.
#pragma once

#include <cstdint>
#include <vector>

#include "model/bin_array.h"

class MTIE_ARRAY : public BIN_ARRAY {
 public:
  // Outside development mode the density code is limited to at most 4 (1-2-4 per decade).
  MTIE_ARRAY(const PHASE_RECORD& rec, int offset, int window, double tau0, int density,
             bool dev_mode)
      : BIN_ARRAY(rec, nullptr, offset, window, tau0, dev_mode ? density : capped(density), 1),
        queues_(bins_.size()) {}

 protected:
  void compute(int P) override;
  void slide_bins() override;
  bool result(DEVIATION_BIN& b) const override;
  bool hides_sparse() const override { return false; }

 private:
  // Indices of points, oldest first, in a ring that doubles when full and never shrinks: after
  // the first points it allocates no more.
  class INDEX_RING {
   public:
    bool empty() const { return size_ == 0; }
    int32_t front() const { return slots_[head_]; }
    int32_t back() const { return slots_[(head_ + size_ - 1) & mask()]; }
    void pop_front() {
      head_ = (head_ + 1) & mask();
      --size_;
    }
    void pop_back() { --size_; }
    void push_back(int32_t i);
    void clear() { head_ = size_ = 0; }
    void add(int32_t delta);

   private:
    size_t mask() const { return slots_.size() - 1; }
    std::vector<int32_t> slots_;
    size_t head_ = 0, size_ = 0;
  };
  // The points that may still become the window's maximum (falling values) and minimum (rising
  // values), each stored as its record index plus shift_.
  struct EXTREME_QUEUES {
    INDEX_RING max, min;
  };

  static int capped(int density) { return density >= 0 && density <= 4 ? density : 4; }

  std::vector<EXTREME_QUEUES> queues_;
  // Slides since the stored indices were last rebased; a point's record index is its stored
  // index minus shift_.
  int32_t shift_ = 0;
};
