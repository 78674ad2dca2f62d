#include "core/reporting.h"

#include "core/app_lock.h"
#include "core/microsecond_timer.h"
#include "core/time_text.h"
#include "platform/sys/clocks.h"
#include "platform/sys/sound.h"

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <unistd.h>

char alert_text[REPORT_TEXT_SIZE];
uint32_t alert_deadline;
char status_text[REPORT_TEXT_SIZE];
char transient_text[REPORT_TEXT_SIZE];
uint32_t transient_deadline;
char last_warning_text[REPORT_TEXT_SIZE];
int64_t last_warning_ms;
char last_logged_status[REPORT_TEXT_SIZE];
std::atomic<int> redraw_request;

namespace {

constexpr uint32_t ALERT_SHOW_MS = 10000;
constexpr uint32_t TRANSIENT_SHOW_MS = 3000;
constexpr int64_t WARNING_HOLD_MS = 2000;
constexpr const char* RED_FRAME = "\33[01m\33[31m%s\n\33[01m\33[0m";
constexpr const char* YELLOW_FRAME = "\33[01m\33[33m%s\n\33[01m\33[0m";
constexpr const char* ALERT_SOUND = "SystemNotification";

void note_sound(const char* alias)
{
    VX_debug_printf("Sound \"%s\"", alias);
}

// Every sound played is noted at the debug level from the start of the program.
const bool sound_notes_installed = (set_sound_note_hook(note_sound), true);

// Whether the console shows escape sequences as colours: ANSICOLOR, when set, decides (on unless
// empty or starting with '0'); else ANSICON set and not empty says yes; else only a terminal does.
// The environment is read once per process.
bool shows_escapes(FILE* stream)
{
    static const int forced = [] {
        if (const char* colour = std::getenv("ANSICOLOR"))
            return colour[0] != 0 && colour[0] != '0' ? 1 : 0;
        const char* con = std::getenv("ANSICON");
        return con != nullptr && con[0] != 0 ? 1 : -1;
    }();
    return forced >= 0 ? forced == 1 : ::isatty(::fileno(stream)) == 1;
}

std::atomic<FILE*> console{nullptr};
std::atomic<bool> logging{false};
std::atomic<bool> log_at_line_start{false};
std::mutex log_path_mutex;
char log_path_text[LOG_PATH_SIZE];
char previous_transient[REPORT_TEXT_SIZE];

// Formats from a copy of the argument list, so the caller may format the same list again.
void format_into(char* buffer, size_t size, const char* fmt, va_list args)
{
    if (!fmt) {
        std::snprintf(buffer, size, "%s", MISSING_TEXT);
        return;
    }
    va_list copy;
    va_copy(copy, args);
    std::vsnprintf(buffer, size, fmt, copy);
    va_end(copy);
}

uint32_t deadline_after(const char* text, uint32_t ms)
{
    return text[0] ? time_get_time() + ms : 0;
}

FILE* open_log_for_append(const char* path)
{
    if (FILE* f = std::fopen(path, "a"))
        return f;
    std::error_code ignored;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (parent.empty() || !std::filesystem::create_directories(parent, ignored))
        return nullptr;
    return std::fopen(path, "a");
}

void write_log(const char* text)
{
    char path[LOG_PATH_SIZE];
    {
        std::lock_guard guard(log_path_mutex);
        std::memcpy(path, log_path_text, sizeof path);
    }
    if (!logging.load() || !path[0])
        return;

    char line[REPORT_TEXT_SIZE];
    if (log_at_line_start.load()) {
        char now[128];
        format_date_time(now, sizeof now, 0, nullptr, nullptr);
        cut_printf(line, sizeof line, "[%s] %s", now, text);
    } else {
        std::snprintf(line, sizeof line, "%s", text);
    }

    if (FILE* f = open_log_for_append(path)) {
        std::fputs(strip_ansi_escapes(line), f);
        std::fclose(f);
    }
    log_at_line_start.store(std::strchr(line, '\n') != nullptr);
}

// How serious a report is, for the status line of a report group.
enum REPORT_RANK { RANK_STATUS = 1, RANK_WARNING = 2, RANK_ALERT = 3 };

int open_report_groups;   // under app_lock
int group_rank;           // the rank of the report a group shows; 0 = none yet

// Whether a report of the rank takes the status line and alert: always outside a report group;
// inside one, unless the group already shows a more serious report. The caller holds app_lock.
bool takes_display(REPORT_RANK rank)
{
    if (open_report_groups == 0)
        return true;
    if (group_rank > rank)
        return false;
    group_rank = rank;
    return true;
}

// The user error and the failure: the alert line in red, with the notification sound; the
// failure also shows the text on the status line. The caller holds app_lock.
void alert(const char* fmt, va_list args, bool on_status_line)
{
    char text[REPORT_TEXT_SIZE];
    format_into(text, sizeof text, fmt, args);
    log_printf(RED_FRAME, text);
    if (text[0])
        play_system_sound_async(ALERT_SOUND);
    if (takes_display(RANK_ALERT)) {
        std::memcpy(alert_text, text, sizeof alert_text);
        alert_deadline = deadline_after(alert_text, ALERT_SHOW_MS);
        if (on_status_line)
            std::memcpy(status_text, text, sizeof status_text);
    }
    redraw_request = 1;
}

}  // namespace

