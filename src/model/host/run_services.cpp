#include "model/host/run_services.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "core/app_lock.h"
#include "core/microsecond_timer.h"
#include "core/reporting.h"
#include "core/time_text.h"
#include "model/attribute_table.h"
#include "model/host/acquisition_request.h"
#include "model/host/host_hooks.h"
#include "model/host/sample_services.h"
#include "model/phase_record.h"
#include "model/plot_table.h"
#include "model/script_slot.h"
#include "platform/sys/thread_info.h"
#include "settings/settings.h"

namespace {

constexpr uint32_t ATTR_ID_DRIVER = 0;
constexpr uint32_t ATTR_ID_CHANNEL = 0x79000000u;
constexpr uint32_t ATTR_ID_TIME_DATE = 0xC8000000u;

SOURCE* owner_of(VXL_ACQ* request) { return request != nullptr ? request->channel_plots[0] : nullptr; }

void draw_frame_now() {
  if (host_hooks.draw_frame_now != nullptr) host_hooks.draw_frame_now();
}

// Channel 0's plot is the run's owner: the services read the run words there, never through
// the plot's owner link, which a stop rewrites while a detached thread may still call in.

// Microseconds since 1601 of a Modified Julian Date, as whole microseconds.
int64_t mjd_to_us(double mjd) { return static_cast<int64_t>((mjd - 40587.0) * 86400.0 * 1e6 + 1.16444736e16); }

// Sets the attribute, adding it when missing; false when it cannot be added.
bool set_fixed_attribute(SOURCE& plot, const char* name, const char* text, uint32_t id) {
  KVAL* entry = plot.attributes.find(name);
  if (entry == nullptr) {
    entry = plot.attributes.addstr(name, nullptr, nullptr, id, 0);
    if (entry == nullptr) return false;
  }
  entry->set_text(text);
  return true;
}

// Undoes a failed init: the plots taken so far are closed without the plug-in's context (which
// the plug-in still owns and deletes itself), the unstarted thread is let go, the run's
// auxiliary sources are closed. The request is left as it was before the init.
void undo_init(VXL_ACQ* request, std::unique_ptr<WORKER_THREAD>& worker) {
  request->destroy_callback = nullptr;
  request->user_data = nullptr;
  SOURCE* taken[MAX_SOURCES];
  std::copy(std::begin(request->channel_plots), std::end(request->channel_plots), taken);
  for (SOURCE*& plot : request->channel_plots) plot = nullptr;
  for (SOURCE* plot : taken) {
    if (plot == nullptr) continue;
    plot->acq = nullptr;
    close_plot_in_order(plot);
  }
  worker.reset();
  release_aux_ports(request);
  request->n_channels = 0;
  request->init_flags = 0;
}

// Binds the plot to the request's script slot, first letting go of plots of earlier runs of
// the same script and value whose runs have ended.
void bind_script(VXL_ACQ* request, SOURCE& plot, SOURCE& first, int64_t bind_time) {
  SCRIPT_SLOT* slot = request->script;
  for (int p = 0; p < count_loaded_sources(); p++) {
    SOURCE* other = source_at_display_position(p);
    if (other == nullptr || other == &plot) continue;
    SOURCE* head = other->primary;
    if (head->script == slot && head->script_value == request->script_value && head->acq == nullptr) {
      head->script = nullptr;
    }
  }
  plot.script = slot;
  plot.bind_time_us = bind_time;
  plot.script_value = request->script_value;
  plot.console_shown = slot->console_shown;
  slot->bound_plot = &first;
  VX_debug_printf("   Set %p bound plot to %p\n", static_cast<void*>(slot), static_cast<void*>(&first));
}

// Whether the run's owner (locked by the caller) or one of its channels holds a point to save.
bool run_holds_points(SOURCE& owner) {
  if (owner.has_data_to_save()) return true;
  for (int i = 0; i < owner.n_children && i < MAX_SOURCES; i++) {
    SOURCE* child = owner.children[i];
    if (child == nullptr) continue;
    SOURCE_LOCK hold(*child);
    if (child->has_data_to_save()) return true;
  }
  return false;
}

}  // namespace

int VX_available_slots() {
  int taken = 0;
  for (SOURCE& s : sources) {
    if (s.in_use || s.worker_lingering()) taken++;
  }
  return MAX_SOURCES - taken;
}

