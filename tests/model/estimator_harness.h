// Test helpers: a phase record with its estimators, fed the way the sample intake feeds them,
// and a scoped change of the estimator settings.
#pragma once

#include <optional>
#include <vector>

#include "model/deviation_tables.h"
#include "model/estimator_settings.h"
#include "model/ref_tables.h"

// Sets the estimator settings for a test and puts the previous values back afterwards.
class ScopedEstimatorSettings {
 public:
  ScopedEstimatorSettings(bool mtie_10k, bool trunc_xdev)
      : mtie_10k_(INI_MTIE_10K), trunc_xdev_(INI_trunc_xDEV) {
    INI_MTIE_10K = mtie_10k;
    INI_trunc_xDEV = trunc_xdev;
  }
  ~ScopedEstimatorSettings() {
    INI_MTIE_10K = mtie_10k_;
    INI_trunc_xDEV = trunc_xdev_;
  }

 private:
  bool mtie_10k_, trunc_xdev_;
};

// One record of `capacity` points (a second one for cross plots) with its estimators.
// stop_condition 0 refuses samples when full; 1 slides with one window, starts again with several.
struct StreamedMeasurement {
  StreamedMeasurement(int capacity, const DEVIATION_SETUP& setup, int stop_condition_,
                      bool cross = false)
      : record(setup.tau0, capacity), second(setup.tau0, cross ? capacity : 0),
        stop_condition(stop_condition_), is_cross(cross) {
    mode = stop_condition == 0            ? FullMode::refuse
           : setup.trace_history == 1 ? FullMode::slide
                                          : FullMode::start_again;
    tables.create(record, cross ? &second : nullptr, cross, setup);
  }

  // One sample, as the intake adds it: the estimators step only when the record took it.
  bool add(double x, double x2 = 0) {
    bool taken = record.add_sample(x, mode, false);
    if (is_cross) taken = second.add_sample(x2, mode, false) && taken;
    if (taken) tables.deviation_step(stop_condition);
    return taken;
  }

  void add_all(const std::vector<double>& xs) {
    for (double x : xs) add(x);
  }

  PHASE_RECORD record;
  PHASE_RECORD second;
  DEVIATION_TABLES tables;
  int stop_condition;
  bool is_cross;
  FullMode mode;
};

// The bin of tau multiple m when it has a result.
inline std::optional<DEVIATION_BIN> bin_at(BIN_ARRAY& estimator, int m) {
  const DEVIATION_BIN* bins = estimator.bins();
  for (int i = 0; i < estimator.n_computed(); ++i) {
    if (bins[i].m == m && bins[i].has_result) return bins[i];
  }
  return std::nullopt;
}

// Recomputes a stored record the way a refresh does: fresh estimators stepped to the end.
inline void refresh(DEVIATION_TABLES& tables, const PHASE_RECORD& record,
                    const DEVIATION_SETUP& setup) {
  tables.create(record, nullptr, false, setup);
  while (tables.deviation_step(0)) {
  }
  tables.update_extents();
}

// The first window's estimator of a reference table's kind.
inline BIN_ARRAY& estimator(DEVIATION_TABLES& t, RefKind kind) {
  switch (kind) {
    case RefKind::adev: return *t.ADEV[0];
    case RefKind::hdev: return *t.HDEV[0];
    case RefKind::mdev: return *t.MDEV[0];
    case RefKind::tdev: return *t.TDEV[0];
    case RefKind::mtie: return *t.MTIE[0];
  }
  return *t.ADEV[0];
}
