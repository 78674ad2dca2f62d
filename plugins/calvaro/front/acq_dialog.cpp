#include "calvaro/front/acq_dialog.h"

#include "calvaro/front/acq_context.h"
#include "calvaro/front/acq_dialog_help.h"
#include "calvaro/front/acquire_entry.h"
#include "calvaro/front/dialog_ids.h"
#include "calvaro/front/dialog_layouts.h"
#include "calvaro/host/host_binding.h"
#include "calvaro/front/intref_dialogs.h"
#include "calvaro/front/options_dialog.h"
#include "calvaro/front/role_diagrams.h"
#include "calvaro/device/device_scan.h"
#include "calvaro/device/instrument_identity.h"
#include "calvaro/device/io_context.h"
#include "calvaro/device/usb_device.h"
#include "common/device_list.h"
#include "common/option_snapshot.h"
#include "core/usb/cy_device.h"
#include "core/dialog_help.h"
#include "core/dialog_items.h"
#include "core/hover_help.h"
#include "core/message_boxes.h"
#include "core/text_helpers.h"
#include "platform/sys/clocks.h"
#include "platform/sys/device_claim.h"
#include "platform/ui/top_window.h"
#include "platform/ui/ui_app.h"
#include "platform/ui/virtual_keys.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <strings.h>

int firmware_busy = 0;

namespace {

constexpr uint32_t DEBUG_MODE = 0x80000000;
constexpr char NOT_DETECTED[] = "(Brisvale 77300A not detected)";
constexpr int ROLE_MANUAL = 0;

// Stability and noise reference of each row for roles 1 to 7, and the rows they enable.
struct ROLE_PRESET {
    int stability[4];
    int noise[4];
    bool enabled[4];
};
constexpr ROLE_PRESET ROLE_PRESETS[8] = {
    {},
    {{0, 1, 0, 3}, {0, 1, 0, 1}, {true, true, true, true}},
    {{0, 1, 0, 1}, {0, 1, 0, 1}, {true, true, true, true}},
    {{0, 1, 0, 1}, {0, 1, 0, 1}, {true, true, true, true}},
    {{0, 1, 0, 0}, {0, 1, 2, 3}, {true, false, true, true}},
    {{0, 0, 0, 0}, {0, 1, 2, 3}, {true, true, true, true}},
    {{1, 2, 0, 3}, {0, 1, 0, 1}, {true, true, true, true}},
    {{0, 1, 0, 1}, {0, 1, 0, 1}, {true, true, true, true}},
};

enum FREQ_MODE { ROUND_TO_NEAREST = 0, EQUAL_TO_REFERENCE = 1, SPECIFY = 2 };

bool contains_any_case(const std::string& text, const char* part)
{
    return stristr(text.c_str(), part) != nullptr;
}

bool noise_blocked_by_role(int role)
{
    return role == 4 || role == 5;
}

std::string channel_option(int row, const char* suffix)
{
    char name[32];
    std::snprintf(name, sizeof name, "$CH%d_%s", row + 1, suffix);
    return name;
}

// The acquisition dialog that device notices reach (one at a time: it is modal).
std::atomic<ACQ_DIALOG*> watching{nullptr};

void paint_diagram(UiDialog*, int id, gfx::Surface& surface, void*)
{
    paint_role_diagram(id, surface);
}

bool acq_dialog_proc(UiDialog* d, DialogEvent event, int id, int code, void* user)
{
    auto* self = static_cast<ACQ_DIALOG*>(user);
    switch (event) {
    case DialogEvent::init:
        self->init(d);
        return true;
    case DialogEvent::timer:
        if (id == ACQ_DIALOG_TIMER)
            self->tick();
        return true;
    case DialogEvent::command:
        return self->command(id, code);
    }
    return false;
}

}  // namespace

