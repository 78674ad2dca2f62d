/* The interface between the host program and its acquisition plug-ins: plain C types and
   function pointers only, so both sides may be built by different compilers. */
#ifndef VARNEX_VXL_H
#define VARNEX_VXL_H

#include <stdarg.h>
#include <stdbool.h>
#include <stdint.h>

#include "vxl/setup_mailbox.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The block of twelve folder texts that the host fills at start-up and hands unchanged to every
   plug-in: twelve texts of 260 bytes (at most 259 characters) in this order, no pointers.
   Every folder text ends in '/', so file names are appended directly. */
enum { APP_FOLDER_TEXT_SIZE = 260 };

typedef struct APP_FOLDERS {
    char AppExe[APP_FOLDER_TEXT_SIZE];   /* 0: the program file's folder */
    char DocsCWD[APP_FOLDER_TEXT_SIZE];  /* 1: the working folder */
    char InitCWD[APP_FOLDER_TEXT_SIZE];  /* 2: the current folder at start-up */
    char VLDATA[APP_FOLDER_TEXT_SIZE];   /* 3: the user's configuration root */
    char VCDATA[APP_FOLDER_TEXT_SIZE];   /* 4: the root that holds the shipped data */
    char VCDOCS[APP_FOLDER_TEXT_SIZE];   /* 5: the root that holds the shipped documents */
    char LOCDATA[APP_FOLDER_TEXT_SIZE];  /* 6: settings and option files */
    char COMDATA[APP_FOLDER_TEXT_SIZE];  /* 7: tables and firmware shipped with the program */
    char COMDOCS[APP_FOLDER_TEXT_SIZE];  /* 8: masks and scripts shipped with the program */
    char Desktop[APP_FOLDER_TEXT_SIZE];  /* 9: the desktop folder */
    char maker[APP_FOLDER_TEXT_SIZE];    /* 10: the maker's name */
    char product[APP_FOLDER_TEXT_SIZE];  /* 11: the product's name */
} APP_FOLDERS;

/* The microsecond timer. Plug-ins call its operations through `ops`, whose members keep this
   order: reset, lock, unlock, destroy, elapsed microseconds, elapsed milliseconds, elapsed
   seconds, set log name, log printf, log vprintf. */
typedef struct VXL_USTIMER VXL_USTIMER;

typedef struct VXL_USTIMER_OPS {
    void (*reset)(VXL_USTIMER* timer);
    void (*lock)(VXL_USTIMER* timer);
    void (*unlock)(VXL_USTIMER* timer);
    void (*destroy)(VXL_USTIMER* timer); /* deletes a timer created on the heap */
    int64_t (*elapsed_us)(VXL_USTIMER* timer);
    int64_t (*elapsed_ms)(VXL_USTIMER* timer);
    double (*elapsed_s)(VXL_USTIMER* timer);
    void (*set_log_name)(VXL_USTIMER* timer, const char* name);
    const char* (*log_printf)(VXL_USTIMER* timer, const char* fmt, ...);
    const char* (*log_vprintf)(VXL_USTIMER* timer, const char* fmt, va_list args);
} VXL_USTIMER_OPS;

struct VXL_USTIMER {
    const VXL_USTIMER_OPS* ops;
};

/* Handles that cross the boundary without their contents: the host's run record (the
   "request"), a registered driver, a module, a window, a cursor and a temporary file. */
typedef struct VXL_ACQ VXL_ACQ;
typedef struct DRIVER_RECORD DRIVER_RECORD;
typedef struct VXL_MODULE_HANDLE* VXL_MODULE;
typedef struct VXL_WINDOW_HANDLE* VXL_WINDOW;
typedef struct VXL_CURSOR_HANDLE* VXL_CURSOR;
typedef struct VXTEMPFN VXTEMPFN;

/* A read-only view of a key/value store (options, presets): the entry count and, for entry n in
   insertion order, its name, value text, label, type, 32-bit id and flags. Texts are never null. */
enum { VXL_STORE_NOT_SAVED = 0x2 };   /* flag: the entry is not written to files */

typedef struct VXL_STORE VXL_STORE;
struct VXL_STORE {
    const void* store;
    int (*count)(const VXL_STORE* view);
    const char* (*name)(const VXL_STORE* view, int n);
    const char* (*value)(const VXL_STORE* view, int n);
    const char* (*label)(const VXL_STORE* view, int n);
    int (*type)(const VXL_STORE* view, int n);
    uint32_t (*id)(const VXL_STORE* view, int n);
    int32_t (*flags)(const VXL_STORE* view, int n);
};

