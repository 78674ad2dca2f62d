// SOURCE: one measurement slot, one plot on the graph and everything known about that
// measurement. The program owns exactly nine, in one static array that lives for the whole
// process; a slot is reused by closing and resetting it, never freed.
//
// Locking: `lock` is recursive and `lock_count` is its nesting depth. Every holder enters with
// enter_lock() (or a SOURCE_LOCK) and leaves with leave_lock(). A slot's lock may be held while
// app_lock or the slot's mailbox_lock is taken, never the reverse. `command` and `state` are read
// across threads without the lock; readers go through `owner`.
#pragma once

#include <atomic>
#include <cstdio>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/app_lock.h"
#include "core/kv_store.h"
#include "core/zeroed_storage.h"
#include "model/aux_traces.h"
#include "model/deviation_tables.h"
#include "model/display_trace.h"
#include "model/noise_record.h"
#include "model/spur_tables.h"
#include "model/worker_thread.h"
#include "vxl/setup_mailbox.h"

struct SCRIPT_SLOT;
struct VXL_ACQ;

inline constexpr int MAX_SOURCES = 9;
inline constexpr int CONSOLE_LINES = 24;
inline constexpr int CONSOLE_LINE_SIZE = 160;
inline constexpr int CONSOLE_HEADER_LINES = 2;
inline constexpr int MAX_MASK_RESULTS = 5;
inline constexpr int STABILITY_CHANNEL_SIZE = 64;
// Room for any path the system accepts (PATH_MAX), so a plot's path is never cut.
inline constexpr int SOURCE_PATH_SIZE = 4096;
inline constexpr int SETUP_NAME_SIZE = 256;
inline constexpr int SETUP_REPLY_SIZE = 512;

// Thread command words (written by the host, read by the worker).
enum SOURCE_COMMAND { CMD_IDLE = 0, CMD_LOAD = 1, CMD_REFRESH = 2, CMD_ACQUIRE = 3, CMD_STOP = 4 };

// Thread states (written by the worker). Acquisitions use 1 to 8; the loader 4, 5, 6 and 8;
// the refresh thread 4 and 5.
enum SOURCE_STATE {
  STATE_IDLE = 0,
  STATE_STARTING = 1,
  STATE_SETUP = 2,
  STATE_AWAITING_TRIGGER = 3,
  STATE_WORKING = 4,
  STATE_COMPLETE = 5,
  STATE_DRIVER_ERRORS = 6,
  STATE_TIMEOUT_ERRORS = 7,
  STATE_FAILED = 8,
};

// Whether a worker's state is final: the run's finish (or the loader's or the refresh's end) is
// written, though the thread may not have been reaped yet.
inline bool state_is_final(int state) { return state >= STATE_COMPLETE && state <= STATE_FAILED; }

// The clock, sleep and random source of the yielding recompute loop; tests replace them.
struct RECOMPUTE_TIMING {
  uint32_t (*now_ms)();
  void (*sleep_ms)(uint32_t ms);
  int (*random)();
};
extern RECOMPUTE_TIMING recompute_timing;

// How SOURCE::save_vxm writes a measurement file, named at each call:
// `save_vxm(path, {.replace = false, .write_error = &error})`.
struct VXM_SAVE {
  // Leave out the refusals that a later try may not meet (the autosave's).
  bool quiet = false;
  // Replace a file of that name; false: take the name only while nothing bears it.
  bool replace = true;
  // Given, a failure to write is not reported but its error left here for the caller.
  int* write_error = nullptr;
};

// A failed write of the measurement file `path` with its error: reported ("Could not write to
// file <path> -- disk full" for a full disk, a used-up quota named as such, else the system's text
// for the error, EIO for none known), or, given `write_error`, only its error left there. False.
bool vxm_write_failed(const char* path, int error, int* write_error = nullptr);

class SOURCE;
// Called by save_vxm once the points are counted, before they are written, without the slot's
// lock; tests end a run there. Null in the program.
extern void (*save_vxm_write_hook)(SOURCE& plot);