void acq_dialog_device_notice(void* window, uint32_t message)
{
    if (message != USB_DEVICE_ARRIVAL && message != USB_DEVICE_REMOVE_COMPLETE)
        return;
    post_to_gui_thread([window] {
        auto* self = static_cast<ACQ_DIALOG*>(window);
        if (watching.load() == self)
            self->devices_changed();
    });
}

ACQ_DIALOG::ACQ_DIALOG(ACQ_CONTEXT& owner) : context(owner) {}

ACQ_DIALOG::~ACQ_DIALOG()
{
    stop_watching();
}

void ACQ_DIALOG::stop_watching()
{
    ACQ_DIALOG* self = this;
    watching.compare_exchange_strong(self, nullptr);
    device_watch.reset();
    if (enumeration.joinable())
        enumeration.join();
}

void ACQ_DIALOG::devices_changed()
{
    int idle = 0;
    if (!context.live_thread_active.compare_exchange_strong(idle, 1))
        return;
    if (enumeration.joinable())
        enumeration.join();
    enumeration = std::thread([this] { context.enumerate_devices(); });
}

int ACQ_DIALOG::run(UiWindow* owner)
{
    const OPTION_SNAPSHOT opened(context.option_store);
    const intptr_t result = dialog_run(acq_dialog_layout(), owner, acq_dialog_proc, this);
    stop_watching();
    context.acq_dialog = nullptr;
    dialog = nullptr;
    const int answer = result < 0 ? ACQ_DIALOG_CANCELLED : static_cast<int>(result);
    if (answer == ACQ_DIALOG_CANCELLED)
        opened.restore(context.option_store);
    return answer;
}

void ACQ_DIALOG::init(UiDialog* d)
{
    dialog = d;
    context.acq_dialog = dialog_window(d);
    dialog_enable(d, IDC_DEBUG_BUTTON, (context.flags & DEBUG_MODE) != 0);
    for (int id = IDC_DIAGRAM_FIRST; id <= IDC_DIAGRAM_LAST; ++id)
        dialog_set_picture(d, id, paint_diagram, nullptr);
    context.enumerate_or_wait();
    set_usb_notify_hook(acq_dialog_device_notice);
    device_watch = std::make_unique<CCyDevice>(this, CALVARO_GUID, false);
    watching = this;
    dialog_set_timer(d, ACQ_DIALOG_TIMER, ACQ_DIALOG_TICK_MS);
    reset_hover_help();
    place_dialog(d, ACQ_DIALOG_TITLE);
    settings_to_dialog(d, false, false);
    update_main_controls();
}

void ACQ_DIALOG::tick()
{
    if (dialog_busy_count > 0)
        return;
    dialog_busy_count++;
    update_main_controls();
    poll_hover_help(dialog, acq_dialog_help, HOVER_HELP_REST_MS, this, 0, nullptr, IDC_ROLE);
    dialog_busy_count--;
}

bool ACQ_DIALOG::command(int id, int code)
{
    if (dialog_busy_count > 0)
        return true;
    if (id >= IDC_MEASURE_STABILITY && id <= IDC_MEASURE_AM ? code == notify_clicked
        : id >= IDC_CH_ENABLE && id < IDC_CH_ENABLE + 4 ? code == notify_clicked
                                                         : false) {
        update_channel_rows();
        apply_pending_states();
        return true;
    }
    if (code == notify_selection_changed &&
        (id == IDC_EXT_CONVERTER || id == IDC_ROLE || (id >= IDC_CH_MODE && id < IDC_CH_MODE + 4))) {
        update_main_controls();
        if (id == IDC_ROLE)
            acq_dialog_help(this, dialog, IDC_ROLE);
        return true;
    }
    if (code != notify_clicked)
        return false;
    switch (id) {
    case id_ok:
        if (accept_setup())
            end_dialog(ACQ_DIALOG_START);
        return true;
    case id_cancel:
        end_dialog(ACQ_DIALOG_CANCELLED);
        calvaro_host.status_printf("Cancelled");
        return true;
    case IDC_RESTORE_DEFAULTS:
        restore_defaults();
        return true;
    case IDC_SAVE_SCRIPT:
        if (dialog_to_settings(dialog) && context.check_three_cornered_hat() && context.validate_setup(true))
            save_acquisition_script(context, reinterpret_cast<VXL_WINDOW>(dialog_window(dialog)));
        return true;
    case IDC_MORE_OPTIONS:
        run_options_dialog(*this, ui::key_held(vk::shift));
        return true;
    case IDC_INTREF:
        if (!dialog_is_enabled(dialog, id_ok))
            end_dialog(ACQ_DIALOG_MODULE_OF_RUN);
        else
            connect_module();
        return true;
    default:
        return false;
    }
}

