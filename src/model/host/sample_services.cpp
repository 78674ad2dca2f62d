#include "model/host/sample_services.h"

#include <cstdio>

#include "core/reporting.h"
#include "model/aux_traces.h"
#include "model/host/acquisition_request.h"
#include "model/phase_record.h"
#include "model/plot_table.h"

namespace {

bool stage_exists(const SOURCE& s, int stage) { return stage >= 0 && stage < s.FPN.n_stages && s.FPN.has_stage(stage); }

bool raw_channel_exists(const SOURCE& s, int raw) { return raw >= 0 && raw < s.FPN.n_raw_channels; }

template <class T>
void put(T** out, T* value) {
  if (out != nullptr) *out = value;
}

// A phase record that is complete and free of a stop condition.
bool record_complete(const SOURCE& s) {
  return s.P[0] == nullptr || (s.P[0]->count >= s.P[0]->capacity && s.stop_condition == 0);
}

// The aux sample's echo on the debug console, the value in the trace's own format.
void echo_aux(int channel, const char* name, double t, const AUX_TRACE& trace, double value, const char* text) {
  char value_text[64];
  if (text == nullptr) {
    std::snprintf(value_text, sizeof value_text, safe_value_format(trace.format), value);
    text = value_text;
  }
  VX_debug_printf("\x1b[1;35m   Aux ch %d %s %.1lf s: %s\x1b[0m\n", channel, name, t, text);
}

void process_aux(VXL_ACQ* request, const char* name, double t, double value, const char* text) {
  if (request == nullptr || name == nullptr || request->channel_plots[0] == nullptr) return;
  if (request->channel_plots[0]->state != STATE_WORKING) return;
  for (int c = 0; c < MAX_SOURCES; c++) {
    RUN_PLOT plot(request, c);
    if (!plot) continue;
    AUX_TRACE* trace = plot->aux_traces.find(name);
    if (trace == nullptr) {
      VX_debug_printf("\x1b[1;31m  Error: tried to write to unallocated aux channel %s\x1b[0m\n", name);
      continue;
    }
    trace->append(t, value);
    echo_aux(c, name, t, *trace, value, text);
  }
}

}  // namespace

bool VX_alloc_timing_records(VXL_ACQ* request) {
  if (!RUN_PLOT(request, 0)) return false;
  for (int c = 0; c < MAX_SOURCES; c++) {
    RUN_PLOT plot(request, c);
    if (!plot) continue;
    if (!plot->create_phase_records()) {
      VX_failure_printf("Could not allocate phase record");
      return false;
    }
    if (!plot->create_deviation_arrays()) {
      VX_failure_printf("Could not allocate bin records");
      return false;
    }
  }
  return true;
}

bool VX_timing_acquisition_done(VXL_ACQ* request) {
  RUN_PLOT owner(request, 0);
  if (!owner) return true;
  if (owner->state != STATE_WORKING || !record_complete(*owner)) return false;
  for (int i = 0; i < owner->n_children && i < MAX_SOURCES; i++) {
    SOURCE* child = owner->children[i];
    if (child == nullptr) continue;
    SOURCE_LOCK hold(*child);
    if (child->in_use && !record_complete(*child)) return false;
  }
  return true;
}

void VX_process_acquired_phase_diff_sample(VXL_ACQ* request, int channel, double phase_s) {
  if (request == nullptr || channel < 0 || channel >= MAX_SOURCES) return;
  if ((request->init_flags & VXL_CROSS_RUN) == 0) {
    if (RUN_PLOT plot{request, channel}) plot->add_phase(phase_s);
    return;
  }
  request->latest_phase[channel] = phase_s;
  if (channel == 0) return;
  if (RUN_PLOT plot{request, channel}) plot->add_phase(phase_s);
  if (RUN_PLOT first{request, 0}) first->add_phase_per_channel(request->latest_phase);
}

