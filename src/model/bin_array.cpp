#include "model/bin_array.h"

#include <algorithm>
#include <cfloat>
#include <cinttypes>
#include <cmath>

#include "core/reporting.h"
#include "model/estimator_settings.h"

static int64_t next_in_sequence(int density, int64_t m) {
  switch (density) {
    case 0: return m + 1;
    case 1: return 10 * m;
    case 2: return 2 * m;
    case 3:
    case 4:
    case 5:
    case 10: {
      int64_t lead = m, decade = 1;
      while (lead >= 10) {
        lead /= 10;
        decade *= 10;
      }
      if (density == 3) return (lead == 3 ? 10 : 3) * decade;
      if (density == 4) return lead == 4 ? 10 * decade : 2 * lead * decade;
      if (density == 5) return lead == 2 ? 5 * decade : 2 * lead * decade;
      return (lead + 1) * decade;
    }
    case 29: {
      int64_t reduced = m, decade = 1;
      while (reduced > 100) {
        reduced /= 10;
        decade *= 10;
      }
      if (reduced < 22) return (reduced + 1) * decade;
      if (reduced < 40) return (reduced + 2) * decade;
      if (reduced < 60) return (reduced + 5) * decade;
      return (reduced + 10) * decade;
    }
    default: {
      if (density < 0) return m + 1;
      const double step = std::floor(std::log10(static_cast<double>(m)) * density + 0.5);
      return static_cast<int64_t>(std::pow(10.0, (step + 1) / density));
    }
  }
}

int BIN_ARRAY::next_m(int density, int m) {
  const int64_t next = next_in_sequence(density, m);
  const int64_t result = next > m ? next : static_cast<int64_t>(m) + 1;
  return static_cast<int>(std::min<int64_t>(result, INT32_MAX));
}

int BIN_ARRAY::count_bins(int density, int window) {
  int count = 0;
  if (window > 1) {
    for (int m = 1; m < window && m < INT32_MAX; m = next_m(density, m)) ++count;
  }
  return count;
}

BIN_ARRAY::BIN_ARRAY(const PHASE_RECORD& rec, const PHASE_RECORD* rec2, int offset, int window,
                     double tau0, int density, int threshold)
    : threshold_(std::max(threshold, 1)),
      rec_(&rec),
      rec2_(rec2),
      offset_(std::max(offset, 0)),
      tau0_(tau0),
      density_(density) {
  int room = rec.capacity - offset_;
  if (rec2) room = std::min(room, rec2->capacity - offset_);
  window_ = std::clamp(window, 0, std::max(room, 0));
  bins_.resize(static_cast<size_t>(count_bins(density_, window_)));
  reset_bins();
}

void BIN_ARRAY::reset_bins() {
  int m = 1;
  for (DEVIATION_BIN& b : bins_) {
    b = DEVIATION_BIN{};
    b.m = m;
    b.tau = m * tau0_;
    m = next_m(density_, m);
  }
  pos_ = 0;
  slides_ = 0;
  seen_slides_ = rec_->slide_count;
  dirty_ = false;
  n_computed_ = n_shown_ = 0;
  sigma_max_ = -DBL_MAX;
  sigma_min_ = DBL_MAX;
}

int BIN_ARRAY::available() const {
  int count = rec_->count;
  if (rec2_) count = std::min(count, rec2_->count);
  return std::clamp(count - offset_, 0, window_);
}

bool BIN_ARRAY::at_record_end() const {
  int capacity = rec_->capacity;
  if (rec2_) capacity = std::min(capacity, rec2_->capacity);
  return offset_ + pos_ >= capacity;
}

bool BIN_ARRAY::at_data_end() const { return pos_ >= available(); }

bool BIN_ARRAY::add_samples(int count) {
  for (; seen_slides_ < rec_->slide_count; ++seen_slides_) {
    if (pos_ > 0) {
      --pos_;
      slides_ += 1;
      slide_bins();
    }
  }
  const int avail = available();
  if (avail < pos_) reset_bins();  // the record started again beneath this window
  if (pos_ < avail && count > 0) {
    const int first = pos_;
    pos_ += std::min(count, avail - pos_);
    compute_points(first, pos_);
    dirty_ = true;
  }
  return pos_ < window_ && !at_record_end();
}

void BIN_ARRAY::compute_points(int first, int P) {
  for (int p = first + 1; p <= P; ++p) compute(p);
}

void BIN_ARRAY::slide_bins() {
  for (DEVIATION_BIN& b : bins_) {
    // A bin whose span exceeds the window has no term and nothing to move.
    if (b.n > 0) --b.n;
  }
}

void BIN_ARRAY::evaluate() {
  if (!dirty_) return;
  dirty_ = false;
  n_computed_ = 0;
  for (int i = 0; i < n_bins(); ++i) {
    DEVIATION_BIN& b = bins_[static_cast<size_t>(i)];
    b.has_result = result(b);
    if (b.has_result) n_computed_ = i + 1;
  }
  extents(hides_sparse());
}

void BIN_ARRAY::extents(bool hide_sparse) {
  evaluate();
  sigma_max_ = -DBL_MAX;
  sigma_min_ = DBL_MAX;
  n_shown_ = 0;
  for (int i = 0; i < n_computed_; ++i) {
    const DEVIATION_BIN& b = bins_[static_cast<size_t>(i)];
    if (!b.has_result) continue;
    if (hide_sparse && INI_trunc_xDEV && b.n / b.m < 2) continue;
    sigma_max_ = std::max(sigma_max_, b.sigma);
    sigma_min_ = std::min(sigma_min_, b.sigma);
    ++n_shown_;
  }
}

const DEVIATION_BIN* BIN_ARRAY::bins() {
  evaluate();
  return bins_.data();
}

void BIN_ARRAY::set_result(int index, int terms, double sigma) {
  evaluate();
  if (index < 0 || index >= n_bins()) return;
  DEVIATION_BIN& b = bins_[static_cast<size_t>(index)];
  b.n = terms;
  b.sigma = sigma;
  b.has_result = true;
  n_computed_ = std::max(n_computed_, index + 1);
}

int BIN_ARRAY::n_computed() {
  evaluate();
  return n_computed_;
}

int BIN_ARRAY::n_shown() {
  evaluate();
  return n_shown_;
}

double BIN_ARRAY::sigma_min() {
  evaluate();
  return sigma_min_;
}

double BIN_ARRAY::sigma_max() {
  evaluate();
  return sigma_max_;
}

void BIN_ARRAY::dump() {
  evaluate();
  VX_debug_printf("** Sampling period: %lf s\n", tau0_);
  VX_debug_printf("** Window size: %d\n", window_);
  VX_debug_printf("** Total phase samples processed: %" PRId64 "\n",
                  static_cast<int64_t>(pos_ + slides_));
  VX_debug_printf("** Bin density: %d\n", density_);
  VX_debug_printf("** Bin threshold: %d\n", threshold_);
  VX_debug_printf("\n");
  for (int i = 0; i < n_computed_; ++i) {
    const DEVIATION_BIN& b = bins_[static_cast<size_t>(i)];
    if (b.has_result) VX_debug_printf("  %4d: %4.1lf tau, %.4le (%6d)\n", i, b.tau, b.sigma, b.n);
  }
}
