#include "calvaro/front/intref_dialog_state.h"

#include "calvaro/front/acq_context.h"
#include "calvaro/front/acq_dialog.h"
#include "calvaro/front/dialog_ids.h"
#include "calvaro/front/dialog_layouts.h"
#include "calvaro/host/host_binding.h"
#include "calvaro/intref/intref_calibration.h"
#include "calvaro/front/intref_dialog_help.h"
#include "common/option_snapshot.h"
#include "core/dialog_help.h"
#include "core/hover_help.h"
#include "core/message_boxes.h"
#include "core/text_helpers.h"
#include "core/time_text.h"
#include "platform/sys/clocks.h"
#include "platform/ui/dialog.h"
#include "platform/ui/top_window.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int CAL_TIMER = 6;
constexpr int AUTOCAL_TIMER = 8;
constexpr int AUTOCAL_TICK_MS = 1000;
constexpr int CAL_TEXT_SIZE = 128;

// The channel word and the status texts of each calibration group.
struct CAL_GROUP_NAMES {
    int base;
    const char* channel;
    const char* saved;
    const char* user_recalled;
    const char* factory_recalled;
};
constexpr CAL_GROUP_NAMES CAL_GROUPS[3] = {
    {IDC_CAL_IR1, "CH1", "INT REF 1 OCXO user calibration saved", "INT REF 1 OCXO user calibration recalled",
     "INT REF 1 OCXO factory calibration recalled"},
    {IDC_CAL_IR2, "CH2", "INT REF 2 OCXO user calibration saved", "INT REF 2 OCXO user calibration recalled",
     "INT REF 2 OCXO factory calibration recalled"},
    {IDC_CAL_STD, "STD", "Internal atomic standard user calibration saved",
     "Internal atomic standard user calibration recalled", "Internal atomic standard factory calibration recalled"},
};

// "Store user cal": the typed voltage, clamped to 0-5 V, becomes the channel's user calibration.
void store_calibration(INTREF_DIALOG_STATE& s, int group)
{
    UiDialog* d = s.calibration;
    const CAL_GROUP_NAMES& names = CAL_GROUPS[group];
    char text[CAL_TEXT_SIZE];
    dialog_text(d, names.base + CAL_DAC, text, sizeof text);
    trim_trailing_space(text);
    std::string value = strip_leading_white_space(text);
    char* end = nullptr;
    double volts = std::strtod(value.c_str(), &end);
    if (value.empty() || end == value.c_str() || !std::isfinite(volts))
        volts = -1;
    if (volts > 5) {
        value = "5.0";
        dialog_set_text(d, names.base + CAL_DAC, value.c_str());
        owned_message_box_printf(dialog_window(d), "Notice", "Clamping out-of-range tuning voltage to 5.0V");
    } else if (volts < 0) {
        value = "0.0";
        dialog_set_text(d, names.base + CAL_DAC, value.c_str());
        owned_message_box_printf(dialog_window(d), "Notice", "Clamping out-of-range tuning voltage to 0.0V");
    }
    if (!s.link.usable()) {
        dialog_end(s.config, 0);
        return;
    }
    ui::show_wait_cursor(true);
    s.hold_off_s += 1;
    char command[512];
    std::snprintf(command, sizeof command, "CAL:DATE %.6lf;:%s:CAL:%s:DAC %s;:%s:CAL:SEL %s\r", mjd_now(nullptr),
                  names.channel, "USER", value.c_str(), names.channel, "USER");
    intref_send_logged(s, command);
    intref_finish_cal_command(s);
    ui::show_wait_cursor(false);
    calvaro_host.status_printf("%s", names.saved);
}

void recall_calibration(INTREF_DIALOG_STATE& s, int group, bool factory)
{
    const CAL_GROUP_NAMES& names = CAL_GROUPS[group];
    ui::show_wait_cursor(true);
    s.hold_off_s += 1;
    char command[64];
    std::snprintf(command, sizeof command, "%s:CAL:SEL %s\r", names.channel, factory ? "FACT" : "USER");
    intref_send_logged(s, command);
    intref_finish_cal_command(s);
    ui::show_wait_cursor(false);
    s.shown_dac[static_cast<size_t>(group)].clear();
    calvaro_host.status_printf("%s", factory ? names.factory_recalled : names.user_recalled);
}

