#include "calvaro/intref_dialogs.h"

#include "calvaro/acq_context.h"
#include "calvaro/acq_dialog.h"
#include "calvaro/dialog_ids.h"
#include "calvaro/dialog_layouts.h"
#include "calvaro/host_binding.h"
#include "calvaro/intref_calibration.h"
#include "calvaro/intref_dialog_help.h"
#include "calvaro/intref_protocol.h"
#include "core/dialog_help.h"
#include "core/hover_help.h"
#include "core/message_boxes.h"
#include "core/text_helpers.h"
#include "core/time_text.h"
#include "platform/sys/clocks.h"
#include "platform/ui/dialog.h"
#include "platform/ui/top_window.h"
#include "platform/ui/virtual_keys.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int MODULE_BAUD = 115200;
constexpr int HELP_TIMER = 3;
constexpr int POLL_TIMER = 4;
constexpr int INFO_TIMER = 5;
constexpr int CAL_TIMER = 6;
constexpr int AUTOCAL_TIMER = 8;
constexpr int HELP_TICK_MS = 100;
constexpr int POLL_TICK_MS = 50;
constexpr int INFO_TICK_MS = 250;
constexpr int AUTOCAL_TICK_MS = 1000;
constexpr int TERMINAL_OUT_SIZE = 512;
constexpr int CAL_TEXT_SIZE = 128;
constexpr int INT_REF_1_MODE_STD = 2;

constexpr char RESTORE_ALL_TEXT[] =
    "This operation will reset ALL of the internal reference module's operating parameters to their default "
    "values.  These include all user-specified parameters and calibration data.  Factory calibration data will "
    "not be affected.  Any changes to the parameters in this dialog box will be lost.\n\nAre you sure you would "
    "like to proceed?";
constexpr char RESTORE_TEXT[] =
    "This operation will reset all of the internal reference module's operating parameters to their default "
    "values, with the exception of user and factory frequency calibration data.  Any changes to the parameters "
    "in this dialog box will be lost.\n\nAre you sure you would like to proceed?";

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

int field_int(const std::vector<std::string>& fields, size_t i, int fallback)
{
    if (i >= fields.size() || fields[i].empty())
        return fallback;
    char* end = nullptr;
    const long v = std::strtol(fields[i].c_str(), &end, 10);
    return end == fields[i].c_str() ? fallback : static_cast<int>(v);
}

