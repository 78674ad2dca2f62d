// The simulated driver: a plug-in that acquires without an instrument. Its phase runs deliver
// x[k] = y0 k tau0 + w[k] per channel (w white, with an optional part shared by all channels),
// paced at tau0 or as fast as the host takes them, until the record holds its "Duration"; its
// noise runs first deliver one flat noise stage with a floor and a spur, then record their phase
// samples the same way. It answers setup requests from its options, waits at the trigger gate
// and ends with the finish code its options name. A deaf run misses its stop and goes on
// delivering after the host gave it up.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "platform/dsp/frequency_text.h"

#include "sim_options.h"
#include "sim_signal.h"
#include "vxl/vxl.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr const char* DRIVER_NAME = "Simulated phase source ...";
constexpr const char* OPTION_FILE = "simulated_driver.ini";
constexpr int INTERFACE_VERSION = 0x80;
// The room of each spur label the host hands out (its labels hold at least this much).
constexpr int SPUR_LABEL_SIZE = 32;
// The aux trace of a deaf run.
constexpr const char* DEAF_AUX_NAME = "Deaf Round";

struct HOST {
  VX_register_driver_fn VX_register_driver;
  VX_register_driver_ex_fn VX_register_driver_ex;
  VX_unregister_driver_fn VX_unregister_driver;
  VX_lock_fn VX_lock;
  VX_unlock_fn VX_unlock;
  VX_serve_fn VX_serve;
  VX_sleep_fn VX_sleep;
  VX_set_thread_command_fn VX_set_thread_command;
  VX_set_thread_state_fn VX_set_thread_state;
  VX_thread_command_fn VX_thread_command;
  VX_thread_state_fn VX_thread_state;
  VX_failure_printf_fn VX_failure_printf;
  VX_status_printf_fn VX_status_printf;
  VX_debug_printf_fn VX_debug_printf;
  VX_warning_printf_fn VX_warning_printf;
  VX_available_slots_fn VX_available_slots;
  VX_init_acquisition_fn VX_init_acquisition;
  VX_cancel_acquisition_fn VX_cancel_acquisition;
  VX_start_acquisition_fn VX_start_acquisition;
  VX_setup_in_progress_fn VX_setup_in_progress;
  VX_finish_acquisition_fn VX_finish_acquisition;
  VX_acquisition_gate_fn VX_acquisition_gate;
  VX_update_acquisition_parameters_fn VX_update_acquisition_parameters;
  VX_save_acquisition_parameters_fn VX_save_acquisition_parameters;
  VX_alloc_timing_records_fn VX_alloc_timing_records;
  VX_timing_acquisition_done_fn VX_timing_acquisition_done;
  VX_acquisition_done_fn VX_acquisition_done;
  VX_tweak_fn VX_tweak;
  VX_set_tweak_fn VX_set_tweak;
  VX_process_acquired_phase_diff_sample_fn VX_process_acquired_phase_diff_sample;
  VX_alloc_FPN_records_fn VX_alloc_FPN_records;
  VX_alloc_FPN_stage_records_fn VX_alloc_FPN_stage_records;
  VX_FPN_stage_records_fn VX_FPN_stage_records;
  VX_FPN_stage_raw_channel_records_fn VX_FPN_stage_raw_channel_records;
  VX_FPN_stage_raw_channel_records_ex_fn VX_FPN_stage_raw_channel_records_ex;
  VX_FPN_stage_visible_range_fn VX_FPN_stage_visible_range;
  VX_FPN_floor_records_fn VX_FPN_floor_records;
  VX_FPN_spur_records_fn VX_FPN_spur_records;
  VX_alloc_lin_aux_channel_fn VX_alloc_lin_aux_channel;
  VX_process_lin_aux_channel_float_fn VX_process_lin_aux_channel_float;
  VX_process_lin_aux_channel_string_fn VX_process_lin_aux_channel_string;
} host;

const APP_FOLDERS* folders = nullptr;
DRIVER_RECORD* driver = nullptr;

