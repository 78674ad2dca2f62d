#include "nordane/front/acq_dialog.h"

#include "common/device_list.h"
#include "common/option_snapshot.h"
#include "core/assertion.h"
#include "core/dialog_help.h"
#include "core/hover_help.h"
#include "core/processes.h"
#include "core/usb/cy_device.h"
#include "nordane/front/acq_context.h"
#include "nordane/front/acq_dialog_controls.h"
#include "nordane/front/firmware_action.h"
#include "nordane/host/host_binding.h"
#include "nordane/front/instrument_picture.h"
#include "nordane/device/usb_device.h"
#include "platform/sys/clocks.h"
#include "platform/sys/device_claim.h"
#include "platform/ui/ui_app.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include <strings.h>

namespace {

// An opener that fails is reported through the host, where the user sees it.
void open_on_host_desktop(const char* path) { shell_open(path, nordane_host.warning_printf); }

}  // namespace

NORDANE_DIALOG_HOST nordane_dialog_host = {"", nullptr, open_on_host_desktop};

namespace {

constexpr uint32_t DEBUG_MODE = 0x80000000;
constexpr const char* NOT_DETECTED = "(Nordane not detected)";

ACQ_DIALOG* open_dialog = nullptr;

// Raised while the dialog's timer work runs, so no command interleaves with it.
struct BUSY_TICK {
    BUSY_TICK() { ++dialog_busy; }
    ~BUSY_TICK() { --dialog_busy; }
};

// A device arrival or removal, delivered on the back-end's thread: only queued for the GUI
// thread, where it reaches the dialog if that is still open.
void device_message(void* window, uint32_t message)
{
    post_to_gui_thread([window, message] {
        ACQ_DIALOG* state = open_dialog;
        if (!state || state != window || state->dialog == nullptr)
            return;
        if (message == USB_DEVICE_ARRIVAL || message == USB_DEVICE_REMOVE_COMPLETE) {
            dialog_enable(state->dialog, IDC_DEVICES, false);
            state->context.start_device_enum();
        }
    });
}

bool checked(UiDialog* dialog, int id) { return dialog_check(dialog, id) != 0; }

void enable(UiDialog* dialog, int id, bool on) { dialog_enable(dialog, id, on); }

// The whole dialog without the debug flag: the spectrum check box is hidden and the other
// measurements move over by half its width, so the group stays centred.
void hide_spectrum_check(UiDialog* dialog)
{
    ControlRect spectrum;
    dialog_control_rect(dialog, IDC_MEASURE_SPECTRUM, &spectrum);
    dialog_show(dialog, IDC_MEASURE_SPECTRUM, false);
    for (int id : {IDC_MEASURE_STABILITY, IDC_MEASURE_PM, IDC_MEASURE_AM}) {
        ControlRect r;
        dialog_control_rect(dialog, id, &r);
        r.x += spectrum.width / 2;
        dialog_move_control(dialog, id, r);
    }
}

// Restore Defaults: every option back to its default but "Overlapped"; the device list is shown
// afresh on the next tick.
void restore_defaults(ACQ_DIALOG& state)
{
    ACQ_CONTEXT& context = state.context;
    const bool overlapped = context.settings->overlapped.value;
    context.free_settings();
    if (!context.create_settings())
        return;
    shift_duration_type(context, -1);
    context.option_store.put("Overlapped", overlapped ? "True" : "False");
    state.fill_controls();
    state.refill_devices = true;
    context.forget_selected_device();
}

// The chosen unit, when no run can have it: one whose claim cannot be made (the lock folder, or
// its lock file, refused), or one taken by a run since the list last showed it free, which the
// list shows in use on the next tick. A box says why the dialog stays open.
bool chosen_unit_unusable(ACQ_CONTEXT& context)
{
    const char* unit = context.settings->device_id.value;
    if (const std::string refusal = device_claim_refusal(unit); !refusal.empty()) {
        context.report_error(context.flags, "%s", refusal.c_str());
        return true;
    }
    if (!device_claimed(unit))
        return false;
    context.refresh_in_use_marks();
    context.report_error(context.flags, "%s", unit_in_use_text(NORDANE_NAME, unit).c_str());
    return true;
}

void start_measurement(ACQ_DIALOG& state)
{
    if (chosen_unit_unusable(state.context) || !state.read_controls())
        return;
    shift_duration_type(state.context, 1);
    if (state.context.validate_setup())
        state.end_dialog(1);
}

void init_dialog(ACQ_DIALOG& state, UiDialog* dialog)
{
    ACQ_CONTEXT& context = state.context;
    state.dialog = dialog;
    context.dialog = dialog_window(dialog);
    open_dialog = &state;
    set_usb_notify_hook(device_message);
    state.device_notification = std::make_unique<CCyDevice>(&state, NORDANE_GUID, false);
    // Units already attached send no arrival: list them now.
    dialog_enable(dialog, IDC_DEVICES, false);
    context.start_device_enum();
    dialog_set_timer(dialog, ACQ_TIMER_ID, ACQ_TIMER_MS);
    reset_hover_help();
    place_dialog(dialog, acq_dialog_spec().title);
    dialog_set_picture(dialog, IDC_INSTRUMENT_PICTURE, paint_instrument_picture, nullptr);
    for (const char* caption : TAB_CAPTIONS)
        dialog_add_item(dialog, IDC_TABS, caption);
    // A stored page outside the four opens the first.
    const int page = context.settings->property_page.value;
    dialog_set_selection(dialog, IDC_TABS, page >= 0 && page < TAB_COUNT ? page : 0);
    state.create_tab_pages();
    if (!(context.flags & DEBUG_MODE))
        hide_spectrum_check(dialog);
    shift_duration_type(context, -1);
    state.fill_controls();
    state.update_controls();
    state.select_tab();
}

void timer_tick(ACQ_DIALOG& state)
{
    BUSY_TICK busy;
    state.update_controls();
    poll_hover_help(state.dialog, control_help_text, HELP_REST_MS, &state, IDC_TABS, state.visible_page(), 0);
}

}  // namespace

