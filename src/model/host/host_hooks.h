// What the acquisition host needs of the layers above it and of the clock, installed by the
// shell at start-up (tests install their own). Until installed, nothing is drawn, pumped or
// asked, and the clock is the system's.
#pragma once

#include <atomic>
#include <cstdint>

#include "vxl/vxl.h"

struct HOST_HOOKS {
  void (*draw_frame_now)() = nullptr;        // compose and show one whole frame at once
  void (*pump_messages)() = nullptr;         // dispatch pending window messages without waiting
  bool (*quitting)() = nullptr;              // the window layer is shutting down
  void (*set_cursor)(VXL_CURSOR cursor) = nullptr;
  // Open-file dialog for data files; path holds VXL_IMPORT_PATH_SIZE bytes in and out.
  bool (*choose_import_file)(char* path, const char* title) = nullptr;
  // Save dialog for measurement scripts; false when cancelled.
  bool (*choose_script_save_path)(char* path, int size, const char* title) = nullptr;
  void (*remember_recent_script)(const char* path) = nullptr;
  VXL_WINDOW main_window = nullptr;
};
extern HOST_HOOKS host_hooks;

struct HOST_CLOCK {
  double (*mjd_now)();          // the current time as a Modified Julian Date
  uint32_t (*tick_ms)();        // a millisecond tick
  void (*sleep_ms)(int ms);
};
extern HOST_CLOCK host_clock;

// Raised by "Trigger deferred acquisition(s)" and by an elapsed acquisition delay.
extern std::atomic<int> trigger_count;
// A free number for experiments, -100 to 100, that the main window's keys step and plug-in
// threads read: changed and read under app_lock.
extern double tweak_value;

// True on the thread that started the program (the one that pumps window messages).
bool on_main_thread();