template <class F>
bool bind(F& slot, VXL_LOOKUP_SERVICE lookup, const char* name) {
  slot = reinterpret_cast<F>(lookup(name));
  return slot != nullptr;
}

#define BIND(name) bind(host.name, lookup, #name)

bool bind_services(VXL_LOOKUP_SERVICE lookup) {
  return BIND(VX_register_driver) && BIND(VX_register_driver_ex) && BIND(VX_unregister_driver) && BIND(VX_lock) &&
         BIND(VX_unlock) && BIND(VX_serve) && BIND(VX_sleep) && BIND(VX_set_thread_command) &&
         BIND(VX_set_thread_state) && BIND(VX_thread_command) && BIND(VX_thread_state) && BIND(VX_failure_printf) &&
         BIND(VX_status_printf) && BIND(VX_debug_printf) && BIND(VX_warning_printf) && BIND(VX_available_slots) &&
         BIND(VX_init_acquisition) && BIND(VX_cancel_acquisition) && BIND(VX_start_acquisition) &&
         BIND(VX_setup_in_progress) && BIND(VX_finish_acquisition) && BIND(VX_acquisition_gate) &&
         BIND(VX_update_acquisition_parameters) && BIND(VX_save_acquisition_parameters) &&
         BIND(VX_alloc_timing_records) && BIND(VX_timing_acquisition_done) && BIND(VX_acquisition_done) &&
         BIND(VX_tweak) && BIND(VX_set_tweak) && BIND(VX_process_acquired_phase_diff_sample) &&
         BIND(VX_alloc_FPN_records) && BIND(VX_alloc_FPN_stage_records) && BIND(VX_FPN_stage_records) &&
         BIND(VX_FPN_stage_raw_channel_records) && BIND(VX_FPN_stage_raw_channel_records_ex) &&
         BIND(VX_FPN_stage_visible_range) && BIND(VX_FPN_floor_records) && BIND(VX_FPN_spur_records) &&
         BIND(VX_alloc_lin_aux_channel) && BIND(VX_process_lin_aux_channel_float) &&
         BIND(VX_process_lin_aux_channel_string);
}

#undef BIND

struct RUN {
  VXL_ACQ* request = nullptr;
  SIM_OPTIONS options;
  int channels = 1;
};

std::string option_path() { return std::string(folders != nullptr ? folders->LOCDATA : "") + OPTION_FILE; }

bool stop_or_abort(VXL_ACQ* r) { return host.VX_thread_command(r) >= VXL_CMD_STOP; }

// Whether the ';'-separated list holds the key (an entry "key" or "key=value"); the value, 0
// when the entry has none.
bool list_entry(const char* list, const std::string& key, int* value) {
  const std::string text = list != nullptr ? list : "";
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    const std::string entry = text.substr(start, end - start);
    const size_t equals = entry.find('=');
    if (strcasecmp(entry.substr(0, equals).c_str(), key.c_str()) == 0) {
      *value = equals != std::string::npos ? std::atoi(entry.c_str() + equals + 1) : 0;
      return true;
    }
    start = end + 1;
  }
  return false;
}

// A request's entry in one of the setup lists: by its parameter name, else by its command number.
bool setup_entry(const RUN& run, const char* list, const SETUP_MAILBOX& box, int* value) {
  const char* entries = run.options.text(list);
  return (box.name != nullptr && box.name[0] != '\0' && list_entry(entries, box.name, value)) ||
         list_entry(entries, std::to_string(box.command), value);
}