// The chosen unit, when no run can have it: one whose claim cannot be made (the lock folder, or
// its lock file, refused), or one taken by a run since the list last showed it free, which the
// list shows in use on the next tick. A box says why the dialog stays open.
bool ACQ_DIALOG::chosen_unit_unusable()
{
    const char* unit = context.settings->device_id.value;
    if (const std::string refusal = device_claim_refusal(claim_name(unit)); !refusal.empty()) {
        context.report_error(context.flags, "%s", refusal.c_str());
        return true;
    }
    if (!device_claimed(claim_name(unit)))
        return false;
    context.refresh_in_use_marks();
    context.report_error(context.flags, "%s", unit_in_use_text(PRODUCT_MODEL, unit).c_str());
    return true;
}

bool ACQ_DIALOG::accept_setup()
{
    if (chosen_unit_unusable() || !dialog_to_settings(dialog))
        return false;
    if (context.settings->role.value == ROLE_MANUAL)
        channel_controls_to_settings();
    return context.check_three_cornered_hat() && context.validate_setup(true);
}

void ACQ_DIALOG::restore_defaults()
{
    const std::string power_plan = context.option_store.find("Power plan")->str();
    const std::string overlapped = context.option_store.find("Overlapped")->str();
    context.free_settings();
    context.create_settings();
    context.option_store.put("Overlapped", overlapped.c_str());
    context.option_store.put("Power plan", power_plan.c_str());
    context.option_store.put("$role_override", "0");
    settings_to_dialog(dialog, false, false);
    refill_devices = true;
    selected_text.clear();
    update_main_controls();
}

void ACQ_DIALOG::connect_module()
{
    dialog_busy_count++;
    ui::show_wait_cursor(true);
    open_intref_dialogs(context, dialog);
    ui::show_wait_cursor(false);
    dialog_busy_count--;
}

void ACQ_DIALOG::end_dialog(int result)
{
    stop_watching();
    dialog_kill_timer(dialog, ACQ_DIALOG_TIMER);
    dialog_end(dialog, result);
}

void ACQ_DIALOG::settings_to_dialog(UiDialog* d, bool set_enabled, bool lists_only)
{
    context.option_store.to_dialog(d, set_enabled, lists_only);
    if (dialog_has_control(d, IDC_DURATION_TYPE))
        dialog_set_selection(d, IDC_DURATION_TYPE, context.settings->duration_type.value - 1);
    if (dialog_has_control(d, IDC_SYSTEM_POWER))
        fill_system_power(d, context.settings->power_plan.value);
}

bool ACQ_DIALOG::dialog_to_settings(UiDialog* d)
{
    if (!context.option_store.from_dialog(d, nullptr, false))
        return false;
    if (dialog_has_control(d, IDC_DURATION_TYPE)) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", dialog_selection(d, IDC_DURATION_TYPE) + 1);
        context.option_store.put("Duration Type", text);
    }
    return true;
}

void ACQ_DIALOG::queue_enable(int id, bool enabled)
{
    if (id >= PENDING_FIRST_ID && id <= PENDING_LAST_ID)
        pending_enable[static_cast<size_t>(id - PENDING_FIRST_ID)] = enabled ? 1 : -1;
}

