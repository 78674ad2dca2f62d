// VXL_ACQ: the host's record of one acquisition run (the "request"), opaque to plug-ins. It is
// created before a driver's acquire entry is called and deleted by the run's first plot after
// the plug-in's destroy callback ran.
#pragma once

#include "model/host/aux_sources.h"
#include "model/source.h"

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
};