int cut_printf(char* buffer, size_t size, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    const int result = std::vsnprintf(buffer, size, fmt, args);
    va_end(args);
    return result;
}

FILE* set_console_stream(FILE* stream) { return console.exchange(stream); }

FILE* console_stream()
{
    FILE* stream = console.load();
    return stream ? stream : stdout;
}

bool set_log_path(const char* path)
{
    if (!path)
        path = "";
    if (std::strlen(path) >= LOG_PATH_SIZE)
        return false;
    std::lock_guard guard(log_path_mutex);
    std::strcpy(log_path_text, path);
    return true;
}

const char* log_path() { return log_path_text; }

void set_logging(bool on) { logging.store(on); }

bool logging_enabled() { return logging.load(); }

bool log_path_from_environment()
{
    const char* from_user = std::getenv("VARNEX_LOG");
    std::string path;
    if (from_user) {
        path = from_user;
    } else if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0]) {
        path = std::string(state) + "/varnex/varnex_log.txt";
    } else if (const char* home = std::getenv("HOME"); home && home[0]) {
        path = std::string(home) + "/.local/state/varnex/varnex_log.txt";
    }
    if (!set_log_path(path.c_str()))
        VX_warning_printf("Log file path longer than %d characters, not used: %s", LOG_PATH_SIZE - 1, path.c_str());
    return from_user != nullptr;
}

int log_vprintf(const char* fmt, va_list args)
{
    char text[REPORT_TEXT_SIZE];
    format_into(text, sizeof text, fmt, args);

    FILE* out = console_stream();
    if (!shows_escapes(out))
        strip_ansi_escapes(text);
    std::fputs(text, out);
    std::fflush(out);
    write_log(text);
    return static_cast<int>(std::strlen(text));
}

int log_printf(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    const int result = log_vprintf(fmt, args);
    va_end(args);
    return result;
}

void VX_user_error_printf(const char* fmt, ...)
{
    std::lock_guard guard(app_lock);
    va_list args;
    va_start(args, fmt);
    alert(fmt, args, false);
    va_end(args);
}

void VX_failure_printf(const char* fmt, ...)
{
    std::lock_guard guard(app_lock);
    va_list args;
    va_start(args, fmt);
    alert(fmt, args, true);
    va_end(args);
}

namespace {

// The warning of the format, whose status line and alert show `shown`, or the warning itself when
// null.
void warn(const char* shown, const char* fmt, va_list args)
{
    std::lock_guard guard(app_lock);
    char text[REPORT_TEXT_SIZE];
    format_into(text, sizeof text, fmt, args);

    if (std::strcmp(text, last_warning_text) != 0) {
        // A different warning within two seconds of the last accepted one is dropped, so a
        // burst of warnings cannot hide the first one; the reports of a group each have their say.
        const int64_t now_ms = host_timer.elapsed_us() / 1000;
        if (open_report_groups == 0 && last_warning_ms != 0 && now_ms - last_warning_ms < WARNING_HOLD_MS) {
            std::strcpy(status_text, last_warning_text);
            return;
        }
        last_warning_ms = now_ms;
        std::strcpy(last_warning_text, text);
    }

    log_printf(YELLOW_FRAME, text);
    if (takes_display(RANK_WARNING)) {
        std::snprintf(status_text, sizeof status_text, "%s", shown != nullptr ? shown : text);
        std::snprintf(alert_text, sizeof alert_text, "%s", status_text);
        alert_deadline = deadline_after(alert_text, ALERT_SHOW_MS);
    }
    redraw_request = 1;
}

}  // namespace