// Answers one request: a query with the option's text, a write into the options, the readings
// from the input frequency. Failures and delays come from "Setup Failures" and "Setup Delays".
void answer_request(RUN& run, SETUP_MAILBOX& box) {
  int delay_ms = 0;
  int unused = 0;
  if (setup_entry(run, "Setup Delays", box, &delay_ms)) host.VX_sleep(delay_ms, nullptr);
  box.failure = setup_entry(run, "Setup Failures", box, &unused) ? 1 : 0;
  if (box.command == 1 && box.reply != nullptr && box.name != nullptr) {
    const char* text = run.options.text(box.name);
    if (text == nullptr) box.failure = 1;
    if (!box.failure) std::snprintf(box.reply, static_cast<size_t>(box.argument > 0 ? box.argument : 1), "%s", text);
  } else if (box.command == 10 && box.name != nullptr) {
    if (run.options.text(box.name) == nullptr) box.failure = 1;
    char text[64];
    std::snprintf(text, sizeof text, "%.16g", box.value);
    if (!box.failure) run.options.set(box.name, text);
  } else if (box.command == 3) {
    box.argument = box.argument >= 0 && box.argument < run.channels;
  } else if (box.command >= 4 && box.command <= 8) {
    box.value = box.command == 4 || box.command == 7 ? run.options.number("Input Freq") : -10.0;
  }
  box.reply_ready = 1;
  box.request_pending = 0;
}

// Answers the requests a bound script posts while the setup phase lasts. A reply that comes
// after the script stopped waiting is passed over by the host when a newer request waits.
void answer_setup(RUN& run) {
  SETUP_MAILBOX box{};
  while (host.VX_setup_in_progress(run.request, &box)) {
    if (box.command != 0 && !box.reply_ready) answer_request(run, box);
    host.VX_sleep(10, nullptr);
  }
}

// One flat stage of L(f) over its bins, the floor below it and one spur: the addresses the host
// handed out for them. Its bins are one-sided offsets, so every one of them is shown.
struct NOISE_STAGE {
  static constexpr int BINS = 1001;
  uint8_t* updated = nullptr;
  int* averages = nullptr;
  double* pn = nullptr;
  double* floor = nullptr;
  double *floor_levels = nullptr, *floor_offsets = nullptr, *spur_levels = nullptr, *spur_offsets = nullptr;
  char** spur_labels = nullptr;
  int *floor_count = nullptr, *spur_count = nullptr;
};

double bin_offset(int bin) { return 1000.0 + 9.0 * bin; }   // 1 kHz to 10 kHz

// Allocates the stage and takes the addresses of its columns and of the floor and spur tables,
// under the host's lock; false when the host refuses the stage.
bool take_noise_stage(RUN& run, NOISE_STAGE& stage) {
  constexpr int BINS = NOISE_STAGE::BINS;
  double offsets[BINS];
  for (int i = 0; i < BINS; i++) offsets[i] = bin_offset(i);
  if (!host.VX_alloc_FPN_records(run.request, VXL_FPN_WHOLE_STAGE | VXL_FPN_PN | VXL_FPN_PN_FLOOR, 1, 0) ||
      !host.VX_alloc_FPN_stage_records(run.request, 0, BINS, 0, BINS - 1, offsets)) {
    return false;
  }
  host.VX_lock(run.request);
  host.VX_FPN_stage_records(run.request, 0, &stage.updated, &stage.averages, &stage.pn, &stage.floor, nullptr, nullptr,
                            nullptr);
  host.VX_FPN_floor_records(run.request, &stage.floor_levels, &stage.floor_offsets, &stage.floor_count, nullptr,
                            nullptr, nullptr);
  host.VX_FPN_spur_records(run.request, &stage.spur_levels, &stage.spur_offsets, nullptr, nullptr, nullptr, nullptr,
                           &stage.spur_labels, &stage.spur_count, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr);
  host.VX_unlock(run.request);
  return true;
}

