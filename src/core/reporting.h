// The five reporting levels, the transient status line and the log file.
// Every message of the program reaches the user through these functions; the plug-ins receive
// the same functions as host services.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#define VARNEX_PRINTF(fmt_index, first_arg) __attribute__((format(printf, fmt_index, first_arg)))

inline constexpr int REPORT_TEXT_SIZE = 4096;   // every formatted text is cut at 4095 characters
inline constexpr int DEBUG_TEXT_SIZE = 256;     // debug lines are cut at 255 characters
inline constexpr int LOG_PATH_SIZE = 260;       // the log path holds at most 259 characters

// The text printed for a missing format.
inline constexpr const char* MISSING_TEXT = "(String missing or too large)\n";

// Shared display state, written under app_lock and drawn by the frame renderer.
extern char alert_text[REPORT_TEXT_SIZE];
extern uint32_t alert_deadline;          // time_get_time() milliseconds; 0 = no alert
extern char status_text[REPORT_TEXT_SIZE];
extern char transient_text[REPORT_TEXT_SIZE];
extern uint32_t transient_deadline;      // 0 = none
extern char last_warning_text[REPORT_TEXT_SIZE];
extern int64_t last_warning_ms;
extern char last_logged_status[REPORT_TEXT_SIZE];
// Set by any thread (a run's reports), read and cleared by the main loop without app_lock.
extern std::atomic<int> redraw_request;

int log_vprintf(const char* fmt, va_list args);
int log_printf(const char* fmt, ...) VARNEX_PRINTF(1, 2);

void VX_user_error_printf(const char* fmt, ...) VARNEX_PRINTF(1, 2);
void VX_warning_printf(const char* fmt, ...) VARNEX_PRINTF(1, 2);
// A warning too long for the status line: printed and logged whole, while the status line and
// the alert show `shown`, its gist.
void VX_warning_shown_as(const char* shown, const char* fmt, ...) VARNEX_PRINTF(2, 3);
void VX_status_printf(const char* fmt, ...) VARNEX_PRINTF(1, 2);
int VX_debug_printf(const char* fmt, ...) VARNEX_PRINTF(1, 2);
void VX_failure_printf(const char* fmt, ...) VARNEX_PRINTF(1, 2);
void transient_status_printf(const char* fmt, ...) VARNEX_PRINTF(1, 2);

// The reports of tasks that run side by side, such as files loaded at once, each of which has
// its own say. While any group lives no warning is held back, and the status line and alert keep
// the most serious report made since the first group opened (user errors and failures, then
// warnings, then statuses; of equally serious ones the latest): a less serious report is printed
// and logged but leaves them as they are. Any thread may open and close a group.
class REPORT_GROUP {
public:
    REPORT_GROUP();
    ~REPORT_GROUP();
    REPORT_GROUP(const REPORT_GROUP&) = delete;
    REPORT_GROUP& operator=(const REPORT_GROUP&) = delete;
};

// snprintf for texts that are meant to be cut at the buffer's size.
int cut_printf(char* buffer, size_t size, const char* fmt, ...) VARNEX_PRINTF(3, 4);

char* strip_ansi_escapes(char* text);
char* ansi_console_text(char* text);

// The stream that console text goes to; null (the default) means the current stdout.
// Returns the previous stream.
FILE* set_console_stream(FILE* stream);
FILE* console_stream();

// The log file. Logging writes only while the switch is on and the path is not empty.
// set_log_path refuses (returns false and keeps the old path) a path of 260 characters or more;
// an empty path switches the log file off.
bool set_log_path(const char* path);
const char* log_path();
void set_logging(bool on);
bool logging_enabled();

// Sets the log path from the environment: $VARNEX_LOG when set, else
// $XDG_STATE_HOME/varnex/varnex_log.txt (~/.local/state when XDG_STATE_HOME is unset or empty).
// Returns whether VARNEX_LOG was set, which also switches logging on at start-up.
bool log_path_from_environment();
