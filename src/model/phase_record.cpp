#include "model/phase_record.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cfloat>
#include <cmath>
#include <new>

#include "core/reporting.h"

PHASE_RECORD::PHASE_RECORD(double t0_, int capacity_) : t0(t0_), capacity(capacity_) {
  set_freq(1e7, 1e7);  // a 10 MHz carrier until the owner sets the real one
  init();
  if (capacity < 0 || capacity > max_capacity) {
    capacity = 0;
    return;
  }
  try {
    x = SAMPLES(static_cast<size_t>(capacity));
  } catch (const std::bad_alloc&) {
    free_arrays();
    return;
  }
  VX_debug_printf("       PHASE_RECORD constructed: t0=%.4lfs, %d points\n", t0, capacity);
  valid = true;
}

void PHASE_RECORD::set_freq(double frequency, double nominal_) {
  VX_debug_printf("   VX: PHASE_RECORD::set_freq(%lf, %lf)\n", frequency, nominal_);
  if (count > 0 && f_.empty() && (frequency != freq || nominal_ != nominal)) make_offsets();
  freq = frequency;
  nominal = nominal_;
  if (frequency > 0) {
    period = 1.0 / frequency;
    half_period = 1.0 / frequency * 0.5;
  } else {
    period = 0;
    half_period = 0;
  }
}

void PHASE_RECORD::new_revision() {
  static std::atomic<uint64_t> last_revision{0};
  revision = ++last_revision;
}

void PHASE_RECORD::init() {
  new_revision();
  count = 0;
  t_max = x_max = x_raw_max = f_max = -DBL_MAX;
  t_min = x_min = x_raw_min = f_min = DBL_MAX;
  x_sum = x_raw_sum = f_sum = 0;
  last_raw = DBL_MAX;
  unwrap_offset = 0;
  next_t = 0;
  rebuilt = false;
}

void PHASE_RECORD::free_arrays() {
  VX_debug_printf("Freeing phase record\n");
  for (SAMPLES* a : {&x, &x_raw_, &x_raw_saved_, &x_saved_, &t_, &y_, &f_}) SAMPLES().swap(*a);
  valid = false;
  capacity = 0;
  count = 0;
  new_revision();
}

double* PHASE_RECORD::snapshot() {
  x_saved_ = x;
  x_raw_saved_ = x_raw_;  // empty while the raw phase shares x, as the copy then shares x_saved_
  new_revision();
  return x.data();
}

double* PHASE_RECORD::snapshot_frequency() {
  snapshot();
  make_rates();
  return y_.data();
}

void PHASE_RECORD::rebuild_from_phase() {
  const int n = count;
  init();
  for (int i = 0; i < n; ++i) add_sample(x[i], FullMode::refuse, false);
  rebuilt = true;
}

void PHASE_RECORD::rebuild_from_frequency() {
  make_rates();
  const int n = count;
  init();
  double p = 0;
  for (int i = 0; i < n; ++i) {
    p = y_[i] * t0 + p;
    add_sample(p, FullMode::refuse, false);
  }
  rebuilt = true;
}

void PHASE_RECORD::swap_buffers() {
  // Undo without a snapshot restores zeros, as the copies were then never taken.
  if (x_saved_.empty()) x_saved_ = SAMPLES(x.size());
  x.swap(x_saved_);
  rebuild_from_phase();
  // The rebuilt raw phase becomes the saved one, which must then stand on its own.
  if (x_raw_.empty()) x_raw_ = x;
  x_raw_.swap(x_raw_saved_);
  new_revision();
}

double PHASE_RECORD::rate_at(int i) const {
  if (!y_.empty()) return y_[i];
  if (i == 0) return y_first_;
  return t0 > 0 ? (x[i] - x[i - 1]) / t0 : 0;
}

double PHASE_RECORD::offset_of(double rate) const {
  return nominal != 0 ? (freq * rate + freq - nominal) / nominal : 0;
}

void PHASE_RECORD::make_raw() { x_raw_ = x; }

void PHASE_RECORD::make_times() const {
  if (!t_.empty() || x.empty()) return;
  t_ = SAMPLES(x.size());
  double t = t_first_;
  for (int i = 0; i < count; ++i, t += t0) t_[i] = t;
}

void PHASE_RECORD::make_rates() const {
  if (!y_.empty() || x.empty()) return;
  SAMPLES y(x.size());
  for (int i = 0; i < count; ++i) y[i] = rate_at(i);
  y_.swap(y);
}

