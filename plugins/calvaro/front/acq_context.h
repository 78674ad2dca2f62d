// One acquisition request of the Calvaro plug-in: its option store and the typed record bound to
// it, the list of attached instruments, and the checks that turn the user's set-up into the
// option values a run is measured with.
#pragma once

#include "calvaro/device/device_scan.h"
#include "calvaro/host/acq_settings.h"
#include "common/device_list.h"
#include "common/request_options.h"
#include "platform/sys/instance_lock.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class INTREF_MODULE;
struct UiWindow;
struct VXL_ACQ;

// Setup sizes and questions: records above this many points are refused, above the warning size
// the user is asked once per size.
inline constexpr double MAX_RECORD_POINTS = 2e9;
inline constexpr double WARN_RECORD_POINTS = 2e7;

// The instrument's report of an acquisition error, kept for the box shown when the run ends.
struct OVERRUN_RECORD {
    bool happened = false;
    int packet_index = 0;
    int packet_count = 0;
    uint8_t packet_start[16] = {};
    char status_text[512] = {};
};

class ACQ_CONTEXT {
public:
    explicit ACQ_CONTEXT(uint32_t request_flags);
    ~ACQ_CONTEXT();
    ACQ_CONTEXT(const ACQ_CONTEXT&) = delete;
    ACQ_CONTEXT& operator=(const ACQ_CONTEXT&) = delete;

    // A new record registered into the option store; false when it could not be made.
    bool create_settings();
    // Deletes the record: its entries leave the store.
    void free_settings();

    // Scans for instruments and merges them into the device list. Callers raise
    // live_thread_active first; it is lowered here.
    void enumerate_devices();
    // Runs an enumeration on the calling thread unless one is running, else waits for it.
    void enumerate_or_wait();
    // "Device ID", "Options" and "Instrument" from a device-list text; a text without " (" does
    // nothing.
    void select_device(const char* entry_text);
    // A copy of the device list and its changed flag, taken under the list's lock.
    std::vector<DEVICE_LIST_ENTRY> device_list_copy(bool* changed = nullptr);
    // The listed units' in-use marks taken from their claims, only while no enumeration runs
    // (refresh_listed_marks); true when the bus should be scanned.
    bool refresh_in_use_marks();

    // The refusal of a set-up: a failure line "Error: %s" for a request without dialog, else a
    // message box "Error" over the acquisition dialog. At most 255 characters.
    void report_error(uint32_t report_flags, const char* fmt, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 3, 4)))
#endif
        ;

    bool cross_adev_enabled() const;
    bool check_three_cornered_hat();
    // Checks the set-up and writes the values the run is measured with; false after a refusal
    // was reported. Without a "Device ID" it takes the first listed unit that it can claim by name
    // (take_free_unit); when every unit present is held it says "77300A <serial> is already in
    // use" for each, and "No available instrument detected" only when none is present.
    bool validate_setup(bool interactive);

    // Errors become failure lines for a request without a dialog (flag 0x1), else boxes.
    REQUEST_OPTIONS option_store;
    std::unique_ptr<ACQ_SETTINGS> settings;
    VXL_ACQ* request = nullptr;
    uint32_t flags;
    OVERRUN_RECORD overrun;
    bool calibration_interrupted = false;
    bool yes_default;
    UiWindow* acq_dialog = nullptr;
    bool device_combo_ready = false;
    std::atomic<int> live_thread_active{0};
    // The internal reference module as this request reaches it.
    std::unique_ptr<INTREF_MODULE> intref;
    // The claim by name of the unit that validate_setup took for a start that named none; the
    // run's connection takes it over, so no other program takes the unit in between.
    std::unique_ptr<INSTANCE_LOCK> unit_claim;

private:
    void select_matching_devices();
    bool record_size_accepted();

    std::mutex device_lock;
    DEVICE_LIST_ENTRY device_list[DEVICE_LIST_SIZE];
    bool device_list_changed = true;
    char selected_device[260] = {};
};
