// The setup mailbox a plug-in answers while its run is in setup, and the services that turn a
// plug-in's options into plot attributes or into a measurement script.
#pragma once

#include <cstdio>

#include "vxl/vxl.h"

bool VX_setup_in_progress(VXL_ACQ* request, SETUP_MAILBOX* mailbox);
bool VX_set_channel_parameter(VXL_ACQ* request, int channel, const char* name, const char* value, bool apply);
bool VX_update_acquisition_parameters(VXL_ACQ* request, const VXL_STORE* options);
bool VX_save_acquisition_parameters(VXL_WINDOW owner, const char* driver_name, const VXL_STORE* options);

// The measurement script of the options; false when the stream reports a write error.
bool write_measurement_script(FILE* file, const char* driver_name, const VXL_STORE& options);