/* Acquire-entry flags set by the host, and run flags the plug-in adds for the run. */
enum {
    VXL_NO_DIALOG = 0x1,
    VXL_INTO_SELECTED_PLOT = 0x2,
    VXL_PRESET_GIVEN = 0x4,
    VXL_NO_OPTION_SAVE = 0x8,
    VXL_YES_DEFAULT = 0x10,
    VXL_CROSS_RUN = 0x1000,
    VXL_PLOT_PER_CHANNEL = 0x2000,
    VXL_BY_SCRIPT = 0x10000000,
    VXL_DEV_MODE = 0x20000000,
    VXL_ALWAYS = 0x40000000
};
#define VXL_DEBUG_MODE 0x80000000u

/* Run words: commands (3 running, 4 stop, 5 abort) and states (1 starting ... 8 failed). */
enum { VXL_CMD_RUN = 3, VXL_CMD_STOP = 4, VXL_CMD_ABORT = 5 };
enum {
    VXL_STATE_STARTING = 1,
    VXL_STATE_SETUP = 2,
    VXL_STATE_AWAITING_TRIGGER = 3,
    VXL_STATE_ACQUIRING = 4,
    VXL_STATE_COMPLETE = 5,
    VXL_STATE_ERRORS = 6,
    VXL_STATE_TIMEOUTS = 7,
    VXL_STATE_FAILED = 8
};

/* Noise record flags: how a stage is shown, the columns per stage, and per stage and raw channel.
   Without VXL_FPN_WHOLE_STAGE a stage holds two-sided bins and only its upper half is shown. */
enum {
    VXL_FPN_WHOLE_STAGE = 0x1,
    VXL_FPN_RAW_FRQ = 0x2,
    VXL_FPN_RAW_PN = 0x4,
    VXL_FPN_PN = 0x8,
    VXL_FPN_PN_FLOOR = 0x10,
    VXL_FPN_AM = 0x20,
    VXL_FPN_AM_FLOOR = 0x40,
    VXL_FPN_RAW_AM = 0x80
};

enum { VXL_MIN_INTERFACE_VERSION = 0x70, VXL_MAX_CHANNELS = 9, VXL_SPUR_CAPACITY = 300,
       VXL_FLOOR_CAPACITY = 4096, VXL_IMPORT_PATH_SIZE = 260 };

/* Entries of a plug-in. */
typedef bool (*VXL_ACQUIRE_ENTRY)(VXL_ACQ* request, VXL_WINDOW owner, const VXL_STORE* preset, unsigned flags);
typedef void (*VXL_EXTRA_ENTRY)(void);
typedef unsigned (*VXL_THREAD_PROC)(void* user_data);
typedef void (*VXL_DESTROY_CALLBACK)(void* user_data);
typedef void* (*VXL_LOOKUP_SERVICE)(const char* name);
typedef int (*VXL_STARTUP_ENTRY)(VXL_LOOKUP_SERVICE lookup, const APP_FOLDERS* folders, VXL_USTIMER* timer);
typedef void (*VXL_SHUTDOWN_ENTRY)(void);

/* The host services, one type per name; plug-ins resolve them with the lookup entry. */
typedef DRIVER_RECORD* (*VX_register_driver_fn)(VXL_MODULE module, const char* name, int interface_version,
                                                int menu_group, int value, VXL_ACQUIRE_ENTRY acquire);
typedef DRIVER_RECORD* (*VX_register_driver_ex_fn)(VXL_MODULE module, const char* name, int interface_version,
                                                   int menu_group, int value, VXL_ACQUIRE_ENTRY acquire,
                                                   VXL_EXTRA_ENTRY extra);
typedef void (*VX_unregister_driver_fn)(DRIVER_RECORD* driver);
typedef void (*VX_printf_fn)(const char* fmt, ...);
typedef VX_printf_fn VX_user_error_printf_fn;
typedef VX_printf_fn VX_warning_printf_fn;
typedef VX_printf_fn VX_failure_printf_fn;
typedef VX_printf_fn VX_status_printf_fn;
typedef VX_printf_fn VX_debug_printf_fn;
typedef void (*VX_serve_fn)(int interval_ms, VXL_CURSOR cursor);
typedef void (*VX_sleep_fn)(int ms, VXL_CURSOR cursor);
typedef void (*VX_force_refresh_fn)(void);
typedef void (*VX_lock_fn)(VXL_ACQ* request);
typedef void (*VX_unlock_fn)(VXL_ACQ* request);
typedef int (*VX_available_slots_fn)(void);
typedef VXTEMPFN* (*VX_tempfile_name_fn)(const char* suffix);
typedef bool (*VX_get_import_filename_fn)(char* path, const char* title);
typedef void (*VX_set_MJD_fn)(VXL_ACQ* request, double mjd);
typedef bool (*VX_tweak_fn)(double* value);
typedef void (*VX_set_tweak_fn)(double value);
typedef bool (*VX_init_acquisition_fn)(VXL_ACQ* request, const char* driver_name, int channels,
                                       VXL_THREAD_PROC proc, void* user_data, VXL_DESTROY_CALLBACK destroy,
                                       int flags);
