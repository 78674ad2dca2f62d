#include "model/source.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/assertion.h"
#include "core/reporting.h"
#include "core/time_text.h"
#include "model/deviation_autoscale_hold.h"
#include "model/host/acquisition_request.h"
#include "model/host/aux_sources.h"
#include "model/phase_record.h"
#include "model/script_slot.h"

static_assert(MAX_SOURCES == 9, "one initialiser per slot");
SOURCE sources[MAX_SOURCES] = {
    SOURCE(zeroed_storage), SOURCE(zeroed_storage), SOURCE(zeroed_storage),
    SOURCE(zeroed_storage), SOURCE(zeroed_storage), SOURCE(zeroed_storage),
    SOURCE(zeroed_storage), SOURCE(zeroed_storage), SOURCE(zeroed_storage),
};

SOURCE::SOURCE() { reset_fields(); }

SOURCE::SOURCE(ZEROED_STORAGE) { reset_fields(true); }

SOURCE::~SOURCE() {
  close();
  if (lingering_worker) lingering_worker->detach();
}

void SOURCE::enter_lock() {
  lock.lock();
  lock_count++;
}

void SOURCE::leave_lock() {
  lock_count--;
  lock.unlock();
}

void SOURCE::reset() {
  SOURCE_LOCK hold(*this);
  reset_fields();
  ++opening;
  expire_axis_hysteresis();
}

void SOURCE::reset_fields(bool zeroed) {
  SOURCE_LOCK hold(*this);
  owner = primary = this;
  acq = nullptr;
  n_children = 0;
  is_cross = is_second = 0;
  channel = cross_id = 0;
  for (SOURCE*& child : children) child = nullptr;

  attributes.clear();

  hSourceThread.reset();
  command = CMD_IDLE;
  state = STATE_IDLE;
  pending_event = 0;
  {
    std::lock_guard<std::mutex> mail(mailbox_lock);
    setup_open = 0;
    mailbox = SETUP_MAILBOX{};
    mailbox.reply_ready = 1;
    mailbox.request_pending = 0;
  }

  if (!zeroed) {
    std::memset(console, 0, sizeof(console));
    std::memset(console_header, 0, sizeof(console_header));
  }
  console_shown = 0;
  script = nullptr;
  script_value = -1;
  bind_time_us = 0;
  param_updates = 0;

  path[0] = '\0';
  visible = 1;
  in_use = 0;
  unsaved = 0;
  announce_load = 1;
  next_autosave_min = 0;
  autosave_due = 0;
  record_length = 0;
  trace_window = 0;
  trace_history = 0;

  bin_density = 29;
  bin_threshold = 4;
  adc_clock = 0;
  tau0 = 1.0;
  mjd = mjd_now(nullptr);
  input_digits = ref_digits = 0;
  auto_dut = 1;
  input_freq = nominal_freq = -1;
  stop_condition = 0;
  unwrapped = 0;
  autoscale_noise = autoscale_deviation = 0;
  driver_version = 0;
  spur_min_hz = 0;
  std::memset(stability_channels, 0, sizeof(stability_channels));

  phase_scale = freq_scale = frac_freq_scale = timestamp_scale = 1.0;
  for (int i = 0; i < MAX_MASK_RESULTS; i++) {
    mask_margin[i] = 0;
    mask_valid[i] = 0;
  }
  if (!zeroed) {
    for (DISPLAY_TRACE& trace : display_traces) trace.count = trace.n_markers = 0;
  }
  freq_phase = last_timestamp = timestamp_sum = 0;
  timestamp_count = 0;
  no_input_stats = no_ref_stats = 0;
  is_nordane_kelvanto = is_calvaro = is_92xx = 0;
  trigger_mark = 0;

  // The records and estimators are released by close(); a reset slot holds none.
  P[0].reset();
  P[1].reset();
  n_records = 0;
  deviations.free();

  frq_max_scale = 20;
  frq_min_scale = -180;
  frq_max_offset = 100000;
  frq_min_offset = -100000;
  lf_max_scale = -60;
  lf_min_scale = -170;
  pn_max_offset = 100000;
  pn_min_offset = 1;
  min_sigma = 1e-13;
  min_tau = 1;
  max_sigma = 1e-10;
  max_tau = 1000;

  FPN.clear();
  if (zeroed) {
    PN_spurs.reset_zeroed();
    AM_spurs.reset_zeroed();
    return;
  }
  PN_spurs.reset();
  PN_floor.reset();
  AM_spurs.reset();
  AM_floor.reset();
}

void SOURCE::close() {
  unbind_scripts();
  stop_thread();
  free_phase_records();
  free_deviation_arrays();
  {
    SOURCE_LOCK hold(*this);
    // A thread the host gave up on may still write through the noise columns it was handed:
    // they go with its request, which outlives the thread.
    if (acq != nullptr && acq->abandoned) acq->handed_out_noise = std::move(FPN);
    FPN.clear();
    aux_traces.clear();
  }
  in_use = 0;
}

