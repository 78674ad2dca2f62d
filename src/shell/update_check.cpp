#include "shell/update_check.h"

#include "core/c_locale.h"
#include "core/processes.h"
#include "core/text_helpers.h"
#include "core/time_text.h"
#include "platform/net/http_fetch.h"
#include "platform/ui/close_requests.h"
#include "platform/ui/top_window.h"
#include "render/window_layer.h"
#include "settings/settings.h"
#include "shell/main_loop.h"
#include "shell/shell_flags.h"
#include "shell/startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef VARNEX_UPDATE_PAGE_URL
#define VARNEX_UPDATE_PAGE_URL ""
#endif
#ifndef VARNEX_SETUP_URL
#define VARNEX_SETUP_URL ""
#endif

UPDATE_ENDPOINTS update_endpoints = {VARNEX_UPDATE_PAGE_URL, VARNEX_SETUP_URL};

namespace {

constexpr const char* REVISION_HEADING = "<h3>Revision History</h3>";

const char* page_address()
{
    const char* override_url = std::getenv("VARNEX_UPDATE_URL");
    return override_url != nullptr && override_url[0] != '\0' ? override_url : update_endpoints.page_url;
}

// The leading number of a version text; false when it has none.
bool version_number(const char* text, double& value)
{
    char* end = nullptr;
    value = c_strtod(text, &end);
    return end != text;
}

// The number after the first "RC" of a version text; false when it has no "RC".
bool release_candidate(const char* text, int& number)
{
    const char* rc = std::strstr(text, "RC");
    number = 0;
    return rc != nullptr && (std::sscanf(rc, "RC%d", &number), true);
}

void read_progress(void* user, size_t bytes)
{
    auto& check = *static_cast<UPDTSTRUCT*>(user);
    check.report(UPDATE_PROGRESS, "Read %d byte(s) from %s\n", static_cast<int>(bytes), check.URL);
}

bool asked_to_end() { return quit_requested != 0 || kwl_quitting != 0 || ui::close_request_pending(); }

// Hands the setup program's address (the release-notes page's when none is configured) to the
// desktop's opener. True when the opener took it, or still runs after the grace time (a browser
// it started may keep it); false, reported, when it failed. The window stays live meanwhile, and
// an end asked for ends the wait.
bool open_download()
{
    const char* address = update_endpoints.setup_url[0] != '\0' ? update_endpoints.setup_url : page_address();
    VX_status_printf("Opening %s", address);
    return open_and_watch(address, OPENER_GRACE_US, update_opener_timing, asked_to_end, VX_failure_printf);
}

}  // namespace

WATCH_TIMING update_opener_timing = [] {
    const MAIN_LOOP_TIMING loop = default_main_loop_timing();
    return WATCH_TIMING{loop.now_us, loop.sleep_ms, loop.pump};
}();

UPDTSTRUCT::UPDTSTRUCT(int threshold) : report_threshold(threshold)
{
    std::snprintf(URL, sizeof URL, "%s", page_address());
}

void UPDTSTRUCT::sink(int, const char* text)
{
    VX_debug_printf("%s\n", text);
}

void UPDTSTRUCT::report(int level, const char* fmt, ...)
{
    char text[REPORT_TEXT_SIZE];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    trim_trailing_space(text);
    sink(level, text);
}