void VX_process_plot_phase_diff_sample(VXL_ACQ* request, int channel, int position_a, int position_b) {
  RUN_PLOT plot(request, channel);
  if (!plot) return;
  SOURCE* a = source_at_display_position(position_a);
  SOURCE* b = source_at_display_position(position_b);
  if (a == nullptr || b == nullptr) return;
  SOURCE_LOCK hold_a(*a);
  SOURCE_LOCK hold_b(*b);
  plot->add_plot_difference(a, b);
}

void VX_process_acquired_freq_sample(VXL_ACQ* request, int channel, double hz) {
  if (RUN_PLOT plot{request, channel}) plot->add_frequency(hz);
}

void VX_process_acquired_freq_diff_sample(VXL_ACQ* request, int channel, double y) {
  if (RUN_PLOT plot{request, channel}) plot->add_fractional_frequency(y);
}

void VX_process_acquired_timestamp(VXL_ACQ* request, int channel, double timestamp_s, double wrap_s) {
  if (RUN_PLOT plot{request, channel}) plot->add_timestamp(timestamp_s, wrap_s);
}

// The noise record is handed out and allocated under the first plot's lock, which the plot's
// closing takes too: a record handed to a run the host gave up on goes with its request then.
bool VX_alloc_FPN_records(VXL_ACQ* request, int flags, int stages, int raw_channels) {
  RUN_PLOT s(request, 0);
  if (!s) return false;
  if (!s->FPN.alloc(flags, stages, raw_channels)) {
    VX_failure_printf("Out of memory");
    return false;
  }
  return true;
}

bool VX_alloc_FPN_stage_records(VXL_ACQ* request, int stage, int bins, int first_visible, int last_visible,
                                const double* offsets) {
  RUN_PLOT s(request, 0);
  if (!s || !stage_exists(*s, stage)) return false;
  if (!s->FPN.alloc_stage(stage, bins, first_visible, last_visible, offsets)) {
    VX_failure_printf("Out of memory");
    return false;
  }
  return true;
}

void VX_FPN_stage_records(VXL_ACQ* request, int stage, uint8_t** updated, int** averages, double** pn,
                          double** pn_floor, double** am, double** am_floor, double** offsets) {
  RUN_PLOT s(request, 0);
  if (!s || !stage_exists(*s, stage)) return;
  FPNREC& f = s->FPN;
  put(updated, &f.updated[stage]);
  put(averages, &f.averages[stage]);
  const struct {
    double** out;
    int flag;
  } columns[] = {{pn, VXL_FPN_PN}, {pn_floor, VXL_FPN_PN_FLOOR}, {am, VXL_FPN_AM}, {am_floor, VXL_FPN_AM_FLOOR}};
  for (const auto& c : columns) {
    if (f.flags & c.flag) put(c.out, f.column(stage, c.flag));
  }
  put(offsets, f.offsets[stage].data());
}

void VX_FPN_stage_raw_channel_records_ex(VXL_ACQ* request, int stage, int raw_channel, double** frq, double** pn,
                                         double** am) {
  RUN_PLOT s(request, 0);
  if (!s || !stage_exists(*s, stage) || !raw_channel_exists(*s, raw_channel)) return;
  FPNREC& f = s->FPN;
  const struct {
    double** out;
    int flag;
  } columns[] = {{frq, VXL_FPN_RAW_FRQ}, {pn, VXL_FPN_RAW_PN}, {am, VXL_FPN_RAW_AM}};
  for (const auto& c : columns) {
    if (f.flags & c.flag) put(c.out, f.raw_column(stage, raw_channel, c.flag));
  }
}

void VX_FPN_stage_raw_channel_records(VXL_ACQ* request, int stage, int raw_channel, double** frq, double** pn) {
  VX_FPN_stage_raw_channel_records_ex(request, stage, raw_channel, frq, pn, nullptr);
}

bool VX_FPN_stage_visible_range(VXL_ACQ* request, int stage, int* first_bin, int* bins, int* half) {
  RUN_PLOT s(request, 0);
  if (!s || !stage_exists(*s, stage)) return false;
  return s->PN_stage_visible_range(stage, first_bin, bins, half, true);
}

