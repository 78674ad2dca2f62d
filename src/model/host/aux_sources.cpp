#include "model/host/aux_sources.h"

// Runs bind no auxiliary data sources yet.
bool open_aux_ports(VXL_ACQ*) { return true; }
void release_aux_ports(VXL_ACQ*) {}
