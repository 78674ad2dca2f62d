// Runs of the simulated driver for the host's and the renderer's tests: the driver loaded from
// the build tree, the clock and the stop waits injected, a run started the way a menu or script starts it and
// reaped the way the main loop reaps it.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <dirent.h>
#include <map>
#include <string>
#include <thread>

#include "core/console_capture.h"
#include "model/bin_array.h"
#include "core/microsecond_timer.h"
#include "core/time_text.h"
#include "model/host/acquisition_request.h"
#include "model/host/driver_calls.h"
#include "model/host/driver_registry.h"
#include "model/host/host_hooks.h"
#include "model/host/plugin_loader.h"
#include "model/host/run_services.h"
#include "model/host/store_view.h"
#include "model/phase_record.h"
#include "model/plot_table.h"
#include "progress_wait.h"
#include "settings/settings.h"
#include "tree_paths.h"

inline constexpr const char* SIM_DRIVER_NAME = "Simulated phase source ...";

// The test's clock: the date moves only when the test moves it; sleeps are real but 1 ms at
// most, so paced runs never wait on the wall clock for long.
struct FakeClock {
  static inline std::atomic<double> mjd{60000.0};
  static inline std::atomic<uint32_t> ms{0};
  static double now() { return mjd; }
  static uint32_t tick() { return ms; }
  static void sleep(int t) {
    ms += static_cast<uint32_t>(t);
    std::this_thread::sleep_for(std::chrono::microseconds(t > 0 ? 200 : 0));
  }
};

inline int thread_count() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
  }
  return n;
}

// What the loaded plots have taken so far: their points and their noise averages. A run moves it on
// while it goes.
inline long long plots_taken() {
  long long taken = 0;
  for (int p = 0; p < count_loaded_sources(); p++) {
    SOURCE* s = source_at_display_position(p);
    if (s == nullptr) continue;
    SOURCE_LOCK hold(*s);
    for (const auto& record : s->P)
      if (record != nullptr) taken += record->count;
    for (const int averages : s->FPN.averages) taken += averages;
  }
  return taken;
}

inline size_t occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// Every bin of tau multiple m <= max_m (and at least min_m) with a result, checked against
// expected(m) within the relative tolerance; the number of bins checked.
template <class F>
int check_bins(BIN_ARRAY& estimator, int max_m, double tol, F expected, int min_m = 1) {
  const DEVIATION_BIN* bins = estimator.bins();
  int checked = 0;
  for (int i = 0; i < estimator.n_computed(); i++) {
    if (!bins[i].has_result || bins[i].m > max_m || bins[i].m < min_m) continue;
    const double want = expected(bins[i].m);
    EXPECT_NEAR(bins[i].sigma / want, 1.0, tol) << "m = " << bins[i].m;
    checked++;
  }
  return checked;
}

// The fixture over another one (a renderer's fixture, say), whose set-up runs first and whose
// tear-down runs last.
template <class Base>
class SimHostOver : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    saved_clock = host_clock;
    FakeClock::mjd = mjd_now(nullptr);
    host_clock = {FakeClock::now, FakeClock::tick, FakeClock::sleep};
    INI_defer_start = 0;
    INI_defer_secs = 0;
    static APP_FOLDERS folders{};
    const char* list[] = {SIM_DRIVER_DIR};
    load_drivers_from(list, 1, &folders, &host_timer);
    driver = find_driver(SIM_DRIVER_NAME);
    ASSERT_NE(driver, nullptr);
    // A sanitizer starts its own helper thread with the first thread of the process. A thread
    // just joined may still be listed for a moment, so the run's threads have left once the
    // count is back at or below this one.
    std::thread([] {}).join();
    threads_before = thread_count();
  }
  void TearDown() override {
    for (int p = count_loaded_sources() - 1; p >= 0; p--) close_plot_in_order(source_at_display_position(p));
    unload_plugin_modules();
    host_clock = saved_clock;
    worker_wait = worker_wait_real;
    INI_defer_start = 0;
    Base::TearDown();
  }

  // Starts the driver with these options (over its defaults), no dialog and no option file.
  bool start(const std::map<std::string, std::string>& options, SCRIPT_SLOT* script = nullptr) {
    KVSTORE<KVAL> preset;
    preset.addstr("Paced", nullptr, "False");
    for (const auto& [name, value] : options) {
      if (KVAL* e = preset.find(name.c_str())) e->set_text(value.c_str());
      else preset.addstr(name.c_str(), nullptr, value.c_str());
    }
    const STORE_VIEW view(preset);
    return call_acquire_entry(driver, &view, VXL_NO_DIALOG | VXL_PRESET_GIVEN | VXL_NO_OPTION_SAVE, script, 7);
  }

  SOURCE* first_plot() { return source_at_display_position(0); }

  // Waits until the run's state satisfies the test, for as long as its plots take in points or
  // averages, however slowly; false once nothing came for a minute.
  template <class P>
  bool wait_for(P done) {
    return wait_while_progressing(done, plots_taken);
  }

  bool wait_final(SOURCE& owner) {
    return wait_for([&] { return state_is_final(owner.state); });
  }

  // What the main loop does with an ended run: stop and join, and close a failed run's plots.
  int reap(SOURCE& owner) {
    SOURCE* children[MAX_SOURCES] = {};
    const int n = owner.n_children;
    std::copy_n(owner.children, n, children);
    const int state = owner.stop_thread();
    if (state == STATE_FAILED) {
      for (int i = 0; i < n; i++) close_plot_in_order(children[i]);
      close_plot_in_order(&owner);
    }
    return state;
  }

  DRIVER_RECORD* driver = nullptr;
  int threads_before = 0;
  HOST_CLOCK saved_clock{};
};

using SimHost = SimHostOver<::testing::Test>;
