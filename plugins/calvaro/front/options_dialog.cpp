#include "calvaro/front/options_dialog.h"

#include "calvaro/front/acq_context.h"
#include "calvaro/front/acq_dialog.h"
#include "calvaro/front/acq_dialog_help.h"
#include "calvaro/front/acq_thread.h"
#include "calvaro/front/dialog_ids.h"
#include "calvaro/front/dialog_layouts.h"
#include "calvaro/front/firmware_update.h"
#include "calvaro/host/host_binding.h"
#include "core/dialog_help.h"
#include "core/hover_help.h"
#include "core/message_boxes.h"
#include "core/processes.h"
#include "core/text_helpers.h"
#include "platform/sys/file_ops.h"
#include "platform/sys/system_error.h"
#include "platform/ui/dialog.h"
#include "platform/ui/top_window.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include <strings.h>

namespace {

std::string shipped_documents;

constexpr const char* POWER_SCHEME_ENTRIES[4] = {"Default", "Default (High performance)", "Default (Balanced)",
                                                 "Default (Power saver)"};

std::string segment_tables_folder()
{
    return shipped_documents + "Segment tables/";
}

// Two paths name one file: equal once made canonical, or (when either is missing) equal in
// any case, as the system's own comparison is.
bool same_file(const std::string& a, const std::string& b)
{
    std::error_code ea;
    std::error_code eb;
    const std::filesystem::path ca = std::filesystem::weakly_canonical(a, ea);
    const std::filesystem::path cb = std::filesystem::weakly_canonical(b, eb);
    if (!ea && !eb && ca == cb)
        return true;
    return strcasecmp((ea ? a : ca.string()).c_str(), (eb ? b : cb.string()).c_str()) == 0;
}

void select_segment_table(UiDialog* d, bool yes_default)
{
    char path[CHOOSER_PATH_SIZE] = {};
    const std::string current = current_segment_table_path();
    std::snprintf(path, sizeof path, "%s", current.c_str());
    if (!choose_segment_table(dialog_window(d), path))
        return;
    if (same_file(path, current)) {
        owned_message_box_printf(dialog_window(d), "Error", "%s is the current segment table", path);
        return;
    }
    if (!ask_yes_no(dialog_window(d), yes_default, "Confirm", "Overwrite %s?", current.c_str()))
        return;
    const char* refusal = nullptr;
    if (const int error = copy_file_safely(path, current.c_str(), false, &refusal); error != 0) {
        if (refusal != nullptr)
            owned_message_box_printf(dialog_window(d), "Error", "CopyFile() failed: %s: %s", path, refusal);
        else
            owned_message_box_printf(dialog_window(d), "Error", "CopyFile() failed: %s",
                                     format_system_error(nullptr, 0, error));
        return;
    }
    std::error_code ignored;
    std::filesystem::permissions(current, std::filesystem::perms::owner_write, std::filesystem::perm_options::add,
                                 ignored);
}

void update_firmware(ACQ_CONTEXT& context, UiDialog* d)
{
    char path[CHOOSER_PATH_SIZE] = {};
    const std::string folder = shipped_documents + "Firmware/77300A/";
    if (open_file_dialog(dialog_window(d), path, "Update Brisvale 77300A device or option firmware",
                         "All files (*.*)\0*.*\0FPGA firmware (*.BIT)\0*.BIT\0USB firmware (*.FX2)\0*.FX2\0"
                         "Option firmware (*.HEX)\0*.HEX\0",
                         folder.c_str(), nullptr) != 1)
        return;
    dialog_busy_count++;
    route_firmware_file(context, d, path);
    dialog_busy_count--;
}

struct OPTIONS_DIALOG {
    ACQ_DIALOG& acquisition;
    bool debug;
};

bool options_dialog_proc(UiDialog* d, DialogEvent event, int id, int code, void* user)
{
    auto* self = static_cast<OPTIONS_DIALOG*>(user);
    ACQ_DIALOG& acquisition = self->acquisition;
    ACQ_CONTEXT& context = acquisition.context;
    switch (event) {
    case DialogEvent::init:
        acquisition.settings_to_dialog(d, false, false);
        dialog_set_timer(d, OPTIONS_DIALOG_TIMER, ACQ_DIALOG_TICK_MS);
        reset_hover_help();
        place_dialog(d, options_dialog_layout(self->debug).title);
        update_option_enables(d);
        return true;
    case DialogEvent::timer:
        if (dialog_busy_count > 0 || id != OPTIONS_DIALOG_TIMER)
            return true;
        dialog_busy_count++;
        update_option_enables(d);
        poll_hover_help(d, acq_options_dialog_help, HOVER_HELP_REST_MS, &context, 0, nullptr, 0);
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
        if (acquisition.dialog_to_settings(d) && context.validate_setup(true)) {
            dialog_kill_timer(d, OPTIONS_DIALOG_TIMER);
            dialog_end(d, 1);
        }
        return true;
    case id_cancel:
        dialog_kill_timer(d, OPTIONS_DIALOG_TIMER);
        dialog_end(d, 0);
        return true;
    case IDC_EDIT_SEGMENTS: {
        // The current table in the desktop's editor; nothing waits for it.
        const std::string path = current_segment_table_path();
        std::printf("Win32Exec(\"%s\")\n", path.c_str());
        std::fflush(stdout);
        shell_open(path.c_str(), calvaro_host.warning_printf);
        return true;
    }
    case IDC_SELECT_TABLE:
        select_segment_table(d, context.yes_default);
        return true;
    case IDC_UPDATE_FIRMWARE:
        update_firmware(context, d);
        return true;
    default:
        return false;
    }
}

// Switches a group of controls when its state differs from the wanted one.
void switch_group(UiDialog* d, std::initializer_list<int> ids, bool enabled)
{
    if (dialog_has_control(d, *ids.begin()) && dialog_is_enabled(d, *ids.begin()) != enabled)
        for (int id : ids)
            dialog_enable(d, id, enabled);
}

bool confirm_firmware_update(ACQ_CONTEXT& context, UiDialog* owner, const char* duration)
{
    return ask_yes_no(dialog_window(owner), context.yes_default, "Warning",
                      "This operation may take %s.  Please do not interrupt, disconnect, or power down the PC or "
                      "77300A during the update process.\n\nAre you sure you would like to proceed?",
                      duration);
}

void show_firmware_outcome(UiDialog* owner, const FIRMWARE_OUTCOME& outcome)
{
    if (!outcome.caption.empty())
        owned_message_box_printf(dialog_window(owner), outcome.caption.c_str(), "%s", outcome.text.c_str());
    if (!outcome.summary.empty())
        owned_message_box_printf(dialog_window(owner), "Error", "%s", outcome.summary.c_str());
}

// After a file was tried the dialog goes on unless the unit was in use or could not be reached.
bool instrument_firmware_update(ACQ_CONTEXT& context, UiDialog* owner, const char* path)
{
    if (!confirm_firmware_update(context, owner, "three to five minutes"))
        return true;
    const FIRMWARE_OUTCOME outcome = update_instrument_firmware(context, path);
    show_firmware_outcome(owner, outcome);
    if (outcome.reached && strcasecmp(std::filesystem::path(path).extension().c_str(), ".fx2") == 0)
        context.enumerate_or_wait();
    return outcome.reached;
}

// The module's update closes the dialog once it was tried.
bool intref_firmware_update(ACQ_CONTEXT& context, UiDialog* owner, const char* path)
{
    if (!confirm_firmware_update(context, owner, "30-60 seconds"))
        return true;
    show_firmware_outcome(owner, update_intref_firmware(context, path));
    return false;
}

}  // namespace

