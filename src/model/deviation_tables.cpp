#include "model/deviation_tables.h"

#include <algorithm>
#include <new>
#include <type_traits>

bool DEVIATION_TABLES::create(const PHASE_RECORD& first, const PHASE_RECORD* second, bool is_cross,
                              const DEVIATION_SETUP& s) {
  free();
  const PHASE_RECORD& other = second && second->valid ? *second : first;
  const int history = std::max(s.trace_history, 1);
  try {
    for (int w = 0; w < history; ++w) {
      const int offset = w * s.trace_window;
      // One estimator of the table's type over a record, appended to the table.
      auto add = [&](auto& table, const PHASE_RECORD& rec) {
        using Estimator = typename std::decay_t<decltype(table)>::value_type::element_type;
        table.push_back(std::make_unique<Estimator>(rec, offset, s.trace_window, s.tau0,
                                                    s.bin_density, s.bin_threshold));
      };
      if (is_cross) {
        XADEV.push_back(std::make_unique<XADEV_ARRAY>(first, other, offset, s.trace_window, s.tau0,
                                                      s.bin_density, s.bin_threshold));
        add(ADEV2, other);
      }
      add(ADEV, first);
      add(MDEV, first);
      add(HDEV, first);
      add(TDEV, first);
      MTIE.push_back(std::make_unique<MTIE_ARRAY>(first, offset, s.trace_window, s.tau0,
                                                  s.bin_density, s.dev_mode));
    }
  } catch (const std::bad_alloc&) {
    free();
    return false;
  }
  return true;
}

void DEVIATION_TABLES::free() {
  window_index = 0;
  ADEV.clear();
  MDEV.clear();
  HDEV.clear();
  TDEV.clear();
  MTIE.clear();
  XADEV.clear();
  ADEV2.clear();
}

void DEVIATION_TABLES::reset_window(size_t w) {
  if (!XADEV.empty()) {
    XADEV[w]->reset_bins();
    ADEV2[w]->reset_bins();
  }
  ADEV[w]->reset_bins();
  MDEV[w]->reset_bins();
  HDEV[w]->reset_bins();
  TDEV[w]->reset_bins();
  MTIE[w]->reset_bins();
}

bool DEVIATION_TABLES::deviation_step(int stop_condition) {
  if (ADEV.empty()) return false;
  MTIE[static_cast<size_t>(window_index)]->add_sample();
  return step_all_but_mtie(stop_condition);
}

bool DEVIATION_TABLES::deviation_steps(int stop_condition, int count) {
  if (ADEV.empty()) return false;
  // MTIE takes the points of a window's steps in one block: its answer is that of ADEV over the
  // same window, and the record stays as it is meanwhile.
  size_t w = static_cast<size_t>(window_index);
  int owed = 0;
  bool more = true;
  for (int i = 0; i < count && more; ++i) {
    if (static_cast<size_t>(window_index) != w) {
      MTIE[w]->add_samples(owed);
      w = static_cast<size_t>(window_index);
      owed = 0;
    }
    ++owed;
    more = step_all_but_mtie(stop_condition);
  }
  if (owed > 0) MTIE[w]->add_samples(owed);
  return more;
}

bool DEVIATION_TABLES::step_all_but_mtie(int stop_condition) {
  const size_t w = static_cast<size_t>(window_index);
  bool more = true;
  if (!XADEV.empty()) {
    const bool cross_more = XADEV[w]->add_sample();
    const bool second_more = ADEV2[w]->add_sample();
    more = cross_more && second_more;
  }
  // Every estimator takes the point, whatever the others answer.
  more = HDEV[w]->add_sample() && more;
  more = TDEV[w]->add_sample() && more;
  more = MDEV[w]->add_sample() && more;
  more = ADEV[w]->add_sample() && more;

  const bool complete_when_full = stop_condition == 0;
  if (complete_when_full && ADEV[w]->at_record_end()) return false;
  if (more) return !(complete_when_full && ADEV[w]->at_data_end());
  const size_t history = ADEV.size();
  if (w == history - 1 && complete_when_full) return false;
  if (history == 1) return true;  // the single window keeps sliding
  window_index = static_cast<int>((w + 1) % history);
  reset_window(static_cast<size_t>(window_index));
  return true;
}

void DEVIATION_TABLES::update_extents() {
  for (size_t w = 0; w < ADEV.size(); ++w) {
    if (!XADEV.empty()) {
      XADEV[w]->extents(true);
      ADEV2[w]->extents(true);
    }
    ADEV[w]->extents(true);
    MDEV[w]->extents(true);
    HDEV[w]->extents(true);
    TDEV[w]->extents(true);
    MTIE[w]->extents(false);
  }
}
