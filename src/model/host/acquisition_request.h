// VXL_ACQ: the host's record of one acquisition run (the "request"), opaque to plug-ins. The
// host call that starts a driver creates it; a started run's first plot deletes it after the
// plug-in's destroy callback ran, and the creator deletes one that no run took over.
#pragma once

#include <atomic>

#include "model/host/aux_sources.h"
#include "model/noise_record.h"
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
  // nothing it reports changes the run's end, and no service of the run touches a plot.
  std::atomic<bool> abandoned{false};
  // The first plot's noise record, taken over when that plot closed after the run was given up:
  // the thread may still write through the columns it was handed, so they live as long as the
  // request, which outlives the thread.
  FPNREC handed_out_noise;
};

void delete_request(VXL_ACQ* request);

// A run's plot of one channel, held under the plot's lock while a service works on it; empty
// when the channel has no plot or the host gave the run up. The host gives a run up under its
// first plot's lock before it closes any plot of the run, and a plot is closed under its own
// lock, so a plot held here belongs to the run and stays open until the service lets it go.
class RUN_PLOT {
 public:
  RUN_PLOT(VXL_ACQ* request, int channel);
  ~RUN_PLOT();
  RUN_PLOT(const RUN_PLOT&) = delete;
  RUN_PLOT& operator=(const RUN_PLOT&) = delete;

  explicit operator bool() const { return plot != nullptr; }
  SOURCE& operator*() const { return *plot; }
  SOURCE* operator->() const { return plot; }

 private:
  SOURCE* plot = nullptr;
};
