// The slot's side of the deviation estimators: one set per trace window over the first phase
// record (and the second for cross plots), guarded by the slot lock.
#include "core/assertion.h"
#include "model/deviation_autoscale_hold.h"
#include "model/development_mode.h"
#include "model/source.h"

bool SOURCE::create_deviation_arrays() {
  SOURCE_LOCK hold(*this);
  VX_ASSERT(!deviations.created());
  deviations.window_index = 0;
  if (P[0] == nullptr) return true;
  DEVIATION_SETUP setup;
  setup.trace_history = trace_history;
  setup.trace_window = trace_window;
  setup.tau0 = tau0;
  setup.bin_density = bin_density;
  setup.bin_threshold = bin_threshold;
  setup.dev_mode = dev_mode != 0;
  return deviations.create(*P[0], is_cross ? P[1].get() : nullptr, is_cross, setup);
}

void SOURCE::free_deviation_arrays() {
  SOURCE_LOCK hold(*this);
  deviations.free();
}

bool SOURCE::deviation_step() {
  SOURCE_LOCK hold(*this);
  return deviations.deviation_step(stop_condition);
}

bool SOURCE::deviation_steps(int count) {
  SOURCE_LOCK hold(*this);
  return deviations.deviation_steps(stop_condition, count);
}

void SOURCE::update_extents() {
  SOURCE_LOCK hold(*this);
  expire_axis_hysteresis();
  if (P[0] != nullptr) deviations.update_extents();
}