bool VX_init_acquisition(VXL_ACQ* request, const char* driver_name, int channels, VXL_THREAD_PROC proc,
                         void* user_data, VXL_DESTROY_CALLBACK destroy, int flags) {
  if (request == nullptr || proc == nullptr) return false;
  if (channels < 1) {
    VX_failure_printf("Invalid channel count %d", channels);
    return false;
  }
  const bool cross = (flags & VXL_CROSS_RUN) != 0;
  int n = channels;
  if (cross && (flags & VXL_PLOT_PER_CHANNEL) == 0) n = 1;
  const int free_slots = VX_available_slots();
  if (free_slots < n) {
    if (n == 1) {
      VX_warning_printf("Too many plots -- must close or delete at least one first");
    } else {
      VX_warning_printf("Too many plots -- must close or delete at least %d first", n - free_slots);
    }
    return false;
  }
  if (!open_aux_ports(request)) {
    release_aux_ports(request);
    return false;
  }

  auto worker = std::make_unique<WORKER_THREAD>();
  std::string error_text;
  if (!worker->create(
          [proc, user_data] {
            set_thread_name("VXL acquisition thread", CALLING_THREAD);
            proc(user_data);
          },
          error_text)) {
    VX_failure_printf("Couldn't allocate thread handle: %.511s", error_text.empty() ? "Hosed" : error_text.c_str());
    release_aux_ports(request);
    return false;
  }
  VX_status_printf("Initializing . . .");
  request->destroy_callback = destroy;
  request->user_data = user_data;
  request->n_channels = n;
  request->init_flags = flags;
  const int64_t bind_time = host_timer.elapsed_us();
  const char* name = driver_name != nullptr ? driver_name : "";

  SOURCE* first = nullptr;
  int first_position = 0;
  for (int i = 0; i < n; i++) {
    SOURCE* plot = nullptr;
    int position = -1;
    if (flags & VXL_INTO_SELECTED_PLOT) {
      if (n != 1) {
        undo_init(request, worker);
        VX_user_error_printf("Can't retrigger multichannel acquisition -- you must restart the measurement manually");
        return false;
      }
      plot = selected_source();
      position = INI_selected_source;
      if (plot != nullptr && (plot->hSourceThread != nullptr || plot->worker_lingering())) plot = nullptr;
    }
    if (plot == nullptr) {
      const int slot = first_free_source_slot();
      if (slot < 0) {
        undo_init(request, worker);
        VX_warning_printf("Too many plots loaded");
        return false;
      }
      plot = &sources[slot];
      position = count_loaded_sources();
      plot->close();
      plot->reset();
      display_order[position] = slot;
    } else {
      plot->close();
      plot->reset();
    }
    SOURCE_LOCK hold(*plot);
    if (i == 0) {
      first = plot;
      first_position = position;
      plot->is_cross = cross;
      plot->n_children = 0;
      plot->n_records = cross ? 2 : 1;
      plot->acq = request;
      plot->command = CMD_ACQUIRE;
    } else {
      plot->is_second = cross;
      plot->n_records = 1;
      first->children[first->n_children++] = plot;
      plot->command = CMD_IDLE;
    }
    plot->state = STATE_IDLE;
    plot->channel = i;
    plot->owner = plot->primary = first;
    plot->in_use = 1;
    plot->unsaved = 1;
    request->channel_plots[i] = plot;
    if (request->script != nullptr) bind_script(request, *plot, *first, bind_time);
    char channel_text[16];
    char date_text[64];
    std::snprintf(channel_text, sizeof channel_text, "Ch %d", i);
    format_date_time(date_text, sizeof date_text, 0, nullptr, nullptr);
    if (!set_fixed_attribute(*plot, "Driver", name, ATTR_ID_DRIVER) ||
        !set_fixed_attribute(*plot, "Channel", channel_text, ATTR_ID_CHANNEL) ||
        !set_fixed_attribute(*plot, "Time/Date", date_text, ATTR_ID_TIME_DATE)) {
      VX_failure_printf("Out of memory");
      undo_init(request, worker);
      return false;
    }
    plot->sync_legend_flags();
    plot->set_mjd(request->start_mjd);
  }
  {
    std::lock_guard<GUI_SAFE_LOCK> hold(app_lock);
    std::snprintf(INI_last_driver, sizeof INI_last_driver, "%s", name);
    INI_selected_source = first_position;
  }
  first->hSourceThread = std::move(worker);
  for (int row = 0; row < MAX_RUN_AUX_SOURCES; row++) {
    if (request->aux.ports[row] == nullptr) continue;
    const AUX_CHANNEL_SETTINGS& a = request->aux.settings[row];
    VX_alloc_lin_aux_channel(request, a.name, a.format, a.unit, 0, a.center, a.span_per_div, a.alpha);
  }
  return true;
}