void shift_duration_type(ACQ_CONTEXT& context, int by)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", context.settings->duration_type.value + by);
    context.option_store.put("Duration Type", text);
}

ACQ_DIALOG::ACQ_DIALOG(ACQ_CONTEXT& request_context) : context(request_context) {}

ACQ_DIALOG::~ACQ_DIALOG()
{
    if (open_dialog == this)
        open_dialog = nullptr;
    context.dialog = nullptr;
}

ACQ_DIALOG* open_acquisition_dialog() { return open_dialog; }

void ACQ_DIALOG::create_tab_pages()
{
    for (int tab = 0; tab < TAB_COUNT; ++tab) {
        pages[tab] = dialog_create_page(dialog, IDC_TABS, tab_page_spec(tab), tab_dialog_proc, this);
        VX_ASSERT(pages[tab] != nullptr);
    }
}

void ACQ_DIALOG::fill_controls()
{
    KVBASE& store = context.option_store;
    store.to_dialog(dialog, false, false);
    for (UiDialog* page : pages)
        if (page)
            store.to_dialog(page, true, false);
}

bool ACQ_DIALOG::read_controls()
{
    KVBASE& store = context.option_store;
    if (!store.from_dialog(dialog, nullptr, false))
        return false;
    for (UiDialog* page : pages)
        if (page && !store.from_dialog(page, nullptr, false))
            return false;
    return true;
}

void ACQ_DIALOG::select_tab()
{
    const int tab = dialog_selection(dialog, IDC_TABS);
    VX_ASSERT(tab >= 0 && tab < TAB_COUNT);
    char page[16];
    std::snprintf(page, sizeof page, "%d", tab);
    context.option_store.put("Property Page", page);
    if (current_tab >= 0 && pages[current_tab]) {
        dialog_show_page(pages[current_tab], false);
        dialog_enable_page(pages[current_tab], false);
    }
    current_tab = tab;
    dialog_enable_page(pages[tab], true);
    dialog_show_page(pages[tab], true);
}

UiDialog* ACQ_DIALOG::visible_page() const { return current_tab >= 0 ? pages[current_tab] : nullptr; }

