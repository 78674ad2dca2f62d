// The services through which a running plug-in hands the host its samples, noise records,
// floors, spurs and auxiliary values. Acquisition thread.
#pragma once

#include "vxl/vxl.h"

bool VX_alloc_timing_records(VXL_ACQ* request);
bool VX_timing_acquisition_done(VXL_ACQ* request);
void VX_process_acquired_phase_diff_sample(VXL_ACQ* request, int channel, double phase_s);
void VX_process_plot_phase_diff_sample(VXL_ACQ* request, int channel, int position_a, int position_b);
void VX_process_acquired_freq_sample(VXL_ACQ* request, int channel, double hz);
void VX_process_acquired_freq_diff_sample(VXL_ACQ* request, int channel, double y);
void VX_process_acquired_timestamp(VXL_ACQ* request, int channel, double timestamp_s, double wrap_s);

bool VX_alloc_FPN_records(VXL_ACQ* request, int flags, int stages, int raw_channels);
bool VX_alloc_FPN_stage_records(VXL_ACQ* request, int stage, int bins, int first_visible, int last_visible,
                                const double* offsets);
void VX_FPN_stage_records(VXL_ACQ* request, int stage, uint8_t** updated, int** averages, double** pn,
                          double** pn_floor, double** am, double** am_floor, double** offsets);
void VX_FPN_stage_raw_channel_records(VXL_ACQ* request, int stage, int raw_channel, double** frq, double** pn);
void VX_FPN_stage_raw_channel_records_ex(VXL_ACQ* request, int stage, int raw_channel, double** frq, double** pn,
                                         double** am);
bool VX_FPN_stage_visible_range(VXL_ACQ* request, int stage, int* first_bin, int* bins, int* half);
int VX_FPN_floor_records(VXL_ACQ* request, double** pm_levels, double** pm_offsets, int** pm_count,
                         double** am_levels, double** am_offsets, int** am_count);
int VX_FPN_spur_records(VXL_ACQ* request, double** pm_levels, double** pm_offsets, double** pm_upper_widths,
                        double** pm_lower_widths, double** pm_upper_noise, double** pm_lower_noise, char*** pm_labels,
                        int** pm_count, double** am_levels, double** am_offsets, double** am_upper_widths,
                        double** am_lower_widths, double** am_upper_noise, double** am_lower_noise,
                        char*** am_labels, int** am_count);
bool VX_FPN_import_PNP(VXL_ACQ* request, const char* path);
bool VX_FPN_import_PNP_as_AM(VXL_ACQ* request, const char* path);

void VX_alloc_lin_aux_channel(VXL_ACQ* request, const char* name, const char* format, const char* unit, int flags,
                              double centre, double span_per_division, double alpha);
void VX_process_lin_aux_channel_float(VXL_ACQ* request, const char* name, double t, double value);
void VX_process_lin_aux_channel_string(VXL_ACQ* request, const char* name, double t, const char* text);