bool UPDTSTRUCT::read_version(const char* page)
{
    const char* heading = std::strstr(page, REVISION_HEADING);
    const char* v = heading != nullptr ? std::strchr(heading, 'V') : nullptr;
    char text[UPDATE_TEXT_SIZE] = {};
    if (v != nullptr) {
        std::snprintf(text, sizeof text, "%s", v + 1);
        text[std::strcspn(text, "\r\n")] = '\0';
    }
    double number = 0;
    if (v == nullptr || !version_number(text, number)) {
        report(UPDATE_UNREACHABLE, "Couldn't retrieve version information from server");
        return false;
    }
    std::memcpy(latest_text, text, sizeof latest_text);
    version_number(PRODUCT_VERSION, current);
    latest = number;
    report(UPDATE_INFORMATION, "Current version: %s", PRODUCT_VERSION);
    report(UPDATE_INFORMATION, "Latest version: %s", latest_text);
    if (latest != current) {
        update_available = latest > current;
        return true;
    }
    int latest_rc = 0;
    int current_rc = 0;
    const bool latest_has = release_candidate(latest_text, latest_rc);
    const bool current_has = release_candidate(PRODUCT_VERSION, current_rc);
    if (latest_has && current_has) {
        VX_debug_printf("Latest: RC%d Current: RC%d\n", latest_rc, current_rc);
        update_available = current_rc < latest_rc;
    } else if (latest_has) {
        VX_debug_printf("Current version has no RC tag, so it must be final -- no update available\n");
        update_available = false;
    } else if (current_has) {
        VX_debug_printf("Current has RC tag, latest does not -- final release available\n");
        update_available = true;
    } else {
        VX_debug_printf("Neither version has RC tag -- no update available\n");
        update_available = false;
    }
    return true;
}

bool UPDTSTRUCT::fetch_latest_version()
{
    HTTP_FETCH_OPTIONS options;
    options.agent = "AutoUpdateAgent";
    options.connect_timeout_ms = update_endpoints.connect_timeout_ms;
    options.total_timeout_ms = update_endpoints.total_timeout_ms;
    options.max_bytes = UPDATE_PAGE_BYTES;
    options.on_read = read_progress;
    options.user = this;
    const HTTP_FETCH_RESULT page = http_fetch(URL, options);
    switch (page.outcome) {
    case HTTP_FETCH_OUTCOME::ok:
        return read_version(page.body.c_str());
    case HTTP_FETCH_OUTCOME::init_failed:
        report(UPDATE_NO_TRANSFER, "InternetOpen() failed, code 0x%X", page.code);
        return false;
    case HTTP_FETCH_OUTCOME::no_connection:
        report(UPDATE_UNREACHABLE, "No active Internet connection available (code 0x%X)", page.code);
        return false;
    case HTTP_FETCH_OUTCOME::read_failed:
        report(UPDATE_UNREACHABLE, "Couldn't read from %s (code 0x%X)", URL, page.code);
        return false;
    case HTTP_FETCH_OUTCOME::open_failed:
        break;
    }
    report(UPDATE_UNREACHABLE, "Couldn't open %s (code 0x%X)", URL, page.code);
    return false;
}

void CHKUPDATE::sink(int level, const char* text)
{
    if (level < report_threshold)
        VX_debug_printf("%s\n", text);
    else
        held_failure = text;
}

bool CHKUPDATE::run_check()
{
    ui::show_wait_cursor(true);
    const bool fetched = fetch_latest_version();
    ui::show_wait_cursor(false);
    if (!fetched) {
        VX_status_printf("Checking for updates . . . Unable to access update server");
        if (!held_failure.empty())
            VX_user_error_printf("%s", held_failure.c_str());
        held_failure.clear();
        return false;
    }
    if (update_available) {
        VX_status_printf("Checking for updates . . . Varnex V%s is available", latest_text);
        return true;
    }
    VX_status_printf("Checking for updates . . . Varnex V%s is up to date", PRODUCT_VERSION);
    return false;
}

bool update_page_configured()
{
    return page_address()[0] != '\0';
}

void check_for_updates(bool manual, bool check_now)
{
    update_checked_this_run = true;
    if (!update_page_configured()) {
        if (manual)
            VX_user_error_printf("No update page is configured: build with the CMake option VARNEX_UPDATE_PAGE_URL, "
                                 "or set the environment variable VARNEX_UPDATE_URL, to the address of the "
                                 "release-notes page");
        return;
    }
    CHKUPDATE check(manual ? UPDATE_UNREACHABLE : UPDATE_NO_TRANSFER + 1);
    if (check_now) {
        VX_status_printf("Checking for updates . . .");
        redraw_now(FULL_FRAME);
        INI_last_update_check = mjd_now(nullptr);
        if (!check.run_check() && !manual)
            return;
    }
    if (update_dialog(check) == 1 && open_download() && !asked_to_end())
        exit_application();
}