void VX_warning_printf(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    warn(nullptr, fmt, args);
    va_end(args);
}

void VX_warning_shown_as(const char* shown, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    warn(shown, fmt, args);
    va_end(args);
}

void VX_status_printf(const char* fmt, ...)
{
    std::lock_guard guard(app_lock);
    char text[REPORT_TEXT_SIZE];
    va_list args;
    va_start(args, fmt);
    format_into(text, sizeof text, fmt, args);
    va_end(args);

    if (text[0] && std::strcmp(text, last_logged_status) != 0) {
        // Progress texts (". . . ") change all the time; they are shown but not logged.
        if (!std::strstr(text, ". . . "))
            log_printf("%s\n", text);
        std::strcpy(last_logged_status, text);
    }
    if (takes_display(RANK_STATUS)) {
        std::memcpy(status_text, text, sizeof status_text);
        if (std::strcmp(text, " ") != 0) {
            alert_text[0] = 0;
            alert_deadline = 0;
        }
    }
    redraw_request = 1;
}

REPORT_GROUP::REPORT_GROUP()
{
    std::lock_guard guard(app_lock);
    if (open_report_groups++ == 0)
        group_rank = 0;
}

REPORT_GROUP::~REPORT_GROUP()
{
    std::lock_guard guard(app_lock);
    --open_report_groups;
}

int VX_debug_printf(const char* fmt, ...)
{
    char text[DEBUG_TEXT_SIZE];
    va_list args;
    va_start(args, fmt);
    format_into(text, sizeof text, fmt, args);
    va_end(args);

    // A text ending in '=' or ';' leaves the line open for the next part; a leading ';' drops
    // the indent.
    size_t length = std::strlen(text);
    char* body = text;
    bool indent = true;
    bool newline = true;
    if (length == 1 && std::isprint(static_cast<unsigned char>(text[0]))) {
        indent = false;
        newline = false;
    } else if (length >= 2 && text[length - 2] == '=' && text[length - 1] == ' ') {
        newline = false;
    } else if (length > 0) {
        if (body[0] == ';') {
            ++body;
            --length;
            indent = false;
        }
        if (length > 0 && body[length - 1] == '=') {
            newline = false;
        } else if (length > 0 && body[length - 1] == ';') {
            body[--length] = 0;
            newline = false;
        } else {
            while (length > 0 && std::isspace(static_cast<unsigned char>(body[length - 1])))
                body[--length] = 0;
        }
    }

    char line[DEBUG_TEXT_SIZE];
    cut_printf(line, sizeof line, "%s%s%s", indent ? "   " : "", body, newline ? "\n" : "");
    return log_printf("%s", line);
}

void transient_status_printf(const char* fmt, ...)
{
    std::lock_guard guard(app_lock);
    va_list args;
    va_start(args, fmt);
    format_into(transient_text, sizeof transient_text, fmt, args);
    va_end(args);
    if (std::strcmp(transient_text, previous_transient) != 0)
        redraw_request = 1;
    std::strcpy(previous_transient, transient_text);
    transient_deadline = deadline_after(transient_text, TRANSIENT_SHOW_MS);
}

char* strip_ansi_escapes(char* text)
{
    char* p = text;
    while ((p = std::strchr(p, '\33')) != nullptr) {
        char* end = std::strchr(p + 1, 'm');
        if (!end)
            break;
        std::memmove(p, end + 1, std::strlen(end + 1) + 1);
    }
    return text;
}

char* ansi_console_text(char* text)
{
    return shows_escapes(console_stream()) ? text : strip_ansi_escapes(text);
}
