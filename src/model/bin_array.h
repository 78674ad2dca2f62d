// The bin machinery shared by the deviation estimators: one bin per tau multiple m, chosen by
// a bin density code, filled point by point from a window of a phase record.
#pragma once

#include <cstdint>
#include <vector>

#include "model/phase_record.h"

struct DEVIATION_BIN {
  int m = 0;             // tau multiple
  int n = 0;             // terms in the window; for the second differences also the first point
                         // of the next term; for MTIE the points processed
  double sum = 0;        // sum of squared terms
  double sigma = 0;      // the result
  double tau = 0;        // m x tau0
  double inner = 0;      // running inner sum of MDEV and TDEV
  int k0 = 0, k1 = 0;    // MDEV: next index of the first inner sum, first point of the last term
  bool started = false;  // MDEV: the first term was added; MTIE: the first point was processed
  bool has_result = false;
};

class BIN_ARRAY {
 public:
  virtual ~BIN_ARRAY() = default;
  BIN_ARRAY(const BIN_ARRAY&) = delete;
  BIN_ARRAY& operator=(const BIN_ARRAY&) = delete;

  // The tau multiple after m in the sequence of a density code.
  static int next_m(int density, int m);
  // Bins of a window: the sequence values below the window length.
  static int count_bins(int density, int window);

  // Back to an empty window: no terms, no results, position 0.
  void reset_bins();
  // Takes the next point of the window when the record holds it, following the record when it
  // has slid. Returns true while the window wants more points. Constant work per bin.
  bool add_sample() { return add_samples(1); }
  // Takes up to `count` next points at once, with the results and the answer of as many calls of
  // add_sample() while the record stays as it is.
  bool add_samples(int count);
  // Recomputes sigma_min, sigma_max and n_shown over the bins with a result; with hide_sparse and
  // INI_trunc_xDEV on, bins with n / m < 2 stay out.
  void extents(bool hide_sparse);
  // Debug listing of the computed bins.
  void dump();

  // Results. Sums advance per point; the results are worked out from them when read.
  const DEVIATION_BIN* bins();
  // Puts a result of another estimate into a bin (terms and sigma); it holds until the window
  // takes another point.
  void set_result(int index, int terms, double sigma);
  int n_bins() const { return static_cast<int>(bins_.size()); }
  // Readers walk bins 0 .. n_computed - 1 and use those whose has_result is set; a bin without a
  // result inside that span (a rejected cross term) keeps its index and is skipped.
  int n_computed();
  int n_shown();
  double sigma_min();
  double sigma_max();

  int window() const { return window_; }
  int pos() const { return pos_; }
  int density() const { return density_; }
  int threshold() const { return threshold_; }
  double tau0() const { return tau0_; }
  double slides() const { return slides_; }
  int window_offset() const { return offset_; }
  // The window's points are all processed and it reaches the end of the record's capacity.
  bool at_record_end() const;
  // No stored point of this window is left to process.
  bool at_data_end() const;

 protected:
  // rec2 is the second record of the cross estimator, else null. The window starts at point
  // `offset` of the record(s) and is cut to fit their capacity.
  BIN_ARRAY(const PHASE_RECORD& rec, const PHASE_RECORD* rec2, int offset, int window, double tau0,
            int density, int threshold);

  // Adds the terms that the window's first P points complete.
  virtual void compute(int P) = 0;
  // Takes points first to P - 1 as compute(first + 1) ... compute(P) would; an estimator that
  // can take them in one pass does.
  virtual void compute_points(int first, int P);
  // The window lost its first point and its data moved down by one.
  virtual void slide_bins();
  // Sets the bin's sigma from its sums; false when the bin has no result.
  virtual bool result(DEVIATION_BIN& b) const = 0;
  virtual bool hides_sparse() const { return true; }

  const double* x() const { return rec_->x.data() + offset_; }
  const double* x2() const { return rec2_->x.data() + offset_; }

  std::vector<DEVIATION_BIN> bins_;
  double slides_ = 0;
  int threshold_;

 private:
  void evaluate();
  int available() const;

  const PHASE_RECORD* rec_;
  const PHASE_RECORD* rec2_;
  int offset_;
  int window_;
  double tau0_;
  int density_;
  int pos_ = 0;
  int64_t seen_slides_ = 0;
  bool dirty_ = false;
  int n_computed_ = 0;
  int n_shown_ = 0;
  double sigma_min_ = 0;
  double sigma_max_ = 0;
};
