// The update check: reads the version named after the revision-history heading of the maker's
// release-notes page, compares it with the program's own version and offers the download in
// the update dialog. Main thread; the fetch blocks it for at most the total time-out.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

#include "core/processes.h"
#include "core/reporting.h"

// Report levels of the check.
enum UPDATE_REPORT_LEVEL {
    UPDATE_PROGRESS = 1,
    UPDATE_INFORMATION = 2,
    UPDATE_UNREACHABLE = 3,   // the page could not be reached or read
    UPDATE_NO_TRANSFER = 4,   // the transfer could not be set up
};

inline constexpr int UPDATE_TEXT_SIZE = 4096;
inline constexpr int UPDATE_PAGE_BYTES = 4095;   // only this much of the page is read

// The page's and the setup program's addresses (build options; VARNEX_UPDATE_URL in the
// environment replaces the page's) and the fetch's time-outs, which tests shorten.
struct UPDATE_ENDPOINTS {
    const char* page_url;
    const char* setup_url;
    long connect_timeout_ms = 10000;
    long total_timeout_ms = 30000;
};
extern UPDATE_ENDPOINTS update_endpoints;

class UPDTSTRUCT {
public:
    explicit UPDTSTRUCT(int threshold);
    virtual ~UPDTSTRUCT() = default;
    UPDTSTRUCT(const UPDTSTRUCT&) = delete;
    UPDTSTRUCT& operator=(const UPDTSTRUCT&) = delete;

    // Where reports go: the console.
    virtual void sink(int level, const char* text);
    // Formats at most 4095 characters, removes trailing white space and hands the text to sink.
    void report(int level, const char* fmt, ...) VARNEX_PRINTF(3, 4);
    // Fetches the page and fills latest, latest_text and update_available; false when no
    // version could be read.
    bool fetch_latest_version();
    // Reads the version after the revision-history heading of the page's text.
    bool read_version(const char* page);

    char URL[UPDATE_TEXT_SIZE] = {};
    double current = 0;
    double latest = 0;
    char latest_text[UPDATE_TEXT_SIZE] = {};
    bool update_available = false;
    int report_threshold;
};

class CHKUPDATE : public UPDTSTRUCT {
public:
    using UPDTSTRUCT::UPDTSTRUCT;
    // Below the threshold to the console; from it on held for the user.
    void sink(int level, const char* text) override;
    // Fetches with the wait cursor and reports the outcome on the status line, then shows a held
    // failure on the alert line (a status text written after it would clear it at once); true
    // only when a newer version is available.
    bool run_check();

private:
    std::string held_failure;
};

// How long the opener of the download may take to fail before the program ends: longer, and the
// opener is taken to be holding a program that it started.
inline constexpr int64_t OPENER_GRACE_US = 5'000'000;
// The clock, sleep and pump of the wait for that opener (the main loop's); tests install their own.
extern WATCH_TIMING update_opener_timing;

// Whether a release-notes page is configured: the build option, or VARNEX_UPDATE_URL.
bool update_page_configured();

// manual: asked for by the user (failures are shown); check_now: fetch before the dialog
// (an automatic check shows the dialog only when a newer version exists). Without a configured
// page nothing is fetched: a manual check tells the user how to configure one. When the user
// chooses to download, the program ends once the desktop's opener has the address; an opener
// that fails is reported and the program stays.
void check_for_updates(bool manual, bool check_now);

// Control IDs of the update dialog.
inline constexpr int UPDATE_DOWNLOAD = 1;
inline constexpr int UPDATE_RETURN = 2;
inline constexpr int UPDATE_POLICY = 1154;
inline constexpr int UPDATE_RUNNING_VERSION = 1155;
inline constexpr int UPDATE_LATEST_VERSION = 1156;
inline constexpr int UPDATE_CHECK_NOW = 1157;

// Runs the update dialog over the main window for the check record: 1 when the user chose to
// download, 0 otherwise. Stores the chosen policy in INI_check_for_updates.
int update_dialog(CHKUPDATE& check);
