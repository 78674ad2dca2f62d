// The services that create, gate, steer and end an acquisition run, and the small utilities
// the plug-ins share (message pumping, sleeping, immediate redraw, the tweak value).
#pragma once

#include "vxl/vxl.h"

bool VX_init_acquisition(VXL_ACQ* request, const char* driver_name, int channels, VXL_THREAD_PROC proc,
                         void* user_data, VXL_DESTROY_CALLBACK destroy, int flags);
void VX_start_acquisition(VXL_ACQ* request);
void VX_cancel_acquisition(VXL_ACQ* request);
int VX_set_thread_state(VXL_ACQ* request, int state);
int VX_set_thread_command(VXL_ACQ* request, int command);
int VX_thread_command(VXL_ACQ* request);
int VX_thread_state(VXL_ACQ* request);
bool VX_acquisition_gate(VXL_ACQ* request);
bool VX_finish_acquisition(VXL_ACQ* request, int code);
bool VX_acquisition_done(VXL_ACQ* request);
void VX_set_MJD(VXL_ACQ* request, double mjd);
void VX_lock(VXL_ACQ* request);
void VX_unlock(VXL_ACQ* request);
int VX_available_slots();

void VX_serve(int interval_ms, VXL_CURSOR cursor);
void VX_sleep(int ms, VXL_CURSOR cursor);
void VX_force_refresh();
bool VX_get_import_filename(char* path, const char* title);
bool VX_tweak(double* value);
void VX_set_tweak(double value);