std::optional<double> field_volts(const std::vector<std::string>& fields, size_t i)
{
    if (i >= fields.size())
        return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(fields[i].c_str(), &end);
    if (end == fields[i].c_str() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// INT REF 1's lock-mode code as the "Mode" list's index.
int ch1_mode_index(int code)
{
    switch (code) {
    case 2: return 3;   // "External 10 MHz (front panel)"
    case 3: return 2;   // "Internal atomic standard"
    case 5: return 4;   // "External 1PPS (rear panel)"
    case 6: return 1;   // "Auto"
    default: return 0;  // "Free run"
    }
}

// Where each INFO field of a channel is shown in the configuration dialog.
enum class SHOW { none, text, reference, status, check, ch1_mode, ch2_mode };
struct FIELD_PLACE {
    size_t field;
    int id;
    SHOW show;
};
constexpr FIELD_PLACE CH1_PLACES[] = {
    {0, IDC_IR1_MODE, SHOW::ch1_mode},     {1, IDC_IR1_REFERENCE, SHOW::reference}, {3, IDC_IR1_STATUS, SHOW::status},
    {4, IDC_IR1_ERROR, SHOW::text},        {5, IDC_EXT10_TIME, SHOW::text},         {6, IDC_EXT10_DAMPING, SHOW::text},
    {8, IDC_EXT10_STATUS, SHOW::status},   {9, IDC_CSAC_TIME, SHOW::text},          {10, IDC_CSAC_DAMPING, SHOW::text},
    {12, IDC_CSAC_POWER, SHOW::check},     {14, IDC_CSAC_STATUS, SHOW::status},     {15, IDC_PPS_P, SHOW::text},
    {16, IDC_PPS_I, SHOW::text},           {17, IDC_PPS_DAMPING, SHOW::text},       {18, IDC_PPS_DAC_GAIN, SHOW::text},
    {19, IDC_PPS_STATUS, SHOW::status},    {20, IDC_PPS_FREQ_ERR, SHOW::text},      {21, IDC_PPS_HEALTH, SHOW::text},
    {24, IDC_ENABLE_OUTPUTS, SHOW::check},
};
constexpr FIELD_PLACE CH2_PLACES[] = {
    {0, IDC_IR2_MODE, SHOW::ch2_mode}, {1, IDC_IR2_REFERENCE, SHOW::reference}, {3, IDC_IR2_STATUS, SHOW::status},
    {4, IDC_IR2_ERROR, SHOW::text},    {5, IDC_IR1_TIME, SHOW::text},           {6, IDC_IR1_DAMPING, SHOW::text},
};

// One open configuration dialog and what it last showed.
struct INTREF_SESSION {
    INTREF_SESSION(ACQ_CONTEXT& c, INTREF_DIALOG_LINK& l) : context(c), link(l) {}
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
    KVBASE saved_options;
};

std::string trimmed(std::string text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    const size_t last = text.find_last_not_of(" \t\r\n");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

void set_title(INTREF_SESSION& s)
{
    const std::string version = s.link.firmware_version();
    const std::string option = s.link.option_text();
    char title[512];
    if (!option.empty())
        std::snprintf(title, sizeof title,
                      "Connected to Brisvale 77300A internal reference module, firmware version %s, option %s",
                      version.c_str(), option.c_str());
    else
        std::snprintf(title, sizeof title, "Connected to Brisvale 77300A internal reference module, firmware version %s",
                      version.c_str());
    dialog_set_title(s.config, title);
}

void terminal_show(INTREF_SESSION& s, const INTREF_SHARED_STATUS::SNAPSHOT& snap)
{
    dialog_set_text(s.config, IDC_TERMINAL_IN, snap.terminal.c_str());
    dialog_scroll_to_end(s.config, IDC_TERMINAL_IN);
    s.shown_terminal = snap.terminal_changes;
}

// The "SCPI terminal" box switches between the configuration panel and the terminal.
void terminal_mode(INTREF_SESSION& s)
{
    UiDialog* d = s.config;
    const bool on = dialog_check(d, IDC_TERMINAL_MODE) != 0;
    dialog_set_text(d, IDC_HELP_TITLE, on ? "SCPI terminal" : "");
    dialog_enable(d, IDC_HELP_TEXT, !on);
    dialog_show(d, IDC_HELP_TEXT, !on);
    for (int id : {IDC_TERMINAL_IN, IDC_TERMINAL_OUT, IDC_TERMINAL_SEND, IDC_TERMINAL_HELP, IDC_TERMINAL_CLEAR}) {
        dialog_enable(d, id, on);
        dialog_show(d, id, on);
    }
    dialog_set_default_button(d, on ? IDC_TERMINAL_SEND : id_ok);
    const bool atomic = s.link.has_atomic_standard();
    for (int id : {IDC_CSAC_GROUP, IDC_CSAC_TIME, IDC_CSAC_DAMPING, IDC_CSAC_POWER, IDC_CSAC_STATUS})
        dialog_enable(d, id, atomic);
}

void send_logged(INTREF_SESSION& s, const std::string& command)
{
    std::string shown = command;
    while (!shown.empty() && shown.back() == '\r')
        shown.pop_back();
    s.link.status().terminal_append(shown);
    s.link.send(command);
}

// After a calibration command: completion, and a fresh report of the current calibration.
void finish_cal_command(INTREF_SESSION& s)
{
    s.link.send("*OPC?\r");
    s.link.flush_until("", true, 750, 5);
    s.link.send("cal:info:cur 0.3\r");
}

bool apply_settings(INTREF_SESSION& s)
{
    ui::show_wait_cursor(true);
    if (!s.context.option_store.from_dialog(s.config, nullptr, false)) {
        ui::show_wait_cursor(false);
        return false;
    }
    if (s.context.settings->int_ref_1_lock_mode.value == INT_REF_1_MODE_STD && !s.link.has_atomic_standard()) {
        ui::show_wait_cursor(false);
        owned_message_box_printf(dialog_window(s.config), "Error",
                                 "Internal atomic standard not equipped.  Please select a different lock mode "
                                 "option for INT REF 1");
        return false;
    }
    for (const std::string& command : intref_set_commands(s.context)) {
        calvaro_host.debug_printf("INTREF: %s\n", command.c_str());
        s.link.send(command);
        s.link.flush_until("OK", false, 250, 15);
    }
    ui::show_wait_cursor(false);
    return true;
}

void show_field(UiDialog* d, const FIELD_PLACE& place, const std::vector<std::string>& fields)
{
    const std::string& text = fields[place.field];
    switch (place.show) {
    case SHOW::text:
        dialog_set_text(d, place.id, text.c_str());
        break;
    case SHOW::reference:
        dialog_set_text(d, place.id, intref_reference_text(field_int(fields, place.field, 7)));
        break;
    case SHOW::status: {
        const std::string argument = place.field == 3 && fields.size() > 2 ? fields[2] : std::string();
        dialog_set_text(d, place.id, intref_status_text(field_int(fields, place.field, 0), argument, false).c_str());
        break;
    }
    case SHOW::check:
        dialog_set_check(d, place.id, text != "0");
        break;
    case SHOW::ch1_mode:
        dialog_set_selection(d, place.id, ch1_mode_index(field_int(fields, 0, 4)));
        break;
    case SHOW::ch2_mode:
        dialog_set_selection(d, place.id, field_int(fields, 0, 4) == 0 ? 1 : 0);
        break;
    case SHOW::none:
        break;
    }
}

template <size_t N>
void refresh_channel(UiDialog* d, const FIELD_PLACE (&places)[N], const std::vector<std::string>& fields,
                     std::vector<std::string>& shown)
{
    if (fields.empty())
        return;
    if (shown.size() != fields.size())
        shown.assign(fields.size(), std::string(1, '\x01'));
    for (const FIELD_PLACE& place : places) {
        if (place.field >= fields.size() || shown[place.field] == fields[place.field])
            continue;
        shown[place.field] = fields[place.field];
        show_field(d, place, fields);
    }
}

void refresh_calibration(INTREF_SESSION& s, const INTREF_SHARED_STATUS::SNAPSHOT& snap)
{
    UiDialog* d = s.calibration;
    const std::optional<double> volts[3] = {field_volts(snap.ch1, 22), field_volts(snap.ch2, 9), field_volts(snap.ch1, 23)};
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

// The display part of a timer tick: what the module reported since the last one.
void refresh_dialogs(INTREF_SESSION& s)
{
    const INTREF_SHARED_STATUS::SNAPSHOT snap = s.link.status().snapshot();
    refresh_channel(s.config, CH1_PLACES, snap.ch1, s.shown_ch1);
    refresh_channel(s.config, CH2_PLACES, snap.ch2, s.shown_ch2);
    if (snap.terminal_changes != s.shown_terminal)
        terminal_show(s, snap);
    if (s.calibration)
        refresh_calibration(s, snap);
}

// Timer work shared by the three dialogs: false when the dialog must close.
bool link_still_there(INTREF_SESSION& s)
{
    return s.link.usable() && !s.communication_lost;
}

// "Store user cal": the typed voltage, clamped to 0-5 V, becomes the channel's user calibration.
void store_calibration(INTREF_SESSION& s, int group)
{
    UiDialog* d = s.calibration;
    const CAL_GROUP_NAMES& names = CAL_GROUPS[group];
    char text[CAL_TEXT_SIZE];
    dialog_text(d, names.base + CAL_DAC, text, sizeof text);
    std::string value = trimmed(text);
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
    send_logged(s, command);
    finish_cal_command(s);
    ui::show_wait_cursor(false);
    calvaro_host.status_printf("%s", names.saved);
}

void recall_calibration(INTREF_SESSION& s, int group, bool factory)
{
    const CAL_GROUP_NAMES& names = CAL_GROUPS[group];
    ui::show_wait_cursor(true);
    s.hold_off_s += 1;
    char command[64];
    std::snprintf(command, sizeof command, "%s:CAL:SEL %s\r", names.channel, factory ? "FACT" : "USER");
    send_logged(s, command);
    finish_cal_command(s);
    ui::show_wait_cursor(false);
    s.shown_dac[static_cast<size_t>(group)].clear();
    calvaro_host.status_printf("%s", factory ? names.factory_recalled : names.user_recalled);
}

// The calibration state machine's view of the module: the link and the shared status.
class SESSION_CAL_MODULE : public INTREF_CAL_MODULE {
public:
    explicit SESSION_CAL_MODULE(INTREF_SESSION& s) : s_(s) {}
    void send(const std::string& command) override { s_.link.send(command); }
    std::optional<int> ch1_status() override
    {
        const auto snap = s_.link.status().snapshot();
        const int status = field_int(snap.ch1, 3, -1);
        return status < 0 ? std::nullopt : std::optional<int>(status);
    }
    std::optional<double> ch1_volts() override { return field_volts(s_.link.status().snapshot().ch1, 22); }
    std::optional<double> standard_volts() override { return field_volts(s_.link.status().snapshot().ch1, 23); }
    double ch1_sensitivity() override { return s_.link.status().snapshot().cal[0].sensitivity; }
    void store(double volts) override
    {
        char command[256];
        std::snprintf(command, sizeof command, "CAL:DATE %.6lf;:STD:CAL:USER:DAC %.6lf;:STD:CAL:SEL USER\r",
                      mjd_now(nullptr), volts);
        s_.hold_off_s += 1;
        send_logged(s_, command);
        finish_cal_command(s_);
    }

private:
    INTREF_SESSION& s_;
};

struct AUTOCAL {
    AUTOCAL(INTREF_SESSION& s, bool external_10mhz) : session(s), module(s), calibration(module, external_10mhz) {}
    INTREF_SESSION& session;
    SESSION_CAL_MODULE module;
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
        return dialog_busy_count > 0;
    case DialogEvent::timer:
        break;
    }
    if (dialog_busy_count > 0 || id != AUTOCAL_TIMER)
        return true;
    if (!link_still_there(a->session)) {
        a->session.context.calibration_interrupted = true;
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

void auto_calibration(INTREF_SESSION& s)
{
    const auto snap = s.link.status().snapshot();
    const int status = field_int(snap.ch1, 3, -1);
    const int reference = field_int(snap.ch1, 1, -1);
    const bool locked_to_external = (status == 9 || status == 10 || (status >= 17 && status <= 19)) &&
                                    (reference == 2 || reference == 5);
    if (!locked_to_external) {
        owned_message_box_printf(dialog_window(s.calibration), "Error",
                                 "Channel 1 lock source must be external 10 MHz or 1PPS");
        return;
    }
    s.saved_options.assign(s.context.option_store);
    AUTOCAL a(s, reference == 2);
    const intptr_t result = dialog_run(intref_autocal_layout(), dialog_window(s.calibration), autocal_proc, &a);
    s.context.option_store.assign(s.saved_options);
    for (const std::string& command : intref_set_commands(s.context)) {
        s.link.send(command);
        s.link.flush_until("OK", false, 250, 15);
    }
    if (result == 1)
        owned_message_box_printf(dialog_window(s.calibration), "Done", "Calibration succeeded");
    else if (!a.failure.empty())
        owned_message_box_printf(dialog_window(s.calibration), "Calibration failed", "%s", a.failure.c_str());
}

void calibration_help(void* user, UiDialog* d, int id)
{
    auto* s = static_cast<INTREF_SESSION*>(user);
    const auto snap = s->link.status().snapshot();
    const double hz_per_volt[3] = {snap.cal[0].sensitivity * 10.0, snap.cal[1].sensitivity * 10.0,
                                   snap.cal[2].sensitivity * 10.0};
    intref_calibration_help(d, id, hz_per_volt);
}

bool calibration_proc(UiDialog* d, DialogEvent event, int id, int code, void* user)
{
    auto* s = static_cast<INTREF_SESSION*>(user);
    switch (event) {
    case DialogEvent::init: {
        s->calibration = d;
        s->link.status().info_clear();
        s->shown_dac = {};
        dialog_set_timer(d, CAL_TIMER, HELP_TICK_MS);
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
        if (dialog_busy_count > 0 || id != CAL_TIMER)
            return true;
        if (!link_still_there(*s)) {
            dialog_end(d, 0);
            return true;
        }
        dialog_busy_count++;
        refresh_dialogs(*s);
        poll_hover_help(d, calibration_help, HOVER_HELP_REST_MS, s, 0, nullptr, 0);
        dialog_busy_count--;
        return true;
    case DialogEvent::command:
        break;
    }
    if (dialog_busy_count > 0)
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

bool confirm(INTREF_SESSION& s, const char* text)
{
    return ask_yes_no(dialog_window(s.config), s.context.yes_default, "Warning", "%s", text);
}

void reidentify(INTREF_SESSION& s)
{
    if (s.link.identify()) {
        set_title(s);
        terminal_mode(s);
    }
}

void restore_pll_defaults(INTREF_SESSION& s)
{
    const bool everything = ui::key_held(vk::shift);
    if (!confirm(s, everything ? RESTORE_ALL_TEXT : RESTORE_TEXT) || !s.link.usable())
        return;
    ui::show_wait_cursor(true);
    dialog_set_check(s.config, IDC_TERMINAL_MODE, 0);
    dialog_set_check(s.config, IDC_ENABLE_OUTPUTS, 1);
    dialog_set_selection(s.config, IDC_LOCK_ALERTS, s.context.settings->lock_alerts.value);
    terminal_mode(s);
    if (everything) {
        s.link.send("CAL:WIPE\r");
        s.hold_off_s += 2;
        s.link.pause_ms(1000);
    }
    if (s.link.usable()) {
        s.link.send("*RST\r");
        ui::show_wait_cursor(false);
        reidentify(s);
    }
    ui::show_wait_cursor(false);
}

void config_tick(INTREF_SESSION& s, int timer)
{
    if (!s.link.usable()) {
        dialog_end(s.config, 0);
        return;
    }
    s.communication_lost = false;
    if (timer == POLL_TIMER && !s.link.borrowed()) {
        if (!s.link.poll()) {
            owned_message_box_printf(dialog_window(s.config), "Error", "Device communication interrupted");
            s.communication_lost = true;
        }
    } else if (timer == INFO_TIMER && !s.link.borrowed()) {
        if (s.hold_off_s > 0) {
            s.hold_off_s -= 0.25;
        } else {
            s.link.send(s.poll_ch2 ? ":ch2:info once\r" : ":ch1:info once\r");
            s.poll_ch2 = !s.poll_ch2;
        }
    } else if (timer == HELP_TIMER) {
        refresh_dialogs(s);
        if (!dialog_check(s.config, IDC_TERMINAL_MODE))
            poll_hover_help(s.config, intref_config_help, HOVER_HELP_REST_MS, &s, 0, nullptr, 0);
    }
    if (s.communication_lost)
        dialog_end(s.config, 0);
}

bool config_proc(UiDialog* d, DialogEvent event, int id, int code, void* user)
{
    auto* s = static_cast<INTREF_SESSION*>(user);
    switch (event) {
    case DialogEvent::init:
        s->config = d;
        s->link.status().info_clear();
        dialog_set_timer(d, HELP_TIMER, HELP_TICK_MS);
        dialog_set_timer(d, POLL_TIMER, POLL_TICK_MS);
        dialog_set_timer(d, INFO_TIMER, INFO_TICK_MS);
        reset_hover_help();
        place_dialog(d, intref_config_layout().title);
        set_title(*s);
        s->context.option_store.to_dialog(d, false, false);
        terminal_mode(*s);
        terminal_show(*s, s->link.status().snapshot());
        return true;
    case DialogEvent::timer:
        if (dialog_busy_count > 0)
            return true;
        dialog_busy_count++;
        config_tick(*s, id);
        dialog_busy_count--;
        return true;
    case DialogEvent::command:
        break;
    }
    if (dialog_busy_count > 0)
        return true;
    if (code != notify_clicked)
        return false;
    switch (id) {
    case id_ok:
        if (s->context.option_store.from_dialog(d, nullptr, false) && s->context.validate_setup(true) &&
            apply_settings(*s))
            dialog_end(d, 1);
        return true;
    case id_cancel:
        dialog_end(d, 0);
        return true;
    case IDC_APPLY:
        apply_settings(*s);
        return true;
    case IDC_RESTORE_DEFAULTS:
        restore_pll_defaults(*s);
        return true;
    case IDC_WARM_START:
        if (confirm(*s, "This operation will relock the PLL in both channels.\n\nAre you sure you would like to "
                        "perform a warm-start cycle for both INT REF 1 and INT REF 2?") &&
            s->link.usable()) {
            ui::show_wait_cursor(true);
            s->link.send("ch1:reset;:ch2:reset\r");
            ui::show_wait_cursor(false);
        }
        return true;
    case IDC_COLD_START:
        if (confirm(*s, "This operation will reset all PLL hardware and initiate a complete warmup cycle.\n\nAre you "
                        "sure you would like to proceed?") &&
            s->link.usable()) {
            ui::show_wait_cursor(true);
            s->link.send("syst:cpureset\r");
            s->link.pause_ms(10'000);
            ui::show_wait_cursor(false);
            reidentify(*s);
        }
        return true;
    case IDC_TERMINAL_MODE:
        terminal_mode(*s);
        return true;
    case IDC_TERMINAL_SEND: {
        char text[TERMINAL_OUT_SIZE];
        dialog_text(d, IDC_TERMINAL_OUT, text, sizeof text);
        dialog_set_text(d, IDC_TERMINAL_OUT, "");
        const std::string command = trimmed(text);
        if (!command.empty())
            send_logged(*s, command + "\r");
        return true;
    }
    case IDC_TERMINAL_HELP:
        s->hold_off_s += 4;
        s->link.send("HELP?\r");
        return true;
    case IDC_TERMINAL_CLEAR:
        dialog_set_text(d, IDC_TERMINAL_IN, "");
        s->link.status().terminal_clear();
        return true;
    case IDC_CALIBRATION:
        if (s->context.option_store.from_dialog(d, nullptr, false)) {
            s->link.send("cal:info:cur 0.3\r");
            dialog_run(intref_calibration_layout(), dialog_window(d), calibration_proc, s);
            s->calibration = nullptr;
            if (s->communication_lost)
                dialog_end(d, 0);
        }
        return true;
    default:
        return false;
    }
}

}  // namespace

INTREF_DIALOG_CONNECT intref_dialog_connect = nullptr;
int intref_dialog_open_count = 0;

void INTREF_SHARED_STATUS::take_line(const std::string& line)
{
    const INTREF_LINE_SORT sort = intref_sort_line(line);
    std::lock_guard<std::mutex> hold(lock_);
    switch (sort.kind) {
    case INTREF_LINE_KIND::ch_info: {
        std::vector<std::string> fields;
        if (intref_parse_info(line, false, fields))
            (sort.index == 1 ? ch1_ : ch2_) = std::move(fields);
        break;
    }
    case INTREF_LINE_KIND::cal_info:
        if (sort.index == 0) {
            std::array<INTREF_CAL_GROUP, 3> groups{};
            intref_parse_cal_info(line, groups);
            cal_ = groups;
            cal_read_ = true;
        }
        break;
    case INTREF_LINE_KIND::free_text:
        log_.append(line);
        ++terminal_changes_;
        break;
    default:
        break;
    }
}

void INTREF_SHARED_STATUS::terminal_append(const std::string& text)
{
    std::lock_guard<std::mutex> hold(lock_);
    log_.append(text);
    ++terminal_changes_;
}

void INTREF_SHARED_STATUS::terminal_clear()
{
    std::lock_guard<std::mutex> hold(lock_);
    log_.clear();
    ++terminal_changes_;
}

void INTREF_SHARED_STATUS::info_clear()
{
    std::lock_guard<std::mutex> hold(lock_);
    ch1_.clear();
    ch2_.clear();
}

INTREF_SHARED_STATUS::SNAPSHOT INTREF_SHARED_STATUS::snapshot()
{
    std::lock_guard<std::mutex> hold(lock_);
    return {ch1_, ch2_, cal_, cal_read_, log_.text(), terminal_changes_};
}

std::vector<std::string> intref_set_commands(const ACQ_CONTEXT& context)
{
    const ACQ_SETTINGS& o = *context.settings;
    INTREF_LOOP_SETTINGS s;
    s.ch1_lock_mode = o.int_ref_1_lock_mode.value;
    s.ext10_loop_time = o.ext_10m_loop_time.value;
    s.ext10_damping = o.ext_10m_damping.value;
    s.ext10_lpf = o.ext_10m_lpf.value;
    s.csac_loop_time = o.csac_loop_time.value;
    s.csac_damping = o.csac_damping.value;
    s.csac_lpf = o.csac_lpf.value;
    s.csac_power = o.csac_power.value;
    s.pps_p = o.ext_1pps_p.value;
    s.pps_i = o.ext_1pps_i.value;
    s.pps_damping = o.ext_1pps_damping.value;
    s.pps_dac_gain = o.ext_1pps_dac_gain.value;
    s.enable_100m_out = o.enable_100m_out.value;
    s.ch2_lock_mode = o.int_ref_2_lock_mode.value;
    s.ir1_loop_time = o.int_ref_1_loop_time.value;
    s.ir1_damping = o.int_ref_1_damping.value;
    s.ir1_lpf = o.int_ref_1_lpf.value;
    return {intref_set_command(1, intref_ch1_parameters(s)), intref_set_command(2, intref_ch2_parameters(s))};
}

int run_intref_config_dialog(ACQ_CONTEXT& context, INTREF_DIALOG_LINK& link, UiDialog* owner)
{
    INTREF_SESSION session(context, link);
    intref_dialog_open_count++;
    const intptr_t result = dialog_run(intref_config_layout(), owner ? dialog_window(owner) : nullptr, config_proc,
                                       &session);
    intref_dialog_open_count--;
    return result == 1 ? 1 : 0;
}

void intref_dialog_session(ACQ_CONTEXT& context, UiDialog* acquisition_dialog)
{
    const ACQ_SETTINGS& s = *context.settings;
    std::unique_ptr<INTREF_DIALOG_LINK> link =
        intref_dialog_connect ? intref_dialog_connect(context, s.device_id.value, s.ir_port.value) : nullptr;
    UiWindow* owner = dialog_window(acquisition_dialog);
    if (!link) {
        owned_message_box_printf(owner, "Error", "Unable to connect to %s internal reference module", s.device_id.value);
        return;
    }
    if (!link->set_baud(MODULE_BAUD)) {
        owned_message_box_printf(owner, "Error", "Unable to communicate with %s", s.device_id.value);
        return;
    }
    if (link->identify()) {
        run_intref_config_dialog(context, *link, acquisition_dialog);
        link->send("syst:tty 1\r");
    }
}
