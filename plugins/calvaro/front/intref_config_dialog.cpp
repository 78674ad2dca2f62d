#include "calvaro/front/intref_dialog_state.h"

#include "calvaro/front/acq_context.h"
#include "calvaro/front/acq_dialog.h"
#include "calvaro/front/dialog_ids.h"
#include "calvaro/front/dialog_layouts.h"
#include "calvaro/host/host_binding.h"
#include "calvaro/front/intref_dialog_link.h"
#include "calvaro/front/intref_dialog_help.h"
#include "core/dialog_help.h"
#include "core/hover_help.h"
#include "core/message_boxes.h"
#include "core/text_helpers.h"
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
constexpr int POLL_TICK_MS = 50;
constexpr int INFO_TICK_MS = 250;
constexpr int TERMINAL_OUT_SIZE = 512;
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

void set_title(INTREF_DIALOG_STATE& s)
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

void terminal_show(INTREF_DIALOG_STATE& s, const INTREF_SHARED_STATUS::SNAPSHOT& snap)
{
    dialog_set_text(s.config, IDC_TERMINAL_IN, snap.terminal.c_str());
    dialog_scroll_to_end(s.config, IDC_TERMINAL_IN);
    s.shown_terminal = snap.terminal_changes;
}

// The "SCPI terminal" box switches between the configuration panel and the terminal.
void terminal_mode(INTREF_DIALOG_STATE& s)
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

bool apply_settings(INTREF_DIALOG_STATE& s)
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
    intref_send_loop_settings(s);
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
        dialog_set_text(d, place.id, intref_reference_text(intref_field_int(fields, place.field, 7)));
        break;
    case SHOW::status: {
        const std::string argument = place.field == 3 && fields.size() > 2 ? fields[2] : std::string();
        dialog_set_text(d, place.id, intref_status_text(intref_field_int(fields, place.field, 0), argument, false).c_str());
        break;
    }
    case SHOW::check:
        dialog_set_check(d, place.id, text != "0");
        break;
    case SHOW::ch1_mode:
        dialog_set_selection(d, place.id, intref_ch1_mode_index(intref_field_int(fields, 0, 4)));
        break;
    case SHOW::ch2_mode:
        dialog_set_selection(d, place.id, intref_field_int(fields, 0, 4) == 0 ? 1 : 0);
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

bool confirm(INTREF_DIALOG_STATE& s, const char* text)
{
    return ask_yes_no(dialog_window(s.config), s.context.yes_default, "Warning", "%s", text);
}

// Identifies the module; a module that does not answer as one is reported over `owner`.
bool identify_module(INTREF_DIALOG_LINK& link, UiWindow* owner)
{
    if (link.identify())
        return true;
    owned_message_box_printf(owner, "Warning", "Internal reference module could not be identified");
    return false;
}

void reidentify(INTREF_DIALOG_STATE& s)
{
    if (identify_module(s.link, dialog_window(s.config))) {
        set_title(s);
        terminal_mode(s);
    }
}

void restore_pll_defaults(INTREF_DIALOG_STATE& s)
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

void config_tick(INTREF_DIALOG_STATE& s, int timer)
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
        intref_refresh_dialogs(s);
        if (!dialog_check(s.config, IDC_TERMINAL_MODE))
            poll_hover_help(s.config, intref_config_help, HOVER_HELP_REST_MS, &s, 0, nullptr, 0);
    }
    if (s.communication_lost)
        dialog_end(s.config, 0);
}

bool config_proc(UiDialog* d, DialogEvent event, int id, int code, void* user)
{
    auto* s = static_cast<INTREF_DIALOG_STATE*>(user);
    switch (event) {
    case DialogEvent::init:
        s->config = d;
        s->link.report_losses_over(dialog_window(d));
        s->link.status().info_clear();
        dialog_set_timer(d, HELP_TIMER, INTREF_HELP_TICK_MS);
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
        if (s->busy())
            return true;
        dialog_busy_count++;
        config_tick(*s, id);
        dialog_busy_count--;
        return true;
    case DialogEvent::command:
        break;
    }
    if (s->busy())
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
        trim_trailing_space(text);
        const std::string command = strip_leading_white_space(text);
        if (!command.empty())
            intref_send_logged(*s, command + "\r");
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
            run_intref_calibration_dialog(*s);
            if (s->communication_lost)
                dialog_end(d, 0);
        }
        return true;
    default:
        return false;
    }
}

}  // namespace

INTREF_DIALOG_CONNECT intref_dialog_connect = intref_connect_dialog_link;

int intref_ch1_mode_index(int code)
{
    switch (code) {
    case 2: return 3;   // "External 10 MHz (front panel)"
    case 3: return 2;   // "Internal atomic standard"
    case 5: return 4;   // "External 1PPS (rear panel)"
    case 6: return 1;   // "Auto"
    default: return 0;  // "Free run"
    }
}

int intref_field_int(const std::vector<std::string>& fields, size_t i, int fallback)
{
    if (i >= fields.size() || fields[i].empty())
        return fallback;
    char* end = nullptr;
    const long v = std::strtol(fields[i].c_str(), &end, 10);
    return end == fields[i].c_str() ? fallback : static_cast<int>(v);
}

std::optional<double> intref_field_volts(const std::vector<std::string>& fields, size_t i)
{
    if (i >= fields.size())
        return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(fields[i].c_str(), &end);
    if (end == fields[i].c_str() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

void intref_send_logged(INTREF_DIALOG_STATE& s, const std::string& command)
{
    std::string shown = command;
    while (!shown.empty() && shown.back() == '\r')
        shown.pop_back();
    s.link.status().terminal_append(shown);
    s.link.send(command);
}

void intref_finish_cal_command(INTREF_DIALOG_STATE& s)
{
    s.link.command_until("*OPC?\r", "", true, 750, 5);
    s.link.send("cal:info:cur 0.3\r");
}

void intref_refresh_dialogs(INTREF_DIALOG_STATE& s)
{
    const INTREF_SHARED_STATUS::SNAPSHOT snap = s.link.status().snapshot();
    refresh_channel(s.config, CH1_PLACES, snap.ch1, s.shown_ch1);
    refresh_channel(s.config, CH2_PLACES, snap.ch2, s.shown_ch2);
    if (snap.terminal_changes != s.shown_terminal)
        terminal_show(s, snap);
    if (s.calibration)
        intref_refresh_calibration(s, snap);
}

void intref_send_loop_settings(INTREF_DIALOG_STATE& s)
{
    for (const std::string& command : intref_set_commands(s.context)) {
        calvaro_host.debug_printf("INTREF: %s\n", command.c_str());
        s.link.command_until(command, "OK", false, 250, 15);
    }
}

bool intref_link_still_there(INTREF_DIALOG_STATE& s)
{
    return s.link.usable() && !s.communication_lost;
}

int run_intref_config_dialog(ACQ_CONTEXT& context, INTREF_DIALOG_LINK& link, UiWindow* owner)
{
    INTREF_DIALOG_STATE state(context, link);
    intref_dialog_open_count++;
    const intptr_t result = dialog_run(intref_config_layout(), owner, config_proc, &state);
    link.report_losses_over(nullptr);
    intref_dialog_open_count--;
    return result == 1 ? 1 : 0;
}

void open_intref_dialogs(ACQ_CONTEXT& context, UiDialog* acquisition_dialog)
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
    if (identify_module(*link, owner)) {
        run_intref_config_dialog(context, *link, owner);
        link->send("syst:tty 1\r");
    }
}
