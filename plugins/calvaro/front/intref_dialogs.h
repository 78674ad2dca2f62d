// The internal reference module's dialogs: the configuration dialog (lock modes, loop
// parameters, status, alerts, warm and cold start, restore defaults and the SCPI terminal), the
// calibration options and the automatic user calibration of the atomic standard. They run on
// the UI thread over a link that is the dialog's own or borrowed from a running acquisition;
// what the module reports reaches them through INTREF_SHARED_STATUS, which the thread that
// receives the lines fills and the dialogs read on their timer.
#pragma once

#include "calvaro/intref/intref_status.h"

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class ACQ_CONTEXT;
struct UiDialog;
struct UiWindow;

// The module's reports as the dialogs show them, shared under one mutex.
class INTREF_SHARED_STATUS {
public:
    // A received line: INFO and CAL:INFO:CUR lines update the fields, every line that is not a
    // checksummed value line goes to the terminal log.
    void take_line(const std::string& line);
    void terminal_append(const std::string& text);
    void terminal_clear();
    // Empties the INFO fields, so the next lines refresh every control.
    void info_clear();

    struct SNAPSHOT {
        std::vector<std::string> ch1, ch2;
        std::array<INTREF_CAL_GROUP, 3> cal{};
        bool cal_read = false;
        std::string terminal;
        unsigned terminal_changes = 0;
    };
    SNAPSHOT snapshot();

private:
    std::mutex lock_;
    std::vector<std::string> ch1_, ch2_;
    std::array<INTREF_CAL_GROUP, 3> cal_{};
    bool cal_read_ = false;
    INTREF_TERMINAL_LOG log_;
    unsigned terminal_changes_ = 0;
};

// What the dialogs need of the module's link.
class INTREF_DIALOG_LINK {
public:
    virtual ~INTREF_DIALOG_LINK() = default;
    // Sets the UART rate (under intref_lock); false when the link refused.
    virtual bool set_baud(int baud) = 0;
    // Identifies the module; false when it did not answer as one.
    virtual bool identify() = 0;
    virtual std::string firmware_version() = 0;
    virtual std::string option_text() = 0;
    virtual bool has_atomic_standard() = 0;
    // Sends one command line (under intref_lock).
    virtual void send(const std::string& line) = 0;
    // Sends a command (may be empty), then reads lines until one holds the match (empty: none),
    // the time-out, or the line count; the reply cannot slip past the reading.
    virtual void command_until(const std::string& command, const std::string& match, bool stop_when_silent,
                               int timeout_ms, int max_lines) = 0;
    // Own link: reads and dispatches what the module sent; false when communication was lost.
    virtual bool poll() = 0;
    // The own link, or the running acquisition's, can still be used.
    virtual bool usable() = 0;
    // The link belongs to a running acquisition, whose thread reads and polls the module.
    virtual bool borrowed() = 0;
    // Waits the given time on the link's clock.
    virtual void pause_ms(int ms) = 0;
    // Where the link's received lines go.
    virtual INTREF_SHARED_STATUS& status() = 0;
    // A wait on the link that gives up is reported in a box over this window (null: on the
    // failure line).
    virtual void report_losses_over(UiWindow*) {}
};

// Connects to the module of the instrument named by its serial over the port setting; null when
// no connection could be made. The module's own link (intref_connect_dialog_link) unless a test
// puts another in its place.
using INTREF_DIALOG_CONNECT = std::unique_ptr<INTREF_DIALOG_LINK> (*)(ACQ_CONTEXT& context,
                                                                     const std::string& device_id,
                                                                     const std::string& port);
extern INTREF_DIALOG_CONNECT intref_dialog_connect;

// Plug-in-wide, main thread: the number of open configuration dialogs.
extern int intref_dialog_open_count;

// "Internal reference..." of the acquisition dialog: connects, sets 115200 baud, identifies and
// runs the configuration dialog, then sends "syst:tty 1" and drops the link. Failures are
// reported in message boxes over the acquisition dialog.
void open_intref_dialogs(ACQ_CONTEXT& context, UiDialog* acquisition_dialog);

// The configuration dialog over a link: 1 OK, 0 cancelled or closed.
int run_intref_config_dialog(ACQ_CONTEXT& context, INTREF_DIALOG_LINK& link, UiWindow* owner);

// The CH1:SET and CH2:SET commands of the context's current options.
std::vector<std::string> intref_set_commands(const ACQ_CONTEXT& context);