CALVARO_POWER_SCHEME calvaro_active_power_scheme = active_power_scheme;
CALVARO_FIRMWARE_UPDATE calvaro_update_instrument_firmware = instrument_firmware_update;
CALVARO_FIRMWARE_UPDATE calvaro_update_intref_firmware = intref_firmware_update;

void set_documents_folder(const char* folder)
{
    shipped_documents = folder ? folder : "";
}

const std::string& documents_folder()
{
    return shipped_documents;
}

std::string current_segment_table_path()
{
    return segment_tables_folder() + "CURRENT_77300A_PN.TXT";
}

int run_options_dialog(ACQ_DIALOG& acquisition, bool debug)
{
    OPTIONS_DIALOG self{acquisition, debug};
    const intptr_t result =
        dialog_run(options_dialog_layout(debug), dialog_window(acquisition.dialog), options_dialog_proc, &self);
    return result == 1 ? 1 : 0;
}

void fill_system_power(UiDialog* d, int power_plan)
{
    const int scheme = calvaro_active_power_scheme();
    dialog_clear_items(d, IDC_SYSTEM_POWER);
    dialog_add_item(d, IDC_SYSTEM_POWER, POWER_SCHEME_ENTRIES[scheme >= 1 && scheme <= 3 ? scheme : 0]);
    for (const char* plan : {"High performance", "Balanced", "Power saver"})
        dialog_add_item(d, IDC_SYSTEM_POWER, plan);
    dialog_set_selection(d, IDC_SYSTEM_POWER, std::clamp(power_plan, 0, 3));
}

void update_option_enables(UiDialog* d)
{
    if (dialog_has_control(d, IDC_AUTO_CLOCK))
        switch_group(d, {IDC_ADC_CLOCK, IDC_ADC_CLOCK_LABEL, IDC_ADC_CLOCK_UNIT}, !dialog_check(d, IDC_AUTO_CLOCK));
    if (dialog_has_control(d, IDC_AUTOSCALE_DEVIATION)) {
        const bool manual = !dialog_check(d, IDC_AUTOSCALE_DEVIATION);
        switch_group(d, {IDC_MIN_SIGMA, IDC_MIN_SIGMA + 1, IDC_MIN_SIGMA + 2, IDC_MAX_TAU, IDC_LIMIT_LABEL_FIRST,
                         IDC_LIMIT_LABEL_FIRST + 1, IDC_LIMIT_LABEL_FIRST + 2, IDC_LIMIT_LABEL_FIRST + 3,
                         IDC_LIMIT_LABEL_FIRST + 4, IDC_LIMIT_LABEL_LAST},
                     manual);
    }
}

bool choose_segment_table(UiWindow* owner, char* path)
{
    const std::string folder = segment_tables_folder();
    return open_file_dialog(owner, path, "Select segment table", "Segment tables (*.TXT)\0*.TXT\0", folder.c_str(),
                            nullptr) == 1;
}

bool route_firmware_file(ACQ_CONTEXT& context, UiDialog* owner, const char* path)
{
    CALVARO_FIRMWARE_UPDATE update = nullptr;
    if (stristr(path, "77300A_option_IR"))
        update = calvaro_update_intref_firmware;
    else if (stristr(path, "77300A"))
        update = calvaro_update_instrument_firmware;
    else {
        owned_message_box_printf(dialog_window(owner), "Error",
                                 "File '%s' does not appear to contain 77300A-compatible firmware", path);
        return true;
    }
    firmware_busy++;
    ui::show_wait_cursor(true);
    const bool result = update ? update(context, owner, path) : true;
    ui::show_wait_cursor(false);
    firmware_busy--;
    return result;
}