// Writes the stage, its floor and its spur through the addresses the host handed out, under the
// host's lock.
void write_noise_stage(RUN& run, const NOISE_STAGE& stage) {
  constexpr int BINS = NOISE_STAGE::BINS;
  const double level = run.options.number("Noise Level");
  const double floor_level = run.options.number("Noise Floor");
  host.VX_lock(run.request);
  if (stage.pn != nullptr && stage.floor != nullptr) {
    for (int i = 0; i < BINS; i++) {
      stage.pn[i] = level;
      stage.floor[i] = floor_level;
    }
  }
  if (stage.floor_levels != nullptr && stage.floor_count != nullptr) {
    stage.floor_levels[0] = floor_level;
    stage.floor_offsets[0] = bin_offset(0);
    stage.floor_levels[1] = floor_level;
    stage.floor_offsets[1] = bin_offset(BINS - 1);
    *stage.floor_count = 2;
  }
  if (stage.spur_levels != nullptr && stage.spur_count != nullptr) {
    stage.spur_levels[0] = run.options.number("Spur Level");
    stage.spur_offsets[0] = run.options.number("Spur Offset");
    // Labelled as an instrument labels its spurs: the offset with its unit, "1.5kHz".
    if (stage.spur_labels != nullptr && stage.spur_labels[0] != nullptr) {
      fine_freq_printf(stage.spur_offsets[0], 0, stage.spur_labels[0], SPUR_LABEL_SIZE);
    }
    *stage.spur_count = 1;
  }
  if (stage.updated != nullptr) *stage.updated = 1;
  if (stage.averages != nullptr) *stage.averages = 1;
  host.VX_unlock(run.request);
}

void deliver_noise(RUN& run) {
  NOISE_STAGE stage;
  if (take_noise_stage(run, stage)) write_noise_stage(run, stage);
}

// Phase samples until the record is full, the delivery count is reached or the host says stop.
// False when the run was aborted.
bool deliver_phase(RUN& run) {
  const SIM_OPTIONS& o = run.options;
  const double tau0 = o.number("Sample Interval");
  const double y0 = o.number("Frequency Offset");
  const double sigma_x = o.number("White Phase Sigma");
  const double sigma_c = o.number("Shared Phase Sigma");
  const bool paced = o.flag("Paced");
  const long long limit = o.integer("Points Delivered");
  SIM_GAUSSIAN noise(static_cast<uint64_t>(o.integer("Seed")));
  for (long long k = 0; limit < 0 || k < limit; k++) {
    const int command = host.VX_thread_command(run.request);
    if (command == VXL_CMD_ABORT) return false;
    if (command == VXL_CMD_STOP) break;
    const double shared = sigma_c * noise.normal();
    for (int c = 0; c < run.channels && c < VXL_MAX_CHANNELS; c++) {
      const double x = y0 * static_cast<double>(k) * tau0 + shared + sigma_x * noise.normal();
      host.VX_process_acquired_phase_diff_sample(run.request, c, x);
    }
    if (host.VX_timing_acquisition_done(run.request)) break;
    if (paced) host.VX_sleep(static_cast<int>(tau0 * 1000), nullptr);
  }
  return true;
}

// Waits at the trigger gate; false, the run finished failed, when the host stops it there.
bool pass_gate(VXL_ACQ* r) {
  while (!host.VX_acquisition_gate(r)) {
    if (stop_or_abort(r)) {
      host.VX_finish_acquisition(r, VXL_STATE_FAILED);
      return false;
    }
    host.VX_sleep(10, nullptr);
  }
  return true;
}

// What a deaf run delivers at a time: a phase sample per channel, the noise stage again through
// the addresses it took at the start, and an aux value.
void deliver_deaf_round(RUN& run, const NOISE_STAGE& stage, int round) {
  for (int c = 0; c < run.channels && c < VXL_MAX_CHANNELS; c++) {
    host.VX_process_acquired_phase_diff_sample(run.request, c, 1e-9 * round);
  }
  write_noise_stage(run, stage);
  host.VX_process_lin_aux_channel_float(run.request, DEAF_AUX_NAME, round, round);
}

