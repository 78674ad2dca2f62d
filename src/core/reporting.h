// The five reporting levels, the transient status line and the log file.
// Every message of the program reaches the user through these functions; the plug-ins receive
// the same functions as host services.
#pragma once

#include <cstdarg>
#include <cstdint>

#define VARNEX_PRINTF(fmt_index, first_arg) __attribute__((format(printf, fmt_index, first_arg)))

inline constexpr int REPORT_TEXT_SIZE = 4096;   // every formatted text is cut at 4095 characters
inline constexpr int DEBUG_TEXT_SIZE = 256;     // debug lines are cut at 255 characters

// Shared display state, written under app_lock and drawn by the frame renderer.
extern char alert_text[REPORT_TEXT_SIZE];
extern uint32_t alert_deadline;          // time_get_time() milliseconds; 0 = no alert
extern char status_text[REPORT_TEXT_SIZE];
extern char transient_text[REPORT_TEXT_SIZE];
extern uint32_t transient_deadline;      // 0 = none
extern char last_warning_text[REPORT_TEXT_SIZE];
extern int64_t last_warning_ms;
extern char last_logged_status[REPORT_TEXT_SIZE];
extern int redraw_request;

int log_vprintf(const char* fmt, va_list args);
int log_printf(const char* fmt, ...) VARNEX_PRINTF(1, 2);

void VX_user_error_printf(const char* fmt, ...) VARNEX_PRINTF(1, 2);
void VX_warning_printf(const char* fmt, ...) VARNEX_PRINTF(1, 2);
void VX_status_printf(const char* fmt, ...) VARNEX_PRINTF(1, 2);
int VX_debug_printf(const char* fmt, ...) VARNEX_PRINTF(1, 2);
void VX_failure_printf(const char* fmt, ...) VARNEX_PRINTF(1, 2);
void transient_status_printf(const char* fmt, ...) VARNEX_PRINTF(1, 2);

char* strip_ansi_escapes(char* text);
char* ansi_console_text(char* text);