void PHASE_RECORD::make_offsets() const {
  if (!f_.empty() || x.empty()) return;
  f_ = SAMPLES(x.size());
  for (int i = 0; i < count; ++i) f_[i] = offset_of(rate_at(i));
}

const double* PHASE_RECORD::times() const {
  make_times();
  return t_.data();
}

const double* PHASE_RECORD::rates() const {
  make_rates();
  return y_.data();
}

const double* PHASE_RECORD::offsets() const {
  make_offsets();
  return f_.data();
}

static void widen(double v, double& lo, double& hi) {
  if (v > hi) hi = v;
  if (v < lo) lo = v;
}

bool PHASE_RECORD::add_sample(double v, FullMode full_mode, bool unwrap) {
  if (count >= capacity) {
    // A record without room (capacity 0) can neither slide nor start again.
    if (capacity <= 0 || full_mode == FullMode::refuse) return false;
    if (full_mode == FullMode::slide) {
      count = capacity - 1;
      x_sum -= x[0];
      x_raw_sum -= raw()[0];
      f_sum -= f_.empty() ? offset_of(y_first_) : f_[0];
      if (capacity > 1) {
        t_first_ += t0;
        t_min = t_first_;
        y_first_ = rate_at(1);
      } else {
        t_min = DBL_MAX;
      }
      for (SAMPLES* a : {&x, &x_raw_, &x_raw_saved_, &x_saved_, &t_, &y_, &f_}) {
        if (!a->empty()) std::copy(a->begin() + 1, a->begin() + capacity, a->begin());
      }
      ++slide_count;
    } else {
      init();
    }
  }
  x_raw_sum += v;
  widen(v, x_raw_min, x_raw_max);

  if (unwrap && last_raw != DBL_MAX && period != 0 && std::fabs(v - last_raw) > half_period) {
    if (v > last_raw) {
      unwrap_offset -= period;
    } else {
      unwrap_offset += period;
    }
  }
  last_raw = v;
  const double u = v + unwrap_offset;
  // The raw phase gets its own array when it first differs from the unwrapped one.
  if (x_raw_.empty() && std::bit_cast<uint64_t>(u) != std::bit_cast<uint64_t>(v)) make_raw();
  if (!x_raw_.empty()) x_raw_[count] = v;
  x[count] = u;
  x_sum += u;
  widen(u, x_min, x_max);

  const double rate = count >= 1 && t0 > 0 ? (x[count] - x[count - 1]) / t0 : 0;
  if (!y_.empty()) y_[count] = rate;

  const double offset = offset_of(rate);
  widen(offset, f_min, f_max);
  f_sum += offset;
  if (!f_.empty()) f_[count] = offset;

  if (!t_.empty()) t_[count] = next_t;
  if (count == 0) {
    t_first_ = next_t;
    y_first_ = rate;
  }
  widen(next_t, t_min, t_max);

  ++count;
  next_t += t0;
  return true;
}

double PHASE_RECORD::average_frequency(double window, int last) const {
  if (count < 2 || !(t0 > 0)) return freq;
  if (last <= 0 || last > count - 1 || !(window >= 1e-30)) last = count - 1;
  if (!(window >= 1e-30)) window = last * t0;
  const double first = last - std::round(window / t0);
  int first_index = last;
  double span = window;
  if (!(first > 0)) {
    first_index = 0;
    span = last * t0;
  } else {
    first_index = static_cast<int>(first);
  }
  if (!(span > 0) || !std::isfinite(span)) return freq;
  return (x[last] - x[first_index]) / span * freq + freq;
}

void PHASE_RECORD::truncate(int n) {
  n = std::clamp(n, 0, capacity);
  capacity = n;
  count = std::min(count, n);
  new_revision();
}

int record_length_for_duration(double duration, int duration_type, double tau0, int trace_history) {
  if (!(tau0 > 0) || !std::isfinite(tau0) || !(duration > 0) || !std::isfinite(duration)) return 0;
  if (trace_history < 1) trace_history = 1;
  double points = 0;
  switch (duration_type) {
    case 1: points = duration / tau0; break;
    case 2: points = duration / tau0 * 60; break;
    case 3: points = duration / tau0 * 3600; break;
    case 4: points = duration / tau0 * 86400; break;
    case 5: points = duration / (tau0 * 1e6); break;
    default: points = duration; break;
  }
  const double limit = PHASE_RECORD::max_capacity - PHASE_RECORD::max_capacity % trace_history;
  points = std::round(points);  // halves away from zero
  if (!(points <= limit)) return static_cast<int>(limit);
  const int length = static_cast<int>(points);
  const int rest = length % trace_history;
  return rest == 0 ? length : length + (trace_history - rest);
}
