// The deviation estimators of one measurement: a set of estimators for each trace window, of
// which one (window_index) is being filled. The measurement slot holds one of these beside its
// phase records and guards both with its lock.
//
// Use: create() after the phase records exist; deviation_step() once for every sample the first
// record accepted (never for a refused one), or repeatedly with stop_condition 0 to recompute a
// stored record until it returns false (deviation_steps() takes several such steps at once); update_extents() after a recompute; read the bins of
// ADEV[w], MDEV[w], ... for w below trace_history().
#pragma once

#include <memory>
#include <vector>

#include "model/deviation_estimators.h"
#include "model/mtie.h"

struct DEVIATION_SETUP {
  int trace_history = 1;  // windows
  int trace_window = 0;   // points per window
  double tau0 = 1.0;
  int bin_density = 29;
  int bin_threshold = 4;
  bool dev_mode = false;  // MTIE takes the density code unchanged
};

class DEVIATION_TABLES {
 public:
  // Estimators for every window over `first`; for a cross plot also the cross estimator of the
  // two records and the ADEV of `second` (which falls back to `first` when null). Replaces what
  // was there. False when memory runs out, with everything freed. A window too short to hold
  // a bin is no failure: its estimators simply have no bins.
  bool create(const PHASE_RECORD& first, const PHASE_RECORD* second, bool is_cross,
              const DEVIATION_SETUP& setup);
  void free();
  bool created() const { return !ADEV.empty(); }
  int trace_history() const { return static_cast<int>(ADEV.size()); }

  // Advances the estimators of the current window by one point, rotating to the next window when
  // it is full. stop_condition 0: the measurement is complete when the record is full; the step
  // then returns false once the record's end is processed, or when no stored point is left.
  // Otherwise false only when there is nothing to step.
  bool deviation_step(int stop_condition);
  // Up to `count` steps, with the answer of the last; stops at the first that answers false.
  bool deviation_steps(int stop_condition, int count);
  // Recomputes the extremes of every estimator (sparse bins hidden for all but MTIE).
  void update_extents();

  int window_index = 0;
  std::vector<std::unique_ptr<ADEV_ARRAY>> ADEV;
  std::vector<std::unique_ptr<MDEV_ARRAY>> MDEV;
  std::vector<std::unique_ptr<HDEV_ARRAY>> HDEV;
  std::vector<std::unique_ptr<TDEV_ARRAY>> TDEV;
  std::vector<std::unique_ptr<MTIE_ARRAY>> MTIE;
  std::vector<std::unique_ptr<XADEV_ARRAY>> XADEV;  // cross plots only
  std::vector<std::unique_ptr<ADEV_ARRAY>> ADEV2;   // cross plots only: ADEV of the second record

 private:
  void reset_window(size_t w);
  // A step of every estimator but MTIE, whose steps follow ADEV's.
  bool step_all_but_mtie(int stop_condition);
};