class SOURCE {
 public:
  SOURCE();
  // A slot in static storage: the noise tables and console, zero already, are left untouched.
  explicit SOURCE(ZEROED_STORAGE);
  ~SOURCE();
  SOURCE(const SOURCE&) = delete;
  SOURCE& operator=(const SOURCE&) = delete;

  // Run and thread linkage.
  GUI_SAFE_LOCK lock;
  std::unique_ptr<WORKER_THREAD> hSourceThread;   // owner slots only; null when none
  std::atomic<int> command{CMD_IDLE};
  std::atomic<int> state{STATE_IDLE};
  VXL_ACQ* acq = nullptr;    // owned by the owner slot; deleted by delete_acquisition_context
  int channel = 0;
  int cross_id = 0;
  uint8_t is_cross = 0;
  uint8_t is_second = 0;
  SOURCE* owner = this;
  SOURCE* primary = this;
  SOURCE* children[MAX_SOURCES] = {};
  int n_children = 0;
  SOURCE* held_for = nullptr;   // a child slot kept out of use while its run's detached thread lives

  KVSTORE<KVAL> attributes;

  // Values read from the attributes by apply_attributes.
  double tau0 = 1.0;
  double input_freq = -1;
  int input_digits = 0;
  int ref_digits = 0;
  double nominal_freq = -1;
  double adc_clock = 0;
  uint8_t auto_dut = 1;
  int bin_density = 29;
  int bin_threshold = 4;
  int trace_history = 0;
  int trace_window = 0;
  double mjd = 0;
  int stop_condition = 0;
  int unwrapped = 0;
  uint8_t autoscale_noise = 0;
  uint8_t autoscale_deviation = 0;
  int driver_version = 0;
  double spur_min_hz = 0;
  char stability_channels[2][STABILITY_CHANNEL_SIZE] = {};

  // Plot bookkeeping.
  char path[SOURCE_PATH_SIZE] = {};
  int visible = 1;
  int in_use = 0;
  // Counts the slot's resets for a new plot: code that calls out (to a script's event handler)
  // and then acts on the plot tells by it whether the slot now holds another plot.
  uint32_t opening = 0;
  int unsaved = 0;
  uint8_t announce_load = 1;
  double next_autosave_min = 0;
  int autosave_due = 0;
  int record_length = 0;
  std::unique_ptr<PHASE_RECORD> P[2];
  int n_records = 0;
  DEVIATION_TABLES deviations;   // estimators per trace window; deviations.window_index is being filled
  // What the slot's workers have moved through: bytes of a file read, points taken by the
  // estimators. It only grows, and only as that work goes on: whoever waits on a worker takes it
  // for progress, which a worker caught in a loop cannot make.
  std::atomic<int64_t> work_done{0};

  // Display limits.
  double frq_max_scale, frq_min_scale, frq_max_offset, frq_min_offset;
  double lf_max_scale, lf_min_scale, pn_max_offset, pn_min_offset;
  double min_sigma, min_tau, max_sigma, max_tau;

  // Noise data.
  FPNREC FPN;
  SPUR_TABLE PN_spurs;
  FLOOR_TABLE PN_floor;
  SPUR_TABLE AM_spurs;
  FLOOR_TABLE AM_floor;

  // Intake state.
  double freq_phase = 0;
  double last_timestamp = 0;
  double timestamp_sum = 0;
  int64_t timestamp_count = 0;
  uint8_t no_input_stats = 0;
  uint8_t no_ref_stats = 0;
  uint8_t is_nordane_kelvanto = 0;
  uint8_t is_calvaro = 0;
  uint8_t is_92xx = 0;
  double phase_scale = 1.0;
  double freq_scale = 1.0;
  double frac_freq_scale = 1.0;
  double timestamp_scale = 1.0;