bool SOURCE::worker_lingering() {
  if (lingering_worker && lingering_worker->ended()) {
    lingering_worker.reset();
    delete_acquisition_context();   // the run's context and request outlived the thread
  }
  if (held_for != nullptr && !held_for->worker_lingering()) held_for = nullptr;
  return lingering_worker != nullptr || held_for != nullptr;
}

bool SOURCE::has_phase_record() const { return P[0] != nullptr; }

bool SOURCE::has_phase_data() const { return P[0] != nullptr && P[0]->count > 2; }

bool SOURCE::create_phase_records() {
  SOURCE_LOCK hold(*this);
  for (int i = 0; i < n_records; i++) {
    VX_ASSERT(P[i] == nullptr);
    P[i] = std::make_unique<PHASE_RECORD>(tau0, record_length);
    if (!P[i]->valid) {
      free_phase_records();
      return false;
    }
    P[i]->set_freq(input_freq, nominal_freq);
  }
  return true;
}

void SOURCE::free_phase_records() {
  SOURCE_LOCK hold(*this);
  for (int i = 0; i < n_records && i < 2; i++) P[i].reset();
}

void SOURCE::free_phase_record(int index) {
  SOURCE_LOCK hold(*this);
  if (index >= 0 && index < 2) P[index].reset();
}

void SOURCE::truncate_records(int points) {
  record_length = points;
  for (int i = 0; i < n_records && i < 2; i++) {
    if (P[i] != nullptr) P[i]->truncate(points);
  }
}

void SOURCE::delete_acquisition_context() {
  if (acq == nullptr || channel != 0) return;
  release_aux_ports(acq);
  if (acq->user_data != nullptr) {
    if (acq->destroy_callback != nullptr) {
      acq->destroy_callback(acq->user_data);
      acq->destroy_callback = nullptr;
    }
    acq->user_data = nullptr;
  }
  // While the acquire entry that created the request runs, its creator deletes it.
  if (!acq->in_acquire_entry) delete_request(acq);
  acq = nullptr;
}

bool SOURCE::PN_stage_visible_range(int stage, int* first, int* count, int* span, bool clip) {
  VX_ASSERT(stage < FPN.n_stages);
  if (stage < 0) return false;
  int n = FPN.n_points[stage];
  if (!FPN.updated[stage] || n <= 0) return false;
  int base = 0;
  int cnt = 0;
  int full_span = 0;
  // A stage whose shown part is empty (one bin of a two-sided stage) or whose visible bins lie
  // outside it, as a file or a plug-in may give, has nothing to show.
  if (!stage_visible_range(n, FPN.first_visible[stage], FPN.last_visible[stage], (FPN.flags & FPN_WHOLE_STAGE) != 0,
                           clip, &base, &cnt, &full_span)) {
    return false;
  }
  if (first) *first = base;
  if (count) *count = cnt;
  if (span) *span = full_span;
  return true;
}

bool SOURCE::is_flattened_pm_spur(int index) const { return PN_spurs.is_flattened(index); }

bool SOURCE::is_flattened_am_spur(int index) const { return AM_spurs.is_flattened(index); }

SCRIPT_SLOT* SOURCE::find_bound_script() {
  for (SCRIPT_SLOT& slot : script_slots) {
    if (slot.is_live() && slot.bound_plot == this) return &slot;
  }
  return nullptr;
}

void SOURCE::unbind_scripts() {
  for (SCRIPT_SLOT& slot : script_slots) {
    if (slot.is_live() && slot.bound_plot == this) slot.bound_plot = nullptr;
  }
}

void SOURCE::clear_console() { std::memset(console, 0, sizeof(console)); }

void SOURCE::console_printf(const char* fmt, ...) {
  constexpr int TEXT_SIZE = 1600;
  constexpr int LINE_MAX_CHARS = CONSOLE_LINE_SIZE - 2;
  char text[TEXT_SIZE];
  va_list args;
  va_start(args, fmt);
  vsnprintf(text, sizeof(text), fmt, args);
  va_end(args);

  const char* p = text;
  char* line = console[CONSOLE_LINES - 1];
  for (;;) {
    std::memmove(console[0], console[1], sizeof(console[0]) * (CONSOLE_LINES - 1));
    int pos = 0;
    int len = 0;
    while (*p != '\0' && *p != '\n' && pos < LINE_MAX_CHARS) {
      if (*p == '\r') {
        pos = 0;
      } else {
        line[pos++] = *p;
        if (pos > len) len = pos;
      }
      p++;
    }
    line[len] = '\0';
    if (*p == '\n') {
      p++;   // the newline ends the line; what follows it, even nothing, goes on a fresh line
    } else if (*p == '\0') {
      break;
    }
  }
}
