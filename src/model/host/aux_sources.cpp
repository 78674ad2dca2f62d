#include "model/host/aux_sources.h"

// Runs take no auxiliary data sources yet: nothing is opened, added or closed.
void copy_run_aux_settings(VXL_ACQ*) {}
bool open_run_aux_sources(VXL_ACQ*) { return true; }
void add_run_aux_traces(VXL_ACQ*) {}
void close_run_aux_sources(VXL_ACQ*) {}