  // Acquisition and script linkage.
  int trigger_mark = 0;
  std::mutex mailbox_lock;
  SETUP_MAILBOX mailbox = {};
  // The texts the mailbox's name and reply point at: they live with the plot, so a reply that
  // comes after the script stopped waiting lands here.
  char mailbox_name[SETUP_NAME_SIZE] = {};
  char mailbox_reply[SETUP_REPLY_SIZE] = {};
  uint8_t setup_open = 0;
  double mask_margin[MAX_MASK_RESULTS] = {};
  uint8_t mask_valid[MAX_MASK_RESULTS] = {};
  char console[CONSOLE_LINES][CONSOLE_LINE_SIZE];   // zero from construction on, by reset_fields
  char console_header[CONSOLE_HEADER_LINES][CONSOLE_LINE_SIZE];
  uint8_t console_shown = 0;
  SCRIPT_SLOT* script = nullptr;
  int script_value = -1;
  int64_t bind_time_us = 0;
  int param_updates = 0;
  int pending_event = 0;

  DISPLAY_TRACE display_traces[N_DISPLAY_TRACES];
  AUX_TRACE_TABLE aux_traces;   // changed and read under `lock`

  int lock_count = 0;   // nesting depth of `lock`, changed only by its holder

  // Lock entry and exit with the nesting counter.
  void enter_lock();
  void leave_lock();

  // Whether the plot's run still takes samples: started and not yet finished. A run whose finish
  // is written has ended for whoever reads the plot, though its thread is reaped later.
  bool acquiring() const { return owner->command == CMD_ACQUIRE && !state_is_final(owner->state); }

  // Slot life. reset also expires the deviation graph's autoscale hold.
  void reset();
  void close();
  bool has_phase_record() const;
  bool has_phase_data() const;
  bool create_phase_records();
  void free_phase_records();
  void free_phase_record(int index);
  void truncate_records(int points);
  void delete_acquisition_context();

  // Attributes (source_attributes.cpp).
  bool set_mjd(double mjd_value);
  char* channel_label(const char* text, char* out, int size);
  void apply_attributes(bool derive_length);
  void set_input_frequency(double hz);
  double duration_seconds();
  double age_seconds();
  double elapsed_seconds();
  bool record_actual_duration();
  // Hands the attributes to the legend (legend_flags_sink), which offers those with legend bits
  // as fields. Takes app_lock: the caller may hold `lock`, never app_lock.
  void sync_legend_flags();

  // Intake (source_intake.cpp). All but add_phase_per_channel expect the caller to hold `lock`.
  void add_timestamp(double timestamp, double wrap_period);
  void add_fractional_frequency(double y);
  void add_frequency(double hz);
  void add_phase(double seconds);
  void add_phase_per_channel(const double* values);
  void add_plot_difference(SOURCE* a, SOURCE* b);

  // Estimators.
  bool create_deviation_arrays();
  void free_deviation_arrays();
  bool deviation_step();
  bool deviation_steps(int count);
  void run_deviation_steps();
  void update_extents();
  void recompute_statistics();
  int stats_progress_percent();
  bool acquisition_progress(double* percent);

  // Noise stages and spurs.
  bool PN_stage_visible_range(int stage, int* first, int* count, int* span, bool clip);
  bool is_flattened_pm_spur(int index) const;
  bool is_flattened_am_spur(int index) const;

  // Measurement file (vxm_writer.cpp). Main thread; false after a refusal or an error, reported.
  // A plot without data to save (below) is refused and nothing is written: its reader would
  // refuse the file. `how.quiet` (the autosave) leaves out the refusals that a later try may not
  // meet. An attribute's control characters (line breaks) are written as spaces, with a warning.
  // The file appears under its name only once whole; without `how.replace` only while nothing
  // bears that name: a name taken meanwhile is false with errno EEXIST and no report. A failure to
  // write the file (lack of memory too) is reported by vxm_write_failed, or, given
  // `how.write_error`, left to the caller with its error there (0 after a success or a refusal,
  // which is reported).
  bool save_vxm(const char* path, const VXM_SAVE& how = {});
  // The phase samples a measurement file holds: those of the first record, of both for a cross
  // plot, as many as the shorter one has. The caller holds `lock`.
  int phase_samples_to_save() const;
  // Whether a measurement file of the plot holds data that its reader loads back: phase samples
  // or noise points. The caller holds `lock`.
  bool has_data_to_save() const;
  // About the bytes of a measurement file of the plot: those of its phase samples' lines, which a
  // large file is made of. The caller holds `lock`.
  size_t vxm_bytes() const;