void ACQ_DIALOG::queue_show(int id, bool shown)
{
    if (id >= PENDING_FIRST_ID && id <= PENDING_LAST_ID)
        pending_show[static_cast<size_t>(id - PENDING_FIRST_ID)] = shown ? 1 : -1;
}

void ACQ_DIALOG::apply_pending_states()
{
    for (int id = PENDING_FIRST_ID; id <= PENDING_LAST_ID; ++id) {
        const size_t i = static_cast<size_t>(id - PENDING_FIRST_ID);
        if (pending_enable[i] != 0)
            dialog_enable(dialog, id, pending_enable[i] > 0);
        if (pending_show[i] != 0)
            dialog_show(dialog, id, pending_show[i] > 0);
        pending_enable[i] = 0;
        pending_show[i] = 0;
    }
}

void ACQ_DIALOG::update_main_controls()
{
    for (int id : {IDC_DURATION, IDC_DURATION_TYPE, IDC_STOP_CONDITION, IDC_RATE, IDC_RATE_LABEL, IDC_NOTES, IDC_EXT_N,
                   IDC_EXT_N_LABEL, IDC_EXT_LO_LABEL, IDC_EXT_LO_UNIT, IDC_EXT_LO, IDC_EXT_CONVERTER, IDC_EXT_USING,
                   IDC_TRACE, IDC_MEASURE_STABILITY, IDC_MEASURE_PM, IDC_MEASURE_AM, IDC_ROLE, IDC_INTREF,
                   IDC_RESTORE_DEFAULTS, IDC_SAVE_SCRIPT, IDC_MORE_OPTIONS})
        queue_enable(id, false);
    for (int n = 0; n < 4; ++n)
        queue_enable(IDC_CH_LABEL + n, false);
    fill_device_combo();

    const int selection = dialog_selection(dialog, IDC_DEVICE);
    const std::string text =
        selection >= 0 && selection < DEVICE_LIST_SIZE ? dialog_item_text(dialog, IDC_DEVICE, selection) : "";
    const bool usable = selection >= 0 && selection < DEVICE_LIST_SIZE && text.find("not detected") == std::string::npos;
    const bool in_use = device_text_in_use(text);
    const bool module = contains_any_case(text, "INTREF") || text.find("IR") != std::string::npos;
    queue_enable(IDC_INTREF, module);
    if (!usable || in_use) {
        dialog_enable(dialog, id_ok, false);
        update_channel_rows();
        apply_pending_states();
        return;
    }
    for (int id : {IDC_TRACE, IDC_NOTES, IDC_MEASURE_STABILITY, IDC_MEASURE_PM, IDC_MEASURE_AM, IDC_ROLE,
                   IDC_RESTORE_DEFAULTS, IDC_SAVE_SCRIPT, IDC_MORE_OPTIONS})
        queue_enable(id, true);
    for (int n = 0; n < 4; ++n)
        queue_enable(IDC_CH_LABEL + n, true);
    if (context.settings->role_override.value == 0 && dialog_selection(dialog, IDC_ROLE) == 1) {
        dialog_set_selection(dialog, IDC_ROLE, 2);
        context.option_store.put("$role_override", "1");
        applied_role = -1;
    }
    update_channel_rows();

    queue_enable(IDC_MEASURE_STABILITY, true);
    queue_enable(IDC_MEASURE_PM, !noise_blocked_by_role(applied_role));
    queue_enable(IDC_MEASURE_AM, !noise_blocked_by_role(applied_role));
    const bool s = dialog_check(dialog, IDC_MEASURE_STABILITY) != 0;
    const bool n = !noise_blocked_by_role(applied_role) &&
                   (dialog_check(dialog, IDC_MEASURE_PM) != 0 || dialog_check(dialog, IDC_MEASURE_AM) != 0);
    dialog_enable(dialog, id_ok, s || n);
    if (s) {
        queue_enable(IDC_RATE, true);
        queue_enable(IDC_RATE_LABEL, true);
    }
    if (s || n) {
        for (int id : {IDC_EXT_CONVERTER, IDC_EXT_USING, IDC_DURATION, IDC_DURATION_TYPE, IDC_STOP_CONDITION})
            queue_enable(id, true);
        if (!s && dialog_selection(dialog, IDC_STOP_CONDITION) == 1) {
            queue_enable(IDC_DURATION, false);
            queue_enable(IDC_DURATION_TYPE, false);
        }
        const int converter = dialog_selection(dialog, IDC_EXT_CONVERTER);
        if (converter == 1 || converter == 2)
            for (int id : {IDC_EXT_LO_LABEL, IDC_EXT_LO_UNIT, IDC_EXT_LO})
                queue_enable(id, true);
        else if (converter == 3)
            for (int id : {IDC_EXT_N_LABEL, IDC_EXT_N})
                queue_enable(id, true);
    }
    apply_pending_states();
}

