// Sample intake: five kinds of samples enter the slot's phase records, and every sample that
// the first record takes advances the deviation estimators by one point.
#include "core/reporting.h"
#include "model/source.h"

int SOURCE::add_sample_full_mode() const {
  if (stop_condition == 0) return static_cast<int>(FullMode::refuse);
  return static_cast<int>(trace_history == 1 ? FullMode::slide : FullMode::start_again);
}

void SOURCE::add_phase(double seconds) {
  if (P[0] == nullptr) return;
  // A refused sample (complete record) is dropped without a step: a step would count it as a
  // slide of the window.
  if (P[0]->add_sample(seconds * phase_scale, static_cast<FullMode>(add_sample_full_mode()), !unwrapped)) {
    deviation_step();
  }
}

void SOURCE::add_phase_per_channel(const double* values) {
  SOURCE_LOCK hold(*this);
  FullMode mode = static_cast<FullMode>(add_sample_full_mode());
  bool first_taken = false;
  for (int i = 0; i < n_records && i < 2; i++) {
    if (P[i] == nullptr) continue;
    bool taken = P[i]->add_sample(values[i] * phase_scale, mode, !unwrapped);
    if (i == 0) first_taken = taken;
  }
  if (first_taken) deviation_step();
}

void SOURCE::add_frequency(double hz) {
  double v = hz * freq_scale;
  if (input_freq < 1e-5) {
    VX_debug_printf("!!!!!!!!!!!!!!!!!!! BUG CHECK: %s %d\n", __FILE__, __LINE__);
    set_input_frequency(v);   // the first frequency becomes f0
  }
  // A first sample that cannot be the carrier (zero or negative) leaves the phase where it is:
  // dividing by it would make every later phase of the record NaN.
  if (input_freq > 0) freq_phase += (v - input_freq) / input_freq * tau0;
  add_phase(freq_phase);
}

void SOURCE::add_fractional_frequency(double y) {
  if (input_freq < 1e-5) {
    // Without a carrier frequency the fractional frequency integrates into phase directly.
    freq_phase += y * frac_freq_scale * tau0;
    add_phase(freq_phase);
    return;
  }
  add_frequency(input_freq * frac_freq_scale * y + input_freq);
}

void SOURCE::add_timestamp(double timestamp, double wrap_period) {
  double a = timestamp * timestamp_scale;
  int64_t n = timestamp_count;
  double d = 0;
  if (n > 0) {
    d = a - last_timestamp;
  } else {
    timestamp_sum = 0;
  }
  last_timestamp = a;
  if (d < 0) d += wrap_period;   // the counter wrapped
  timestamp_sum += d;
  timestamp_count = n + 1;
  add_phase(static_cast<double>(n) * tau0 - timestamp_sum);
}

void SOURCE::add_plot_difference(SOURCE* a, SOURCE* b) {
  if (a->P[0] == nullptr || b->P[0] == nullptr || a->P[0]->count < 1 || b->P[0]->count < 1) return;
  add_phase(a->P[0]->x[a->P[0]->count - 1] - b->P[0]->x[b->P[0]->count - 1]);
}
