// The internal reference module as one acquisition request reaches it: the link it uses (its own
// instrument connection, or a running acquisition's borrowed one), intref_lock around every
// exchange, the read-until request the acquisition thread serves, the received lines and what
// they carry. Plain functions for the configuration dialogs; no dialog code lives here.
//
// Threads: the UI thread (dialogs, own link) and a run's acquisition thread (borrowed link).
// intref_lock is recursive: a dispatched line sends its stop command under it. The status the
// lines carry (INFO fields, calibration reports, firmware and option texts, the terminal log) is
// under one mutex; the acquisition thread never touches a control and never waits for the UI: it
// calls the refresh hook, coalesced until the UI takes the status.
#pragma once

#include "calvaro/intref/intref_port.h"
#include "calvaro/intref/intref_protocol.h"
#include "calvaro/intref/intref_request.h"
#include "calvaro/intref/intref_status.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class ACQ_SETTINGS;
class QRUSB2_IO_CONTEXT;

// Open configuration dialogs in the process (UI thread; the dialog counts itself in and out).
extern int intref_dialog_open_count;
// Set while the module programmer runs: the link prints no "Sent" lines.
extern std::atomic<bool> intref_quiet;

// The auxiliary logs a run keeps, as bits.
enum INTREF_AUX : unsigned {
    AUX_IR1 = 1, AUX_IR2 = 2, AUX_IRVR = 4, AUX_KTQ_PCB = 8, AUX_KTQ_RB = 16, AUX_KTQ_VCSEL = 32,
    AUX_POCXO = 64, AUX_FPGA = 128,
    AUX_IR_ANY = AUX_IR1 | AUX_IR2 | AUX_IRVR, AUX_KTQ_ANY = AUX_KTQ_PCB | AUX_KTQ_RB | AUX_KTQ_VCSEL
};

// A copy of what the module reported, taken under the status mutex.
struct INTREF_STATUS {
    std::vector<std::string> ch1, ch2;                // INFO fields as last received
    std::array<INTREF_CAL_GROUP, 3> cal[3]{};         // current, user, factory reports
    std::array<bool, 3> cal_complete{};
    std::string firmware, options;                    // options "STD" for the atomic standard
    bool atomic = false;
    std::string terminal;
    int terminal_lines = 0;
};

class INTREF_MODULE {
public:
    // `settings` is the request's options record; `link_running` tells whether the run that lent
    // its link still owns it (asked while a borrowed-link request waits).
    INTREF_MODULE(const std::unique_ptr<ACQ_SETTINGS>& settings, std::function<bool()> link_running);
    ~INTREF_MODULE();
    INTREF_MODULE(const INTREF_MODULE&) = delete;
    INTREF_MODULE& operator=(const INTREF_MODULE&) = delete;

    // Own link: connects to the instrument and picks the option port from the setting (the port
    // opens with set_baud). False when the unit cannot be reached or has no option board.
    bool connect(const char* device_name, const char* port_setting);
    // Own link through a connection the caller made (the firmware update, tests).
    bool adopt(std::unique_ptr<QRUSB2_IO_CONTEXT> link, const char* port_setting);
    void disconnect();
    bool set_baud(int baud);
    bool has_own_link();
    bool has_link();

    // Borrowed link: the run's connection, set by the acquisition thread.
    void lend(QRUSB2_IO_CONTEXT* link);
    INTREF_PORT* run_port() { return run_port_.get(); }

