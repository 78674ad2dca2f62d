#include "model/phase_record.h"

#include <algorithm>
#include <atomic>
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
    for (std::vector<double>* a : {&t, &x_raw, &x, &y, &f, &x_raw_saved, &x_saved}) {
      a->assign(static_cast<size_t>(capacity), 0.0);
    }
  } catch (const std::bad_alloc&) {
    free_arrays();
    return;
  }
  VX_debug_printf("       PHASE_RECORD constructed: t0=%.4lfs, %d points\n", t0, capacity);
  valid = true;
}

void PHASE_RECORD::set_freq(double frequency, double nominal_) {
  VX_debug_printf("   VX: PHASE_RECORD::set_freq(%lf, %lf)\n", frequency, nominal_);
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
  for (std::vector<double>* a : {&t, &x_raw, &x, &y, &f, &x_raw_saved, &x_saved}) {
    std::vector<double>().swap(*a);
  }
  valid = false;
  capacity = 0;
  count = 0;
  new_revision();
}

double* PHASE_RECORD::snapshot() {
  std::copy(x_raw.begin(), x_raw.end(), x_raw_saved.begin());
  std::copy(x.begin(), x.end(), x_saved.begin());
  new_revision();
  return x.data();
}

double* PHASE_RECORD::snapshot_frequency() {
  snapshot();
  return y.data();
}

void PHASE_RECORD::rebuild_from_phase() {
  const int n = count;
  init();
  for (int i = 0; i < n; ++i) add_sample(x[i], FullMode::refuse, false);
  rebuilt = true;
}

void PHASE_RECORD::rebuild_from_frequency() {
  const int n = count;
  init();
  double p = 0;
  for (int i = 0; i < n; ++i) {
    p = y[i] * t0 + p;
    add_sample(p, FullMode::refuse, false);
  }
  rebuilt = true;
}

void PHASE_RECORD::swap_buffers() {
  x.swap(x_saved);
  rebuild_from_phase();
  x_raw.swap(x_raw_saved);
  new_revision();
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
      t_min = capacity > 1 ? t[1] : DBL_MAX;
      x_sum -= x[0];
      x_raw_sum -= x_raw[0];
      f_sum -= f[0];
      for (std::vector<double>* a : {&t, &x_raw, &x, &y, &f, &x_raw_saved, &x_saved}) {
        std::copy(a->begin() + 1, a->begin() + capacity, a->begin());
      }
      ++slide_count;
    } else {
      init();
    }
  }
  x_raw[count] = v;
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
  x[count] = u;
  x_sum += u;
  widen(u, x_min, x_max);

  y[count] = count >= 1 && t0 > 0 ? (x[count] - x[count - 1]) / t0 : 0;

  const double offset = nominal != 0 ? (freq * y[count] + freq - nominal) / nominal : 0;
  widen(offset, f_min, f_max);
  f_sum += offset;
  f[count] = offset;

  t[count] = next_t;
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
