// One acquisition request of the Nordane plug-in: its option store and the typed record bound to
// it, the list of attached units, and the checks that turn the user's set-up into the option
// values a run is measured with.
#pragma once

#include "common/device_list.h"
#include "common/request_options.h"
#include "nordane/host/input_limits.h"
#include "nordane/host/nordane_settings.h"
#include "platform/sys/instance_lock.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct UiWindow;

inline constexpr const char* NORDANE_MODEL = "Nordane 6640A";

// Setup sizes: records above this many points are refused, above the warning size the user is
// asked once per size; a request without a dialog, which nobody may be there to answer, is told
// so in a failure line or a warning line instead.
inline constexpr double MAX_RECORD_POINTS = 2e8;
inline constexpr double WARN_RECORD_POINTS = 2e6;

// The attached units: their list texts, "Nordane 6640A (serial options)", or "Nordane 6640A
// (serial)" for a unit without option codes, and whether a run of this or another program holds
// each; at most 16.
std::vector<DEVICE_LIST_ENTRY> scan_nordane_units(const char* guid, const char* model);


class ACQ_CONTEXT {
public:
    explicit ACQ_CONTEXT(uint32_t request_flags);
    ~ACQ_CONTEXT();
    ACQ_CONTEXT(const ACQ_CONTEXT&) = delete;
    ACQ_CONTEXT& operator=(const ACQ_CONTEXT&) = delete;

    bool create_settings();
    void free_settings();

    // Starts an enumeration on its own thread unless one runs; then one more pass is queued, so
    // an arrival during an enumeration is not missed.
    void start_device_enum();
    // Rebuilds the device list from the units present now.
    void enumerate_devices(const char* guid, const char* model);
    // Waits for a running enumeration, or runs one on the calling thread.
    void enumerate_or_wait();
    // Waits until no enumeration runs.
    void wait_for_enumeration();
    // "Instrument", "Device ID" and "Options" from a list text; the ADC clock of a JL1 or W76 unit.
    void select_device(const char* text);
    // The list text select_device last applied; forgotten, the next one is applied again.
    const char* selected_device_text() const { return selected_device; }
    void forget_selected_device() { selected_device[0] = '\0'; }
    // The list's texts as shown (see device_list_text), slot by slot, and its changed flag
    // (cleared by taking it).
    std::vector<std::string> device_list_copy(bool* changed = nullptr);
    // The listed units' in-use marks taken from their claims, only while no enumeration runs
    // (refresh_listed_marks); true when the bus should be scanned.
    bool refresh_in_use_marks();
    bool enumeration_running();

    // "Error: %s" as a failure line for a request without dialog (flag 0x1), else a box "Error".
    void report_error(uint32_t report_flags, const char* fmt, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 3, 4)))
#endif
        ;
    // Checks the set-up and writes the values the run is measured with; false after a refusal.
    // Without a "Device ID" it takes the first listed unit that it can claim by name
    // (take_free_unit); when every unit present is held it says "Nordane <serial> is already in
    // use" for each, and "No available instrument detected" only when none is present.
    bool validate_setup();
    // After the option file is saved: the input limits by the debug flag (0x80000000), the
    // frequency spectrum only in debug mode, cross statistics only in development mode
    // (0x20000000).
    void apply_request_flags();
    // What the host is asked for: at least one channel, and the cross-run flags 0x3000 when
    // cross statistics are on.
    int run_channel_count() const;
    uint32_t run_flags() const;

    void* request = nullptr;
    // Errors become failure lines for a request without a dialog (flag 0x1), else boxes.
    REQUEST_OPTIONS option_store;
    std::unique_ptr<NORDANE_SETTINGS> settings;
    UiWindow* dialog = nullptr;
    INPUT_LIMITS limits;
    uint32_t flags;
    bool yes_default;
    // The claim by name of the unit that validate_setup took for a start that named none; the
    // run's connection takes it over, so no other program takes the unit in between.
    std::unique_ptr<INSTANCE_LOCK> unit_claim;

private:
    // One refusal in its two wordings: the line of a request without dialog, the box's text.
    bool refuse(const char* line, const char* box);
    bool check_ranges();
    bool record_size_accepted(int expressions);
    void enumeration_passes();

    std::mutex device_lock;   // the list, its changed flag and the enumeration state
    std::condition_variable enumeration_done;
    DEVICE_LIST_ENTRY device_list[DEVICE_LIST_SIZE];
    bool list_changed = true;
    int live_thread_active = 0;
    bool pass_queued = false;
    std::thread enum_thread;
    char selected_device[260] = {};
};
