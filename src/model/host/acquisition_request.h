// VXL_ACQ: the host's record of one acquisition run (the "request"), opaque to plug-ins. The
// host call that starts a driver creates it; a started run's first plot deletes it after the
// plug-in's destroy callback ran, and the creator deletes one that no run took over.
#pragma once

#include <atomic>

#include "model/host/aux_sources.h"
#include "model/source.h"
#include "vxl/vxl.h"

struct SCRIPT_SLOT;

struct VXL_ACQ {
  double start_mjd = 0;
  int init_flags = 0;
  SOURCE* channel_plots[MAX_SOURCES] = {};
  int n_channels = 0;
  double latest_phase[MAX_SOURCES] = {};
  void* user_data = nullptr;                  // the plug-in's run context
  void (*destroy_callback)(void*) = nullptr;  // the plug-in's context destructor
  SCRIPT_SLOT* script = nullptr;              // the script slot that started the run
  int script_value = -1;
  RUN_AUX_SOURCES aux;                        // the run's auxiliary data sources
  bool started = false;             // VX_start_acquisition opened the thread's latch
  bool in_acquire_entry = false;    // the creator still holds it: a plot drops it without deleting
  // The host gave up waiting for the run's thread to stop: the thread sees its stop from then on,
  // and nothing it reports changes the run's end.
  std::atomic<bool> abandoned{false};
};

void delete_request(VXL_ACQ* request);