// The calibration state machine's view of the module: the link and the shared status.
class DIALOG_CAL_MODULE : public INTREF_CAL_MODULE {
public:
    explicit DIALOG_CAL_MODULE(INTREF_DIALOG_STATE& s) : s_(s) {}
    void send(const std::string& command) override { s_.link.send(command); }
    std::optional<int> ch1_status() override
    {
        const auto snap = s_.link.status().snapshot();
        const int status = intref_field_int(snap.ch1, 3, -1);
        return status < 0 ? std::nullopt : std::optional<int>(status);
    }
    std::optional<double> ch1_volts() override { return intref_field_volts(s_.link.status().snapshot().ch1, 22); }
    std::optional<double> standard_volts() override { return intref_field_volts(s_.link.status().snapshot().ch1, 23); }
    double ch1_sensitivity() override { return s_.link.status().snapshot().cal[0].sensitivity; }
    void store(double volts) override
    {
        char command[256];
        std::snprintf(command, sizeof command, "CAL:DATE %.6lf;:STD:CAL:USER:DAC %.6lf;:STD:CAL:SEL USER\r",
                      mjd_now(nullptr), volts);
        s_.hold_off_s += 1;
        intref_send_logged(s_, command);
        intref_finish_cal_command(s_);
    }

private:
    INTREF_DIALOG_STATE& s_;
};

struct AUTOCAL {
    AUTOCAL(INTREF_DIALOG_STATE& s, bool external_10mhz) : dialogs(s), module(s), calibration(module, external_10mhz) {}
    INTREF_DIALOG_STATE& dialogs;
    DIALOG_CAL_MODULE module;
    INTREF_CALIBRATION calibration;
    std::string failure;
    std::string shown_message;
};

bool autocal_proc(UiDialog* d, DialogEvent event, int id, int code, void* user)
{
    auto* a = static_cast<AUTOCAL*>(user);
    switch (event) {
    case DialogEvent::init:
        dialog_set_progress(d, IDC_AUTOCAL_PROGRESS, 0);
        dialog_set_text(d, IDC_AUTOCAL_MESSAGE, "Calibrating internal atomic standard...");
        dialog_set_focus(d, id_cancel);
        dialog_set_timer(d, AUTOCAL_TIMER, AUTOCAL_TICK_MS);
        place_dialog(d, intref_autocal_layout().title);
        return true;
    case DialogEvent::command:
        if (id == id_cancel && code == notify_clicked) {
            calvaro_host.warning_printf("Calibration cancelled");
            a->failure.clear();
            dialog_end(d, 0);
            return true;
        }
        return a->dialogs.busy();
    case DialogEvent::timer:
        break;
    }
    if (a->dialogs.busy() || id != AUTOCAL_TIMER)
        return true;
    if (!intref_link_still_there(a->dialogs)) {
        a->dialogs.context.calibration_interrupted = true;
        dialog_end(d, 0);
        return true;
    }
    dialog_busy_count++;
    const int outcome = a->calibration.tick();
    if (a->calibration.message() != a->shown_message) {
        a->shown_message = a->calibration.message();
        dialog_set_text(d, IDC_AUTOCAL_MESSAGE, a->shown_message.c_str());
    }
    dialog_set_progress(d, IDC_AUTOCAL_PROGRESS, a->calibration.percent());
    if (outcome == 1) {
        calvaro_host.status_printf("Calibration succeeded");
        dialog_end(d, 1);
    } else if (outcome == 0) {
        a->failure = a->calibration.failure();
        calvaro_host.status_printf("Calibration failed");
        dialog_end(d, 0);
    }
    dialog_busy_count--;
    return true;
}

void auto_calibration(INTREF_DIALOG_STATE& s)
{
    const auto snap = s.link.status().snapshot();
    const int status = intref_field_int(snap.ch1, 3, -1);
    const int reference = intref_field_int(snap.ch1, 1, -1);
    const bool locked_to_external = (status == 9 || status == 10 || (status >= 17 && status <= 19)) &&
                                    (reference == 2 || reference == 5);
    if (!locked_to_external) {
        owned_message_box_printf(dialog_window(s.calibration), "Error",
                                 "Channel 1 lock source must be external 10 MHz or 1PPS");
        return;
    }
    const OPTION_SNAPSHOT saved(s.context.option_store);
    AUTOCAL a(s, reference == 2);
    const intptr_t result = dialog_run(intref_autocal_layout(), dialog_window(s.calibration), autocal_proc, &a);
    saved.restore(s.context.option_store);
    intref_send_loop_settings(s);
    if (result == 1)
        owned_message_box_printf(dialog_window(s.calibration), "Done", "Calibration succeeded");
    else if (!a.failure.empty())
        owned_message_box_printf(dialog_window(s.calibration), "Calibration failed", "%s", a.failure.c_str());
}

void calibration_help(void* user, UiDialog* d, int id)
{
    auto* s = static_cast<INTREF_DIALOG_STATE*>(user);
    const auto snap = s->link.status().snapshot();
    const double hz_per_volt[3] = {snap.cal[0].sensitivity * 10.0, snap.cal[1].sensitivity * 10.0,
                                   snap.cal[2].sensitivity * 10.0};
    intref_calibration_help(d, id, hz_per_volt);
}