  // Exports (phase_export.cpp, noise_export.cpp). Each writes through a temporary file that
  // replaces the target only when complete; the rows are copied under `lock` first.
  // timestamp_mode: 0 none, 1 MJD, 2 seconds from the start of the record.
  bool export_ascii(bool headers, const char* path, bool frequency, int first, int last,
                    int timestamp_mode, bool both_records, char separator);
  bool export_raw(const char* path, bool frequency, int first, int last);
  bool export_noise_trace(const char* path, char separator);
  // Cuts the path's extension off in place.
  bool export_integrated_noise(char* path, char separator);
  bool export_spur_table(const char* path, char separator);

  // Noise-file imports into an empty slot (hp3048_import.cpp, pnp_import.cpp).
  static char* read_counted_string(FILE* file, char* buffer, int size);
  bool import_hp3048a(const char* path);
  bool import_pnp_pm(const char* path);
  bool import_pnp_am(const char* path);

  // Scripts and console.
  SCRIPT_SLOT* find_bound_script();
  void unbind_scripts();
  void clear_console();
  void console_printf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

  // Worker thread. stop_thread stops the slot's run and returns its final state: it waits for
  // the worker 2 s, then 10 s more with the wait notice, then gives the worker up ("Forced thread
  // termination"); stop_thread_within waits at most wait_ms in all before giving it up.
  int stop_thread();
  int stop_thread_within(uint32_t wait_ms);
  bool start_refresh();
  // A worker detached after a stop time-out still runs in this slot or in the run it belonged
  // to. When it has ended, its run's context and request are let go here. Main thread.
  bool worker_lingering();

 private:
  // A worker that did not end when stopped: it runs on detached, and the slot stays out of use
  // (and keeps the run's request) until it ends.
  std::unique_ptr<WORKER_THREAD> lingering_worker;
  int add_sample_full_mode() const;
  // save_vxm's work, which may throw std::bad_alloc.
  bool write_vxm(const char* path, const VXM_SAVE& how);
  // The points of the record the estimators have taken; the caller holds `lock`.
  int64_t estimator_points();
  // Everything reset does but expire the deviation graph's autoscale hold, whose clock may not
  // exist yet while the static slots are constructed. Zeroed: the storage is all zero already.
  void reset_fields(bool zeroed = false);
};

// Holds a slot's lock with its nesting counter for a scope.
class SOURCE_LOCK {
 public:
  explicit SOURCE_LOCK(SOURCE& s) : source(s) { source.enter_lock(); }
  ~SOURCE_LOCK() { source.leave_lock(); }
  SOURCE_LOCK(const SOURCE_LOCK&) = delete;
  SOURCE_LOCK& operator=(const SOURCE_LOCK&) = delete;

 private:
  SOURCE& source;
};

// The legend's side of SOURCE::sync_legend_flags: offers a measurement's legend attributes as
// legend fields. Installed by the legend when it starts; until then the call does nothing.
using LEGEND_FLAGS_SINK = void (*)(const KVSTORE<KVAL>& attributes);
extern std::atomic<LEGEND_FLAGS_SINK> legend_flags_sink;

// What the user sees while SOURCE::stop_thread waits past its first time-out: busy true draws
// and shows a frame at once (with the status line just written) and shows the wait cursor; busy
// false restores the cursor. Installed by the shell; while null nothing is shown.
using STOP_WAIT_NOTICE = void (*)(bool busy);
extern STOP_WAIT_NOTICE stop_wait_notice;

// The nine measurement slots.
extern SOURCE sources[MAX_SOURCES];

int source_refresh_thread(SOURCE* slot);