// The floor and spur tables live in the first plot's slot, which stays out of use until the
// run's thread has ended, even when the host gave the run up: whatever that thread still writes
// through them reaches no other plot, and the slot's next plot starts from reset tables.
int VX_FPN_floor_records(VXL_ACQ* request, double** pm_levels, double** pm_offsets, int** pm_count,
                         double** am_levels, double** am_offsets, int** am_count) {
  RUN_PLOT s(request, 0);
  if (!s) return 0;
  put(pm_levels, s->PN_floor.level_dBc);
  put(pm_offsets, s->PN_floor.offset_Hz);
  put(pm_count, &s->PN_floor.count);
  put(am_levels, s->AM_floor.level_dBc);
  put(am_offsets, s->AM_floor.offset_Hz);
  put(am_count, &s->AM_floor.count);
  return MAX_PAM_FLOOR_ENTRIES;
}

namespace {

void spur_outs(SPUR_TABLE& t, double** levels, double** offsets, double** upper_widths, double** lower_widths,
               double** upper_noise, double** lower_noise, char*** labels, int** count) {
  put(levels, t.level_dBc);
  put(offsets, t.offset_Hz);
  put(upper_widths, t.upper_width_Hz);
  put(lower_widths, t.lower_width_Hz);
  put(upper_noise, t.upper_noise_dBc);
  put(lower_noise, t.lower_noise_dBc);
  put(labels, t.label);
  put(count, &t.count);
}

}  // namespace

int VX_FPN_spur_records(VXL_ACQ* request, double** pm_levels, double** pm_offsets, double** pm_upper_widths,
                        double** pm_lower_widths, double** pm_upper_noise, double** pm_lower_noise, char*** pm_labels,
                        int** pm_count, double** am_levels, double** am_offsets, double** am_upper_widths,
                        double** am_lower_widths, double** am_upper_noise, double** am_lower_noise,
                        char*** am_labels, int** am_count) {
  RUN_PLOT s(request, 0);
  if (!s) return 0;
  spur_outs(s->PN_spurs, pm_levels, pm_offsets, pm_upper_widths, pm_lower_widths, pm_upper_noise, pm_lower_noise,
            pm_labels, pm_count);
  spur_outs(s->AM_spurs, am_levels, am_offsets, am_upper_widths, am_lower_widths, am_upper_noise, am_lower_noise,
            am_labels, am_count);
  return MAX_PAM_SPUR_ENTRIES;
}

bool VX_FPN_import_PNP(VXL_ACQ* request, const char* path) {
  RUN_PLOT s(request, 0);
  if (!s || path == nullptr) return false;
  return s->import_pnp_pm(path);
}

bool VX_FPN_import_PNP_as_AM(VXL_ACQ* request, const char* path) {
  RUN_PLOT s(request, 0);
  if (!s || path == nullptr) return false;
  return s->import_pnp_am(path);
}

void VX_alloc_lin_aux_channel(VXL_ACQ* request, const char* name, const char* format, const char* unit, int flags,
                              double centre, double span_per_division, double alpha) {
  if (name == nullptr) return;
  for (int c = 0; c < MAX_SOURCES; c++) {
    RUN_PLOT plot(request, c);
    if (!plot) continue;
    plot->aux_traces.alloc(name, format != nullptr ? format : "", unit != nullptr ? unit : "", flags, centre,
                           span_per_division, alpha, 0);
  }
}

void VX_process_lin_aux_channel_float(VXL_ACQ* request, const char* name, double t, double value) {
  process_aux(request, name, t, value, nullptr);
}

void VX_process_lin_aux_channel_string(VXL_ACQ* request, const char* name, double t, const char* text) {
  if (text == nullptr) return;
  double value = 0;
  if (std::sscanf(text, "%lf", &value) != 1) return;
  process_aux(request, name, t, value, text);
}