void ACQ_DIALOG::fill_device_combo()
{
    if (context.live_thread_active.load() > 0)
        return;
    const bool scan = in_use_refresh.due(monotonic_ms()) && context.refresh_in_use_marks();
    bool changed = false;
    const std::vector<DEVICE_LIST_ENTRY> list = context.device_list_copy(&changed);
    if (changed || refill_devices) {
        refill_devices = false;
        const std::string kept = dialog_item_text(dialog, IDC_DEVICE, dialog_selection(dialog, IDC_DEVICE));
        std::vector<std::string> shown;
        for (bool in_use : {false, true})
            for (const DEVICE_LIST_ENTRY& entry : list)
                if (entry.name[0] != '\0' && entry.in_use == in_use)
                    shown.push_back(device_list_text(entry));
        if (shown.empty())
            shown.emplace_back(NOT_DETECTED);
        const ACQ_SETTINGS& s = *context.settings;
        dialog_clear_items(dialog, IDC_DEVICE);
        for (const std::string& text : shown)
            dialog_add_item(dialog, IDC_DEVICE, text.c_str());
        dialog_set_selection(dialog, IDC_DEVICE,
                             chosen_device_item(shown, kept,
                                                device_entry(s.instrument.value, s.device_id.value, s.options.value)));
    }
    const int selection = dialog_selection(dialog, IDC_DEVICE);
    if (selection >= 0 && selection < DEVICE_LIST_SIZE) {
        char text[DEVICE_ENTRY_SIZE + 16];
        safe_sprintf(text, sizeof text, "%s", dialog_item_text(dialog, IDC_DEVICE, selection).c_str());
        remove_substring_nocase(text, IN_USE_SUFFIX);
        if (strcasecmp(text, selected_text.c_str()) != 0) {
            selected_text = text;
            context.select_device(text);
        }
    }
    context.device_combo_ready = true;
    dialog_enable(dialog, IDC_DEVICE, true);
    if (scan)
        devices_changed();
}

void ACQ_DIALOG::channel_controls_to_settings()
{
    KVBASE& store = context.option_store;
    for (int n = 0; n < 4; ++n) {
        store.put(channel_option(n, "EN").c_str(), dialog_check(dialog, IDC_CH_ENABLE + n) ? "True" : "False");
        store.put(channel_option(n, "SREF").c_str(), control_value_text(dialog, IDC_CH_SREF + n, true));
        store.put(channel_option(n, "NREF").c_str(), control_value_text(dialog, IDC_CH_NREF + n, true));
        store.put(channel_option(n, "MODE").c_str(), control_value_text(dialog, IDC_CH_MODE + n, true));
        store.put(channel_option(n, "RSPEC").c_str(), control_value_text(dialog, IDC_CH_ROUNDING + n, false));
        store.put(channel_option(n, "FSPEC").c_str(), control_value_text(dialog, IDC_CH_FSPEC + n, false));
    }
}