bool calibration_proc(UiDialog* d, DialogEvent event, int id, int code, void* user)
{
    auto* s = static_cast<INTREF_DIALOG_STATE*>(user);
    switch (event) {
    case DialogEvent::init: {
        s->calibration = d;
        s->link.status().info_clear();
        s->shown_dac = {};
        dialog_set_timer(d, CAL_TIMER, INTREF_HELP_TICK_MS);
        reset_hover_help();
        place_dialog(d, intref_calibration_layout().title);
        dialog_set_default_button(d, id_ok);
        const bool atomic = s->link.has_atomic_standard();
        for (int c = IDC_CAL_STD; c <= IDC_CAL_STD + CAL_RECALL_FACT; ++c)
            dialog_enable(d, c, atomic);
        dialog_enable(d, IDC_AUTO_CAL, atomic);
        return true;
    }
    case DialogEvent::timer:
        if (s->busy() || id != CAL_TIMER)
            return true;
        if (!intref_link_still_there(*s)) {
            dialog_end(d, 0);
            return true;
        }
        dialog_busy_count++;
        intref_refresh_dialogs(*s);
        poll_hover_help(d, calibration_help, HOVER_HELP_REST_MS, s, 0, nullptr, 0);
        dialog_busy_count--;
        return true;
    case DialogEvent::command:
        break;
    }
    if (s->busy())
        return true;
    if (code != notify_clicked)
        return false;
    if (id == IDC_AUTO_CAL) {
        auto_calibration(*s);
        return true;
    }
    for (int g = 0; g < 3; ++g) {
        const int base = CAL_GROUPS[g].base;
        if (id == base + CAL_STORE)
            store_calibration(*s, g);
        else if (id == base + CAL_RECALL_USER || id == base + CAL_RECALL_FACT)
            recall_calibration(*s, g, id == base + CAL_RECALL_FACT);
        else
            continue;
        return true;
    }
    return false;
}

}  // namespace

void intref_refresh_calibration(INTREF_DIALOG_STATE& s, const INTREF_SHARED_STATUS::SNAPSHOT& snap)
{
    UiDialog* d = s.calibration;
    const std::optional<double> volts[3] = {intref_field_volts(snap.ch1, 22), intref_field_volts(snap.ch2, 9), intref_field_volts(snap.ch1, 23)};
    // A channel locked to a reference tunes itself: its "DAC voltage" can be read, not typed.
    if (!snap.ch1.empty())
        dialog_set_read_only(d, CAL_GROUPS[0].base + CAL_DAC, intref_ch1_mode_index(intref_field_int(snap.ch1, 0, 4)) != 0);
    if (!snap.ch2.empty())
        dialog_set_read_only(d, CAL_GROUPS[1].base + CAL_DAC, intref_field_int(snap.ch2, 0, 4) == 0);
    for (int g = 0; g < 3; ++g) {
        const int base = CAL_GROUPS[g].base;
        char text[64] = "";
        if (volts[g])
            std::snprintf(text, sizeof text, "%.6lf", *volts[g]);
        if (volts[g] && s.shown_dac[static_cast<size_t>(g)] != text) {
            s.shown_dac[static_cast<size_t>(g)] = text;
            dialog_set_text(d, base + CAL_DAC, text);
        }
        if (!snap.cal_read)
            continue;
        const INTREF_CAL_GROUP& cal = snap.cal[static_cast<size_t>(g)];
        if (cal.mjd != 0 && cal.source != 0) {
            char value[32];
            std::snprintf(value, sizeof value, "%.6lf", static_cast<double>(cal.voltage));
            const int64_t time_us =
                static_cast<int64_t>((cal.mjd - 40587.0) * 86400e6) + UNIX_EPOCH_SINCE_1601_S * 1'000'000;
            char when[64];
            format_date_time(when, sizeof when, time_us, "dd-MMM-yyyy", "HH:mm");
            char history[160];
            std::snprintf(history, sizeof history, "%s cal %s, %.1lfC", intref_cal_source_text(cal.source), when,
                          static_cast<double>(cal.celsius));
            dialog_set_text(d, base + CAL_VALUE, value);
            dialog_set_text(d, base + CAL_HISTORY, history);
        } else {
            dialog_set_text(d, base + CAL_VALUE, "N/A");
            dialog_set_text(d, base + CAL_HISTORY, "Uncalibrated");
        }
    }
}


void run_intref_calibration_dialog(INTREF_DIALOG_STATE& s)
{
    dialog_run(intref_calibration_layout(), dialog_window(s.config), calibration_proc, &s);
    s.calibration = nullptr;
}