void VX_start_acquisition(VXL_ACQ* request) {
  SOURCE* owner = owner_of(request);
  if (owner == nullptr || owner->hSourceThread == nullptr) return;
  draw_frame_now();
  request->started = true;
  owner->hSourceThread->start();
}

void VX_cancel_acquisition(VXL_ACQ* request) {
  if (request == nullptr) return;
  draw_frame_now();
  // Closing channel 0 ends the run and may delete the request: work from a copy.
  SOURCE* plots[MAX_SOURCES];
  std::copy(std::begin(request->channel_plots), std::end(request->channel_plots), plots);
  if (request->in_acquire_entry) {
    for (SOURCE*& plot : request->channel_plots) plot = nullptr;
    request->n_channels = 0;
  }
  int found = 0;
  for (SOURCE* plot : plots) {
    if (plot == nullptr) continue;
    VX_debug_printf("   Cancelling ch %d\n", found++);
    close_plot_in_order(plot);
  }
  VX_status_printf("Acquisition cancelled");
}

int VX_set_thread_state(VXL_ACQ* request, int state) {
  SOURCE* s = owner_of(request);
  if (s == nullptr) return 0;
  int previous;
  {
    SOURCE_LOCK hold(*s);
    // A run the host gave up on has ended failed: its thread's reports change nothing.
    if (request->abandoned) return s->state;
    previous = s->state.exchange(state);
    s->pending_event = state;
  }
  if (state == STATE_WORKING && previous != STATE_WORKING) {
    VX_status_printf("Acquisition in progress");
    VX_set_MJD(request, host_clock.mjd_now());
  }
  if (state == STATE_SETUP) {
    std::lock_guard<std::mutex> mail(s->mailbox_lock);
    s->setup_open = 1;
  }
  return previous;
}

int VX_set_thread_command(VXL_ACQ* request, int command) {
  SOURCE* s = owner_of(request);
  if (s == nullptr) return 0;
  SOURCE_LOCK hold(*s);
  return s->command.exchange(command);
}

int VX_thread_command(VXL_ACQ* request) {
  if (request != nullptr && request->abandoned) return CMD_STOP;
  SOURCE* s = owner_of(request);
  return s != nullptr ? s->command.load() : 0;
}

int VX_thread_state(VXL_ACQ* request) {
  SOURCE* s = owner_of(request);
  return s != nullptr ? s->state.load() : 0;
}

bool VX_acquisition_gate(VXL_ACQ* request) {
  SOURCE* s = owner_of(request);
  if (s == nullptr) return false;
  bool switch_on = false;
  {
    SOURCE_LOCK hold(*s);
    if (request->abandoned) return false;
    SOURCE& o = *s;
    if (INI_defer_start && o.script == nullptr) {
      const int state = o.state;
      if (state == STATE_STARTING || state == STATE_SETUP) {
        o.trigger_mark = trigger_count;
        o.state = STATE_AWAITING_TRIGGER;
        return false;
      }
      if (state == STATE_AWAITING_TRIGGER) {
        if (INI_defer_secs >= 0.001) {
          const double elapsed = static_cast<double>(mjd_to_us(host_clock.mjd_now()) - mjd_to_us(o.mjd)) / 1e6;
          const double remaining = INI_defer_secs - elapsed;
          if (remaining > 0.001) {
            std::lock_guard<GUI_SAFE_LOCK> app(app_lock);
            const int redraw = redraw_request;
            VX_status_printf("Press Enter to trigger acquisition (Acquire->Trigger), or wait %d seconds",
                             static_cast<int>(remaining + 1));
            redraw_request = redraw;
          } else {
            trigger_count++;
          }
        } else {
          VX_status_printf("Press Enter to trigger acquisition (Acquire->Trigger)");
        }
        if (trigger_count == o.trigger_mark) return false;
      }
    }
    if (o.state != STATE_WORKING) {
      o.state = STATE_WORKING;
      o.pending_event = STATE_WORKING;
      switch_on = true;
    }
  }
  if (switch_on) {
    VX_status_printf("Acquisition in progress");
    VX_set_MJD(request, host_clock.mjd_now());
  }
  return true;
}

