// The auxiliary data sources a run holds: the option rows copied when the run is created and
// the ports opened for it. The run keeps them until its request is deleted.
#pragma once

struct VXL_ACQ;
struct AUX_PORT;

inline constexpr int MAX_RUN_AUX_SOURCES = 4;

struct RUN_AUX_SOURCES {
  AUX_PORT* ports[MAX_RUN_AUX_SOURCES] = {};
};

// Copies the auxiliary-trace option rows into a new request.
void copy_run_aux_settings(VXL_ACQ* request);
// Opens the request's sources; false (all closed again, reported) when one cannot be opened.
bool open_run_aux_sources(VXL_ACQ* request);
// Adds each open source's trace to every channel plot of the run.
void add_run_aux_traces(VXL_ACQ* request);
// Closes the request's sources; a port shared with another run stays open for it.
void close_run_aux_sources(VXL_ACQ* request);