void ACQ_DIALOG::update_controls()
{
    UiDialog* stability = pages[0];
    UiDialog* noise = pages[1];
    const bool s = checked(dialog, IDC_MEASURE_STABILITY);
    const bool p = checked(dialog, IDC_MEASURE_PM);
    const bool a = checked(dialog, IDC_MEASURE_AM);
    const bool f = checked(dialog, IDC_MEASURE_SPECTRUM) && (context.flags & DEBUG_MODE);

    for (int id : {IDC_BIN_DENSITY, IDC_BIN_THRESHOLD, IDC_TRACE_HISTORY, IDC_MEASUREMENT_BW})
        enable(stability, id, s);
    const bool duration = s || dialog_selection(dialog, IDC_RUN_UNTIL) != RUN_UNTIL_MANUAL;
    enable(dialog, IDC_DURATION, duration);
    enable(dialog, IDC_DURATION_TYPE, duration);
    enable(dialog, IDC_RUN_UNTIL, true);

    const bool spectra = p || a || f;
    for (int id : {IDC_OVERLAPPED, IDC_ATTENUATE_SPURS, IDC_SPUR_THRESHOLD, IDC_GRAPH_TOP, IDC_GRAPH_BOTTOM,
                   IDC_GRAPH_LEFT, IDC_GRAPH_RIGHT, IDC_FFT_WINDOW})
        enable(noise, id, spectra);
    enable(noise, IDC_AM_GAIN, a);
    enable(noise, IDC_PN_GAIN, p);
    enable(dialog, IDC_AUTO_DUT, p);
    const bool dut_fields = p && !checked(dialog, IDC_AUTO_DUT);
    enable(noise, IDC_SCALE_PN, dut_fields);
    enable(noise, IDC_SCALE_JITTER, dut_fields);
    enable(dialog, IDC_DUT_FREQ, dut_fields);

    enable(dialog, IDC_REF_FREQ, !checked(dialog, IDC_AUTO_REF));
    enable(dialog, IDC_INPUT_FREQ, !checked(dialog, IDC_AUTO_INPUT));

    if (!context.enumeration_running()) {
        const bool scan = in_use_refresh.due(monotonic_ms()) && context.refresh_in_use_marks();
        bool changed = false;
        const std::vector<std::string> list = context.device_list_copy(&changed);
        if (changed || refill_devices) {
            refill_devices = false;
            const std::string kept = dialog_item_text(dialog, IDC_DEVICES, dialog_selection(dialog, IDC_DEVICES));
            std::vector<std::string> shown;
            std::copy_if(list.begin(), list.end(), std::back_inserter(shown),
                         [](const std::string& text) { return !text.empty(); });
            if (shown.empty())
                shown.emplace_back(NOT_DETECTED);
            dialog_clear_items(dialog, IDC_DEVICES);
            for (const std::string& text : shown)
                dialog_add_item(dialog, IDC_DEVICES, text.c_str());
            const NORDANE_SETTINGS& chosen = *context.settings;
            dialog_set_selection(dialog, IDC_DEVICES,
                                 chosen_device_item(shown, kept,
                                                    device_entry(chosen.instrument.value, chosen.device_id.value,
                                                                 chosen.options.value)));
        }
        const int selection = dialog_selection(dialog, IDC_DEVICES);
        const std::string text = dialog_item_text(dialog, IDC_DEVICES, selection);
        chosen_in_use = device_text_in_use(text);
        if (selection >= 0 && selection < DEVICE_LIST_SIZE && !chosen_in_use &&
            strcasecmp(text.c_str(), context.selected_device_text()) != 0) {
            context.select_device(text.c_str());
            dialog_set_text(pages[2], IDC_ADC_CLOCK, context.settings->adc_clock.entry->str());
        }
        enable(dialog, IDC_DEVICES, true);
        if (scan)
            context.start_device_enum();
    }

    // A unit that a run holds is listed as in use and cannot be started.
    enable(dialog, id_ok, (s || p || a || f) && context.settings->device_id.value[0] != '\0' && !chosen_in_use);
}

void ACQ_DIALOG::end_dialog(int result)
{
    context.wait_for_enumeration();
    device_notification.reset();
    for (UiDialog*& page : pages) {
        if (page)
            dialog_destroy_page(page);
        page = nullptr;
    }
    current_tab = -1;
    ended = true;
    dialog_kill_timer(dialog, ACQ_TIMER_ID);
    dialog_end(dialog, result);
}

bool acq_dialog_proc(UiDialog* dialog, DialogEvent event, int id, int code, void* user)
{
    ACQ_DIALOG& state = *static_cast<ACQ_DIALOG*>(user);
    switch (event) {
    case DialogEvent::init:
        init_dialog(state, dialog);
        return true;
    case DialogEvent::timer:
        if (id == ACQ_TIMER_ID)
            timer_tick(state);
        return true;
    case DialogEvent::command:
        // Nothing interleaves with a tick or a firmware update, not even Escape or the close box.
        if (dialog_busy != 0)
            return true;
        if (id == IDC_TABS && code == notify_selection_changed) {
            state.select_tab();
            return true;
        }
        if (code != notify_clicked)
            return false;
        switch (id) {
        case id_ok:
            start_measurement(state);
            return true;
        case id_cancel:
            state.end_dialog(0);
            nordane_host.status_printf("Cancelled");
            return true;
        case IDC_RESTORE_DEFAULTS:
            restore_defaults(state);
            return true;
        default:
            return false;
        }
    }
    return false;
}

int show_acquisition_dialog(UiWindow* parent, ACQ_CONTEXT& context)
{
    const OPTION_SNAPSHOT opened(context.option_store);
    ACQ_DIALOG state(context);
    if (dialog_run(acq_dialog_spec(), parent, acq_dialog_proc, &state) == 1)
        return 1;
    opened.restore(context.option_store);
    return 0;
}