bool VX_finish_acquisition(VXL_ACQ* request, int code) {
  SOURCE* s = owner_of(request);
  if (s == nullptr) return false;
  SOURCE_LOCK hold(*s);
  if (request->abandoned) return false;
  SOURCE& o = *s;
  // The state is written once, final, so no observer sees a run end twice.
  auto end_with = [&o](int state) {
    o.pending_event = state;
    o.state = state;
  };
  const bool quiet = code == STATE_DRIVER_ERRORS || code == STATE_TIMEOUT_ERRORS || code == STATE_FAILED;
  auto children = [&](auto&& action) {
    for (int i = 0; i < s->n_children && i < MAX_SOURCES; i++) {
      if (s->children[i] != nullptr) action(*s->children[i]);
    }
  };
  s->record_actual_duration();
  children([](SOURCE& c) {
    SOURCE_LOCK child(c);
    c.record_actual_duration();
  });
  // A run stopped after its set-up but before it held a point acquired nothing: it ends as a stop
  // during the set-up ends, aborted.
  if (code == STATE_COMPLETE && o.command == CMD_STOP && !run_holds_points(*s)) {
    VX_failure_printf("Aborted");
    end_with(STATE_FAILED);
    return false;
  }
  if (s->P[0] != nullptr) {
    const int count = s->P[0]->count;
    if (count == 0 && o.script == nullptr) {
      if (!quiet) VX_failure_printf("Insufficient data was acquired");
      end_with(STATE_FAILED);
      return false;
    }
    if (count == s->P[0]->capacity) {
      if (!quiet) VX_status_printf("Acquisition complete");
      s->autosave_due = 2;
    } else {
      if (!quiet) VX_status_printf("Acquisition terminated at %d points", count);
      s->truncate_records(count);
      children([](SOURCE& c) {
        SOURCE_LOCK child(c);
        if (c.P[0] != nullptr) c.truncate_records(c.P[0]->count);
      });
    }
  }
  s->update_extents();
  children([](SOURCE& c) {
    SOURCE_LOCK child(c);
    c.update_extents();
  });
  end_with(code);
  return true;
}

bool VX_acquisition_done(VXL_ACQ* request) {
  RUN_PLOT s(request, 0);
  if (!s) return true;
  double percent = 0;
  return s->acquisition_progress(&percent) && percent >= 100 && s->stop_condition != 1;
}

void VX_set_MJD(VXL_ACQ* request, double mjd) {
  if (request == nullptr) return;
  request->start_mjd = mjd;
  for (int c = 0; c < MAX_SOURCES; c++) {
    if (RUN_PLOT plot{request, c}) plot->set_mjd(mjd);
  }
}

void VX_lock(VXL_ACQ* request) {
  if (request == nullptr) return;
  for (SOURCE* plot : request->channel_plots) {
    if (plot != nullptr) plot->enter_lock();
  }
}

void VX_unlock(VXL_ACQ* request) {
  if (request == nullptr) return;
  for (SOURCE* plot : request->channel_plots) {
    if (plot != nullptr) plot->leave_lock();
  }
}

void VX_serve(int interval_ms, VXL_CURSOR cursor) {
  static bool served = false;
  static uint32_t last_ms = 0;
  if (!on_main_thread()) return;
  const uint32_t now = host_clock.tick_ms();
  if (served && now - last_ms < static_cast<uint32_t>(std::max(interval_ms, 0))) return;
  served = true;
  last_ms = now;
  if (host_hooks.pump_messages != nullptr) host_hooks.pump_messages();
  if (cursor != nullptr && host_hooks.set_cursor != nullptr) host_hooks.set_cursor(cursor);
}

void VX_sleep(int ms, VXL_CURSOR cursor) {
  if (ms <= 0) return;
  const int slice = std::max(ms / 50, 10);
  const bool main_thread = on_main_thread();
  for (int slept = 0; slept < ms; slept += slice) {
    host_clock.sleep_ms(slice);
    if (!main_thread) continue;
    const bool quitting = host_hooks.quitting != nullptr && host_hooks.quitting();
    if (!quitting && host_hooks.pump_messages != nullptr) host_hooks.pump_messages();
    if (cursor != nullptr && host_hooks.set_cursor != nullptr) host_hooks.set_cursor(cursor);
  }
}

void VX_force_refresh() { draw_frame_now(); }

bool VX_get_import_filename(char* path, const char* title) {
  if (path == nullptr || host_hooks.choose_import_file == nullptr) return false;
  return host_hooks.choose_import_file(path, title != nullptr ? title : "");
}

bool VX_tweak(double* value) {
  if (value == nullptr) return false;
  std::lock_guard<GUI_SAFE_LOCK> hold(app_lock);
  const bool changed = *value != tweak_value;
  *value = tweak_value;
  return changed;
}

void VX_set_tweak(double value) {
  std::lock_guard<GUI_SAFE_LOCK> hold(app_lock);
  tweak_value = std::clamp(value, -100.0, 100.0);
}