typedef void (*VX_start_acquisition_fn)(VXL_ACQ* request);
typedef bool (*VX_setup_in_progress_fn)(VXL_ACQ* request, SETUP_MAILBOX* mailbox);
typedef bool (*VX_set_channel_parameter_fn)(VXL_ACQ* request, int channel, const char* name, const char* value,
                                            bool apply);
typedef bool (*VX_update_acquisition_parameters_fn)(VXL_ACQ* request, const VXL_STORE* options);
typedef bool (*VX_save_acquisition_parameters_fn)(VXL_WINDOW owner, const char* driver_name,
                                                  const VXL_STORE* options);
typedef void (*VX_cancel_acquisition_fn)(VXL_ACQ* request);
typedef bool (*VX_finish_acquisition_fn)(VXL_ACQ* request, int code);
typedef int (*VX_set_thread_command_fn)(VXL_ACQ* request, int command);
typedef int (*VX_set_thread_state_fn)(VXL_ACQ* request, int state);
typedef int (*VX_thread_command_fn)(VXL_ACQ* request);
typedef int (*VX_thread_state_fn)(VXL_ACQ* request);
typedef bool (*VX_acquisition_gate_fn)(VXL_ACQ* request);
typedef bool (*VX_alloc_timing_records_fn)(VXL_ACQ* request);
typedef bool (*VX_timing_acquisition_done_fn)(VXL_ACQ* request);
typedef void (*VX_alloc_lin_aux_channel_fn)(VXL_ACQ* request, const char* name, const char* format, const char* unit,
                                            int flags, double centre, double span_per_division, double alpha);
typedef void (*VX_process_lin_aux_channel_float_fn)(VXL_ACQ* request, const char* name, double t, double value);
typedef void (*VX_process_lin_aux_channel_string_fn)(VXL_ACQ* request, const char* name, double t, const char* text);
typedef void (*VX_process_acquired_phase_diff_sample_fn)(VXL_ACQ* request, int channel, double phase_s);
typedef void (*VX_process_plot_phase_diff_sample_fn)(VXL_ACQ* request, int channel, int position_a, int position_b);
typedef void (*VX_process_acquired_freq_sample_fn)(VXL_ACQ* request, int channel, double hz);
typedef void (*VX_process_acquired_freq_diff_sample_fn)(VXL_ACQ* request, int channel, double y);
typedef void (*VX_process_acquired_timestamp_fn)(VXL_ACQ* request, int channel, double timestamp_s, double wrap_s);
typedef bool (*VX_alloc_FPN_records_fn)(VXL_ACQ* request, int flags, int stages, int raw_channels);
typedef bool (*VX_alloc_FPN_stage_records_fn)(VXL_ACQ* request, int stage, int bins, int first_visible,
                                              int last_visible, const double* offsets);
typedef void (*VX_FPN_stage_records_fn)(VXL_ACQ* request, int stage, uint8_t** updated, int** averages, double** pn,
                                        double** pn_floor, double** am, double** am_floor, double** offsets);
typedef void (*VX_FPN_stage_raw_channel_records_fn)(VXL_ACQ* request, int stage, int raw_channel, double** frq,
                                                    double** pn);
typedef void (*VX_FPN_stage_raw_channel_records_ex_fn)(VXL_ACQ* request, int stage, int raw_channel, double** frq,
                                                       double** pn, double** am);
typedef bool (*VX_FPN_stage_visible_range_fn)(VXL_ACQ* request, int stage, int* first_bin, int* bins, int* half);
typedef int (*VX_FPN_floor_records_fn)(VXL_ACQ* request, double** pm_levels, double** pm_offsets, int** pm_count,
                                       double** am_levels, double** am_offsets, int** am_count);
/* Per table (PM, then AM): levels, offsets, upper widths, lower widths, upper noise, lower noise,
   label pointers (each addressing a 32-byte text), count. */
typedef int (*VX_FPN_spur_records_fn)(VXL_ACQ* request,
                                      double** pm_levels, double** pm_offsets, double** pm_upper_widths,
                                      double** pm_lower_widths, double** pm_upper_noise, double** pm_lower_noise,
                                      char*** pm_labels, int** pm_count,
                                      double** am_levels, double** am_offsets, double** am_upper_widths,
                                      double** am_lower_widths, double** am_upper_noise, double** am_lower_noise,
                                      char*** am_labels, int** am_count);
typedef bool (*VX_FPN_import_PNP_fn)(VXL_ACQ* request, const char* path);
typedef bool (*VX_FPN_import_PNP_as_AM_fn)(VXL_ACQ* request, const char* path);
typedef bool (*VX_acquisition_done_fn)(VXL_ACQ* request);

#ifdef __cplusplus
}
#endif

#endif
