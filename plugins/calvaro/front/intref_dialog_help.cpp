#include "calvaro/front/intref_dialog_help.h"

#include "calvaro/front/dialog_ids.h"
#include "core/dialog_help.h"
#include "core/dialog_items.h"
#include "platform/ui/dialog.h"

#include <iterator>

namespace {

constexpr char OK_TEXT[] =
    "Parameters reach the module only when OK or Apply is pressed.  OK sends them and closes this dialog.";
constexpr char CANCEL_TEXT[] = "Closes this dialog.  Changes that were not applied are discarded.";
constexpr char APPLY_TEXT[] = "Sends the parameters of this dialog to the module and keeps the dialog open.";
constexpr char RESTORE_TEXT[] =
    "Resets every loop parameter of the module and every control of this dialog to its default.  User "
    "calibration values survive unless Shift is held while the button is pressed; factory calibration is never "
    "affected.";
constexpr char WARM_TEXT[] =
    "Sends CH1:RESET and CH2:RESET.  Lock acquisition restarts and steps from higher to lower loop bandwidths "
    "until the user's time constants are reached.  The current parameters stay in effect: press Apply first to "
    "use changed ones.";
constexpr char COLD_TEXT[] =
    "Resets the module and restarts its controller.  No calibration is lost.  The INT REF 2 OCXO and the atomic "
    "standard are power-cycled, and lock acquisition begins after a 3-minute warm-up.";
constexpr char REFERENCE_TEXT[] =
    "The source INT REF 1 is locked to: \"FREE RUN\" when set so, during warm-up, when no source is usable or "
    "while a selected atomic standard is still warming up; \"EXT 10 MHZ\" with a 10 MHz source at the "
    "front-panel REFERENCE jack; \"INT STD\" with the atomic standard; \"EXT 1PPS\" with a 1PPS source at the "
    "rear-panel input.  INT REF 2's source is \"INT REF 1\" unless it is set to free run.";
constexpr char STATUS_TEXT[] =
    "WARMUP while the module has been on for less than 180 s (no lock attempts are made); NO SIGNAL when "
    "External 10 MHz is chosen but no source (or less than +5 dBm) is present; INT STD WARMUP for up to about 10 "
    "minutes; HOLDOVER and RECOVERY when a 1PPS source in use disappears; UNLOCKED returns to LOCKING after "
    "10-15 s with 10 MHz sources; LOCKING grows the loop time constant step by step; LOCKED shows the time "
    "locked.  Initial lock is declared when the phase error stays within +/- 3 ns for 25 % of the loop time "
    "constant.";
constexpr char MODE_TEXT[] =
    "Chooses the source the channel locks to.  Changes take effect when OK or Apply is pressed.";
constexpr char LOOP_TEXT[] =
    "A loop parameter of the channel's phase-locked loop for this source.  Larger time constants filter more of "
    "the source's short-term noise and take longer to lock.  Changes take effect when OK or Apply is pressed.";
constexpr char PHASE_ERROR_TEXT[] =
    "The phase error of the loop, in seconds: about 600 fs resolution with 10 MHz sources, 100 ps with 1PPS "
    "sources, where it shows the 30-second average time error.";
constexpr char PPS_TEXT[] =
    "A parameter of the loop that disciplines INT REF 1 by an external 1PPS source at the rear-panel input.  "
    "Changes take effect when OK or Apply is pressed.";
constexpr char HEALTH_TEXT[] =
    "Flags of the 1PPS servo loop, in hexadecimal: 0004 phase offset above 250 ns; 0008 1PPS present for less "
    "than 300 s after warm-up; 0010 signal lost (holdover) for more than 60 s; 0020 frequency error estimate "
    "above 6E-10; 0100 short-term drift above 100 ns; 0200 phase lock reset less than 2 minutes ago.  0 means a "
    "stable lock.";
constexpr char ALERTS_TEXT[] =
    "\"No alerts\" shows none.  \"All unlock conditions\" (the default) warns whenever the status leaves LOCKED.  "
    "\"State changes only\" suppresses warnings during UNLOCKED, HOLDOVER and RECOVERY conditions that may "
    "resolve themselves.";
constexpr char OUTPUTS_TEXT[] =
    "Unchecked, the 100 MHz outputs at the INT REF 1 and INT REF 2 jacks are disabled; the oscillators keep "
    "running.";
constexpr char POWER_TEXT[] =
    "Unchecked, the atomic standard is powered off and reports \"Unpowered\" or \"No internal standard\"; Auto "
    "mode then falls back to 1PPS or free run.";
constexpr char TERMINAL_TEXT[] =
    "Replaces the help area with a terminal that shows everything the module sends.  Type a command in the "
    "outgoing field and press Send; Help lists the module's commands; Clear empties the window.";
constexpr char CALIBRATION_TEXT[] =
    "Opens the calibration options: stored and live tuning voltages of both OCXOs and of the atomic standard, "
    "user and factory calibrations, and the automatic user calibration.";

const HELP_TOPIC CONFIG_TOPICS[] = {
    {id_ok, id_ok, "Accept changes", OK_TEXT},
    {id_cancel, id_cancel, "Discard changes", CANCEL_TEXT},
    {IDC_RESTORE_DEFAULTS, IDC_RESTORE_DEFAULTS, "Restore loop parameter defaults", RESTORE_TEXT},
    {IDC_IR1_REFERENCE, IDC_IR1_REFERENCE, "INT REF 1 reference source", REFERENCE_TEXT},
    {IDC_IR1_STATUS, IDC_IR1_STATUS, "INT REF 1 lock status", STATUS_TEXT},
    {IDC_IR1_MODE, IDC_IR1_MODE, "INT REF 1 lock mode", MODE_TEXT},
    {IDC_EXT10_TIME, IDC_EXT10_TIME, "INT REF 1 loop time constant (External 10 MHz)", LOOP_TEXT},
    {IDC_EXT10_DAMPING, IDC_EXT10_DAMPING, "INT REF 1 loop damping factor (External 10 MHz)", LOOP_TEXT},
    {1209, 1209, "INT REF 1 DAC output filter (External 10 MHz)", LOOP_TEXT},
    {IDC_EXT10_STATUS, IDC_EXT10_STATUS, "External 10 MHz reference source status", STATUS_TEXT},
    {IDC_CSAC_TIME, IDC_CSAC_TIME, "INT REF 1 loop time constant (Internal atomic standard)", LOOP_TEXT},
    {IDC_CSAC_DAMPING, IDC_CSAC_DAMPING, "INT REF 1 loop damping factor (Internal atomic standard)", LOOP_TEXT},
    {1213, 1213, "INT REF 1 DAC output filter (Internal atomic standard)", LOOP_TEXT},
    {IDC_CSAC_POWER, IDC_CSAC_POWER, "Internal standard power", POWER_TEXT},
    {1215, 1215, "Disciplining by external 1PPS source", PPS_TEXT},
    {IDC_CSAC_STATUS, IDC_CSAC_STATUS, "Internal atomic frequency standard status", STATUS_TEXT},
    {IDC_PPS_P, IDC_PPS_P, "External 1PPS proportional control", PPS_TEXT},
    {IDC_PPS_I, IDC_PPS_I, "External 1PPS integral control", PPS_TEXT},
    {IDC_PPS_DAMPING, IDC_PPS_DAMPING, "External 1PPS damping factor", PPS_TEXT},
    {IDC_PPS_DAC_GAIN, IDC_PPS_DAC_GAIN, "External 1PPS DAC gain", PPS_TEXT},
    {IDC_PPS_STATUS, IDC_PPS_STATUS, "External 1PPS signal input status", STATUS_TEXT},
    {IDC_IR2_REFERENCE, IDC_IR2_REFERENCE, "INT REF 2 reference source", REFERENCE_TEXT},
    {IDC_IR2_STATUS, IDC_IR2_STATUS, "INT REF 2 lock status", STATUS_TEXT},
    {IDC_IR2_MODE, IDC_IR2_MODE, "INT REF 2 lock mode", MODE_TEXT},
    {IDC_IR1_TIME, IDC_IR1_TIME, "INT REF 2 loop time constant when locked to INT REF 1", LOOP_TEXT},
    {IDC_IR1_DAMPING, IDC_IR1_DAMPING, "INT REF 2 loop damping factor when locked to INT REF 1", LOOP_TEXT},
    {1227, 1227, "INT REF 2 DAC output filter when locked to INT REF 1", LOOP_TEXT},
    {IDC_APPLY, IDC_APPLY, "Apply changes", APPLY_TEXT},
    {IDC_PPS_FREQ_ERR, IDC_PPS_FREQ_ERR, "External 1PPS frequency error estimate", PPS_TEXT},
    {IDC_PPS_HEALTH, IDC_PPS_HEALTH, "External 1PPS servo loop status", HEALTH_TEXT},
    {IDC_WARM_START, IDC_WARM_START, "Initiate warm start", WARM_TEXT},
    {IDC_COLD_START, IDC_COLD_START, "Initiate cold start", COLD_TEXT},
    {IDC_TERMINAL_MODE, IDC_TERMINAL_MODE, "SCPI terminal", TERMINAL_TEXT},
    {IDC_TERMINAL_IN, IDC_TERMINAL_IN, "Incoming text", TERMINAL_TEXT},
    {IDC_TERMINAL_OUT, IDC_TERMINAL_OUT, "Outgoing text", TERMINAL_TEXT},
    {IDC_TERMINAL_SEND, IDC_TERMINAL_SEND, "Send to module", TERMINAL_TEXT},
    {IDC_TERMINAL_HELP, IDC_TERMINAL_HELP, "SCPI Help", TERMINAL_TEXT},
    {IDC_IR1_ERROR, IDC_IR1_ERROR, "INT REF 1 phase error", PHASE_ERROR_TEXT},
    {IDC_IR2_ERROR, IDC_IR2_ERROR, "INT REF 2 phase error", PHASE_ERROR_TEXT},
    {IDC_LOCK_ALERTS, IDC_LOCK_ALERTS, "Lock error alerts", ALERTS_TEXT},
    {IDC_TERMINAL_CLEAR, IDC_TERMINAL_CLEAR, "Clear terminal window", TERMINAL_TEXT},
    {IDC_ENABLE_OUTPUTS, IDC_ENABLE_OUTPUTS, "Enable/disable 100 MHz outputs", OUTPUTS_TEXT},
    {IDC_CALIBRATION, IDC_CALIBRATION, "Calibration options", CALIBRATION_TEXT},
};

constexpr char DAC_TEXT[] =
    "Shows the live tuning voltage while the channel is locked and the calibrated value in free run.  It is "
    "editable only in FREE RUN mode: the typed value then takes effect and can be stored as the user "
    "calibration.  The tuning sensitivity is approximately %+.1lf Hz/volt.";
constexpr char STD_DAC_TEXT[] =
    "Shows the atomic standard's tuning voltage, normally set by \"Auto user cal\".  The tuning sensitivity is "
    "%.1lf Hz/volt.";
constexpr char CAL_VALUE_TEXT[] = "The stored voltage used in free run.";
constexpr char HISTORY_TEXT[] = "Where the calibration in use comes from, when it was made and at what temperature.";
constexpr char STORE_TEXT[] = "Stores the voltage of the \"DAC voltage\" field as the user calibration.";
constexpr char RECALL_USER_TEXT[] = "Makes the stored user calibration the one in use.";
constexpr char RECALL_FACT_TEXT[] = "Restores the production calibration.";
constexpr char AUTO_CAL_TEXT[] =
    "Calibrates the atomic standard against the external reference that INT REF 1 is locked to (external 10 MHz "
    "or 1PPS).  The procedure takes about 5 minutes.";

struct CAL_TOPIC {
    int id;
    const char* title;
    const char* text;
    int sensitivity;   // the group whose sensitivity the text quotes, -1 none
};

const CAL_TOPIC CAL_TOPICS[] = {
    {id_ok, "Accept changes", OK_TEXT, -1},
    {IDC_CAL_IR1 + CAL_DAC, "INT REF 1 real-time tuning voltage", DAC_TEXT, 0},
    {IDC_CAL_IR1 + CAL_VALUE, "INT REF 1 calibrated tuning voltage", CAL_VALUE_TEXT, -1},
    {IDC_CAL_IR1 + CAL_HISTORY, "INT REF 1 calibration history", HISTORY_TEXT, -1},
    {IDC_CAL_IR1 + CAL_STORE, "Store INT REF 1 user calibration", STORE_TEXT, -1},
    {IDC_CAL_IR1 + CAL_RECALL_USER, "Recall INT REF 1 user calibration", RECALL_USER_TEXT, -1},
    {IDC_CAL_IR1 + CAL_RECALL_FACT, "Recall INT REF 1 factory calibration", RECALL_FACT_TEXT, -1},
    {IDC_CAL_IR2 + CAL_DAC, "INT REF 2 real-time tuning voltage", DAC_TEXT, 1},
    {IDC_CAL_IR2 + CAL_VALUE, "INT REF 2 calibrated tuning voltage", CAL_VALUE_TEXT, -1},
    {IDC_CAL_IR2 + CAL_HISTORY, "INT REF 2 calibration history", HISTORY_TEXT, -1},
    {IDC_CAL_IR2 + CAL_STORE, "Store INT REF 2 user calibration", STORE_TEXT, -1},
    {IDC_CAL_IR2 + CAL_RECALL_USER, "Recall INT REF 2 user calibration", RECALL_USER_TEXT, -1},
    {IDC_CAL_IR2 + CAL_RECALL_FACT, "Recall INT REF 2 factory calibration", RECALL_FACT_TEXT, -1},
    {IDC_CAL_STD + CAL_DAC, "Internal standard tuning voltage", STD_DAC_TEXT, 2},
    {IDC_CAL_STD + CAL_VALUE, "Internal standard calibration voltage", CAL_VALUE_TEXT, -1},
    {IDC_CAL_STD + CAL_HISTORY, "Internal standard calibration history", HISTORY_TEXT, -1},
    {IDC_CAL_STD + CAL_STORE, "Store user calibration", STORE_TEXT, -1},
    {IDC_CAL_STD + CAL_RECALL_USER, "Recall user calibration", RECALL_USER_TEXT, -1},
    {IDC_CAL_STD + CAL_RECALL_FACT, "Recall factory calibration", RECALL_FACT_TEXT, -1},
    {IDC_AUTO_CAL, "Automatic user calibration", AUTO_CAL_TEXT, -1},
};

}  // namespace

void intref_config_help(void*, UiDialog* d, int id)
{
    for (const HELP_TOPIC& topic : CONFIG_TOPICS)
        if (id >= topic.first_id && id <= topic.last_id) {
            dialog_set_text(d, IDC_HELP_TITLE, topic.title);
            dialog_set_text(d, IDC_HELP_TEXT, topic.text);
            return;
        }
}

void intref_calibration_help(UiDialog* d, int id, const double (&hz_per_volt)[3])
{
    for (const CAL_TOPIC& topic : CAL_TOPICS)
        if (topic.id == id) {
            dialog_set_text(d, IDC_HELP_TITLE, topic.title);
            if (topic.sensitivity >= 0)
                dlg_item_printf(d, IDC_HELP_TEXT, topic.text, hz_per_volt[topic.sensitivity]);
            else
                dialog_set_text(d, IDC_HELP_TEXT, topic.text);
            return;
        }
}