void ACQ_DIALOG::restore_manual_rows()
{
    const KVBASE& store = context.option_store;
    const auto value = [&](int n, const char* suffix) {
        const KVAL* e = store.find(channel_option(n, suffix).c_str());
        return e ? std::string(e->str()) : std::string();
    };
    for (int n = 0; n < 4; ++n) {
        dialog_set_check(dialog, IDC_CH_ENABLE + n, strcasecmp(value(n, "EN").c_str(), "True") == 0);
        dialog_set_selection(dialog, IDC_CH_SREF + n, std::atoi(value(n, "SREF").c_str()));
        dialog_set_selection(dialog, IDC_CH_NREF + n, std::atoi(value(n, "NREF").c_str()));
        dialog_set_selection(dialog, IDC_CH_MODE + n, std::atoi(value(n, "MODE").c_str()));
        dialog_set_text(dialog, IDC_CH_ROUNDING + n, value(n, "RSPEC").c_str());
        dialog_set_text(dialog, IDC_CH_FSPEC + n, value(n, "FSPEC").c_str());
    }
}

void ACQ_DIALOG::apply_role_preset(int role)
{
    const ROLE_PRESET& preset = ROLE_PRESETS[role];
    for (int n = 0; n < 4; ++n) {
        dialog_set_check(dialog, IDC_CH_ENABLE + n, preset.enabled[n]);
        dialog_set_selection(dialog, IDC_CH_SREF + n, preset.stability[n]);
        dialog_set_selection(dialog, IDC_CH_NREF + n, preset.noise[n]);
        dialog_set_selection(dialog, IDC_CH_MODE + n, ROUND_TO_NEAREST);
        dialog_set_text(dialog, IDC_CH_ROUNDING + n, "0.1");
    }
}

void ACQ_DIALOG::update_channel_rows()
{
    const int role = dialog_selection(dialog, IDC_ROLE);
    if (role != applied_role) {
        if (applied_role == ROLE_MANUAL)
            channel_controls_to_settings();
        if (role == ROLE_MANUAL)
            restore_manual_rows();
        else if (role >= 1 && role <= 7)
            apply_role_preset(role);
        applied_role = role;
    }
    const bool u = dialog_is_enabled(dialog, id_ok);
    const bool m = u && role == ROLE_MANUAL;
    const bool s = u && dialog_check(dialog, IDC_MEASURE_STABILITY);
    const bool p = (u && dialog_check(dialog, IDC_MEASURE_PM)) || dialog_check(dialog, IDC_MEASURE_AM);
    queue_enable(IDC_HEAD_LABEL, u);
    queue_enable(IDC_HEAD_NREF, m && p);
    queue_enable(IDC_HEAD_SREF, m && s);
    queue_enable(IDC_HEAD_FREQ, m);
    for (int n = 0; n < 4; ++n) {
        const bool c = u && dialog_check(dialog, IDC_CH_ENABLE + n);
        const int mode = dialog_selection(dialog, IDC_CH_MODE + n);
        queue_enable(IDC_CH_ENABLE + n, m);
        queue_enable(IDC_CH_LABEL + n, c);
        queue_enable(IDC_CH_NREF + n, m && c && p);
        queue_enable(IDC_CH_SREF + n, m && c && s);
        queue_enable(IDC_CH_MODE + n, m && c);
        queue_enable(IDC_CH_MHZ + n, m && c);
        queue_show(IDC_CH_MHZ + n, mode != EQUAL_TO_REFERENCE);
        queue_show(IDC_CH_ROUNDING + n, mode == ROUND_TO_NEAREST);
        queue_enable(IDC_CH_ROUNDING + n, mode == ROUND_TO_NEAREST && m && c);
        queue_show(IDC_CH_FSPEC + n, mode == SPECIFY);
        queue_enable(IDC_CH_FSPEC + n, mode == SPECIFY && m && c);
    }
}

int show_acquisition_dialog(ACQ_CONTEXT& context, VXL_WINDOW parent)
{
    ACQ_DIALOG acquisition(context);
    return acquisition.run(reinterpret_cast<UiWindow*>(parent));
}
