// What the internal reference module's configuration and calibration dialogs share: the open
// dialogs (their link, windows and what they last showed) and the steps both dialogs take.
#pragma once

#include "calvaro/front/intref_dialogs.h"
#include "core/dialog_help.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

inline constexpr int INTREF_HELP_TICK_MS = 100;

// One open configuration dialog and what it last showed.
struct INTREF_DIALOG_STATE {
    INTREF_DIALOG_STATE(ACQ_CONTEXT& c, INTREF_DIALOG_LINK& l) : context(c), link(l) {}
    // Whether a timer tick or a modal step of these dialogs is under way. The acquisition dialog
    // stays busy while they are open (its own ticks and commands must wait), so they count only
    // what was raised after they opened.
    bool busy() const { return dialog_busy_count > busy_base; }
    const int busy_base = dialog_busy_count;
    ACQ_CONTEXT& context;
    INTREF_DIALOG_LINK& link;
    UiDialog* config = nullptr;
    UiDialog* calibration = nullptr;
    bool communication_lost = false;
    bool poll_ch2 = false;
    double hold_off_s = 0;
    std::vector<std::string> shown_ch1, shown_ch2;
    unsigned shown_terminal = ~0u;
    std::array<std::string, 3> shown_dac;
};


// An INFO field as an integer (fallback when missing or not a number) or as a finite voltage.
int intref_field_int(const std::vector<std::string>& fields, size_t i, int fallback);
// INT REF 1's lock-mode code as the "Mode" list's index (0 "Free run").
int intref_ch1_mode_index(int code);
std::optional<double> intref_field_volts(const std::vector<std::string>& fields, size_t i);

// Sends the command and shows it in the terminal log.
void intref_send_logged(INTREF_DIALOG_STATE& s, const std::string& command);
// After a calibration command: completion, and a fresh report of the current calibration.
void intref_finish_cal_command(INTREF_DIALOG_STATE& s);
// Sends CH1:SET and CH2:SET of the current options, each awaiting its "OK".
void intref_send_loop_settings(INTREF_DIALOG_STATE& s);
// The display part of a timer tick: what the module reported since the last one.
void intref_refresh_dialogs(INTREF_DIALOG_STATE& s);
// The calibration dialog's fields from a snapshot.
void intref_refresh_calibration(INTREF_DIALOG_STATE& s, const INTREF_SHARED_STATUS::SNAPSHOT& snap);
// The own link, or the running acquisition's, can still be used and communication holds.
bool intref_link_still_there(INTREF_DIALOG_STATE& s);

// The calibration options dialog (from the configuration dialog).
void run_intref_calibration_dialog(INTREF_DIALOG_STATE& s);
