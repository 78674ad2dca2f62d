// The auxiliary data sources a run holds: the channel settings copied when its sources are
// opened and the source each enabled channel is bound to. The run keeps them until its request
// is deleted.
#pragma once

struct VXL_ACQ;
struct AUX_PORT;

inline constexpr int MAX_RUN_AUX_SOURCES = 4;

// One auxiliary channel as a run uses it.
struct AUX_CHANNEL_SETTINGS {
  char name[1024];
  char format[1023];
  char unit[1025];
  double center;
  double span_per_div;
  double alpha;
};

struct RUN_AUX_SOURCES {
  AUX_CHANNEL_SETTINGS settings[MAX_RUN_AUX_SOURCES] = {};
  AUX_PORT* ports[MAX_RUN_AUX_SOURCES] = {};
};

// Binds the enabled channels of a new run to their sources. False, reported, when a source
// cannot be had; the caller then releases the run.
bool open_aux_ports(VXL_ACQ* request);
// Unbinds a run; a source without users left is closed.
void release_aux_ports(VXL_ACQ* request);