    // Sends bytes to the module on the own link, else the borrowed one; 0 without a link. Long
    // texts go in pieces.
    int write_bytes(const void* bytes, size_t length);
    int printf(const char* fmt, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;

    // Send a command (may be empty), then flush or read one line: on the own link directly, on a
    // borrowed link through the request that the acquisition thread serves (waiting at most
    // 50 x 100 ms). The request is posted before the command goes out, so a reply the thread
    // receives at once still reaches it.
    int command_until(std::string_view command, const char* match, bool stop_when_silent, int timeout_ms,
                      int max_lines);
    int flush_until(const char* match, bool stop_when_silent, int timeout_ms, int max_lines)
    {
        return command_until({}, match, stop_when_silent, timeout_ms, max_lines);
    }
    std::string query(std::string_view command, int timeout_ms, int dropout_ms);
    // The dialog's identification: up to 10 tries of "*IDN?"; false when no reply named the module.
    bool identify();

    // The acquisition thread, per status packet of the stream.
    void receive(bool extended);
    // The configuration dialog's poll of its own link (every 50 ms); false when the link failed.
    bool dialog_poll();
    // The periodic INFO poll: ":ch1:info once" / ":ch2:info once" in turn (dialog) or
    // "ch1:info once" / "ch2:info once|ext" (run). Skipped while the hold-off lasts or a request
    // is active.
    void info_poll(bool run, bool extended);
    void add_holdoff(double seconds);

    // One received line, sorted and acted on.
    void dispatch(const std::string& line, bool run, bool extended);
    // CH1:SET and CH2:SET from the settings.
    void set_channels();

    // Status for the dialogs.
    INTREF_STATUS status();
    void info_clear();
    void terminal_append(const std::string& text);
    void terminal_clear();
    void mute_terminal(int ms);
    // Called (under intref_lock, on the thread that receives) with each status, calibration or
    // shown text line, as it is dispatched; an empty function removes it.
    void set_line_tap(std::function<void(const std::string&)> tap);
    // Called (on any thread) when the status changed and the UI has not yet taken it.
    void set_refresh_hook(std::function<void()> hook);
    // The UI took the status: the next change calls the hook again.
    void refresh_taken() { refresh_pending_ = false; }

    // Called (on the waiting thread) with the text of a wait on the borrowed link that gave up;
    // without one the text goes to the failure line.
    void set_lost_notice(std::function<void(const char*)> notice) { lost_notice_ = std::move(notice); }
    bool communication_lost() const { return comm_lost_; }
    void clear_communication_lost() { comm_lost_ = false; }

    // Settings the acquisition thread reads after set-up ("Lock alerts" and the auxiliary logs),
    // copied at set-up and whenever the dialogs change them.
    void copy_run_settings();
    std::atomic<int> lock_alerts{1};
    std::atomic<unsigned> aux_logs{0};   // INTREF_AUX bits

    // The own link's connection and port (null without one); use under intref_lock.
    QRUSB2_IO_CONTEXT* own_link() { return own_link_.get(); }
    INTREF_PORT* own_port() { return own_port_.get(); }

    // The run's identification of the module: clears the firmware, options and atomic flag
    // (null), or stores them from the reply ("STD" for the atomic standard, none for "None").
    // True when the reply named the atomic standard.
    bool store_identity(const INTREF_IDENTITY* id);

    std::recursive_mutex intref_lock;
    INTREF_READ_UNTIL request;

private:
    INTREF_PORT* port();
    void changed();
    void warn(int channel, const std::vector<std::string>& fields);
    int wait_request(bool flush, uint32_t started);

    const std::unique_ptr<ACQ_SETTINGS>& settings_;
    std::function<bool()> link_running_;
    std::unique_ptr<QRUSB2_IO_CONTEXT> own_link_;
    std::unique_ptr<INTREF_PORT> own_port_;
    QRUSB2_IO_CONTEXT* borrowed_ = nullptr;
    std::unique_ptr<INTREF_PORT> run_port_;

    INTREF_LINE_ASSEMBLER run_lines_{INTREF_LINE_ASSEMBLER::MODE::drop_overflow};
    INTREF_LINE_ASSEMBLER dialog_lines_{INTREF_LINE_ASSEMBLER::MODE::split_long};
    bool receive_ready_ = false;
    uint8_t read_position_ = 0, start_base_ = 0, stop_base_ = 0;
    uint8_t info_count_ = 0;

    std::mutex status_lock_;
    INTREF_STATUS status_;
    INTREF_TERMINAL_LOG log_;
    double holdoff_ = 0;
    uint32_t mute_until_ = 0;
    std::function<void()> refresh_hook_;
    std::function<void(const std::string&)> line_tap_;
    std::function<void(const char*)> lost_notice_;
    std::atomic<bool> refresh_pending_{false};
    std::atomic<bool> comm_lost_{false};
};