// A step deaf to the stop request, taken after the run's first round, that lasts until the host
// gives the run up (its state leaves "acquiring"). The run then goes on as if it had missed its
// stop: it delivers more rounds, writing its noise stage through the addresses it took before,
// lets go of its device slowly and reports the end it was made to report.
unsigned deaf_run(RUN& run) {
  VXL_ACQ* r = run.request;
  NOISE_STAGE stage;
  if (run.options.flag("Noise Run") && !take_noise_stage(run, stage)) {
    host.VX_finish_acquisition(r, VXL_STATE_FAILED);
    return 0;
  }
  host.VX_alloc_lin_aux_channel(r, DEAF_AUX_NAME, "%.0f", "", 0, 0, 1, 1);
  deliver_deaf_round(run, stage, 0);
  while (host.VX_thread_state(r) == VXL_STATE_ACQUIRING) host.VX_sleep(1, nullptr);
  if (host.VX_thread_command(r) == VXL_CMD_STOP) host.VX_debug_printf("   Simulated run sees its stop\n");
  for (int round = 1; round <= 50; round++) {
    deliver_deaf_round(run, stage, round);
    host.VX_sleep(10, nullptr);
  }
  host.VX_finish_acquisition(r, run.options.integer("Finish Code"));
  return 0;
}

unsigned run_thread(void* context) {
  RUN& run = *static_cast<RUN*>(context);
  VXL_ACQ* r = run.request;
  host.VX_set_thread_state(r, VXL_STATE_STARTING);
  if (run.options.flag("Setup Phase")) {
    host.VX_set_thread_state(r, VXL_STATE_SETUP);
    answer_setup(run);
  }
  if (!host.VX_alloc_timing_records(r)) {
    host.VX_finish_acquisition(r, VXL_STATE_FAILED);
    return 0;
  }
  if (!pass_gate(r)) return 0;
  if (run.options.flag("Deaf")) return deaf_run(run);
  if (run.options.flag("Noise Run")) deliver_noise(run);
  const bool completed = deliver_phase(run);
  host.VX_finish_acquisition(r, completed ? run.options.integer("Finish Code") : VXL_STATE_FAILED);
  return 0;
}

void destroy_run(void* context) {
  host.VX_debug_printf("   Simulated run released\n");
  delete static_cast<RUN*>(context);
}

bool acquire(VXL_ACQ* request, VXL_WINDOW, const VXL_STORE* preset, unsigned flags) {
  if (host.VX_available_slots() < 1) {
    host.VX_warning_printf("Too many plots -- must close one or more first");
    return false;
  }
  RUN* run = new RUN;
  run->request = request;
  if ((flags & VXL_PRESET_GIVEN) == 0) run->options.load(option_path().c_str());
  if (preset != nullptr) run->options.merge(*preset);
  if ((flags & VXL_NO_OPTION_SAVE) == 0 && !run->options.save(option_path().c_str())) {
    host.VX_warning_printf("Could not save %s", option_path().c_str());
  }
  run->channels = run->options.integer("Stability Channel Count");
  int run_flags = static_cast<int>(flags & ~0xFFFu) | static_cast<int>(flags & VXL_INTO_SELECTED_PLOT);
  if (run->options.flag("Cross Stability Metrics")) run_flags |= VXL_CROSS_RUN;
  if (run->options.flag("Secondary Stability Plots")) run_flags |= VXL_PLOT_PER_CHANNEL;
  if (!host.VX_init_acquisition(request, DRIVER_NAME, run->channels, run_thread, run, destroy_run, run_flags)) {
    delete run;
    return false;
  }
  host.VX_update_acquisition_parameters(request, run->options.view());
  host.VX_start_acquisition(request);
  return true;
}

}  // namespace

EXPORT int VXL_startup(VXL_LOOKUP_SERVICE lookup, const APP_FOLDERS* app_folders, VXL_USTIMER*) {
  if (lookup == nullptr || !bind_services(lookup)) return 0;
  folders = app_folders;
  driver = host.VX_register_driver(nullptr, DRIVER_NAME, INTERFACE_VERSION, 1, 0, acquire);
  return driver != nullptr ? 1 : 0;
}

EXPORT void VXL_shutdown(void) {
  if (driver == nullptr) return;
  host.VX_unregister_driver(driver);
  driver = nullptr;
}
