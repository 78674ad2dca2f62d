// The tab pages' procedure: the segment-table editor and chooser, the firmware update and the
// measurement script.
#include "nordane/front/acq_context.h"
#include "nordane/front/acq_dialog.h"
#include "nordane/front/acq_dialog_controls.h"
#include "nordane/front/acquire_entry.h"
#include "nordane/front/firmware_action.h"

#include "core/assertion.h"
#include "core/file_choosers.h"
#include "core/message_boxes.h"
#include "core/safe_file.h"
#include "platform/sys/regular_file.h"
#include "platform/ui/top_window.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr uint32_t DEVELOPMENT_MODE = 0x20000000;
constexpr const char* SEGMENT_TABLE_FOLDER = "Segment tables";
constexpr const char* CURRENT_SEGMENT_TABLE = "CURRENT_NORDANE_PN.TXT";

std::string segment_table_folder() { return std::string(nordane_dialog_host.common_folder) + SEGMENT_TABLE_FOLDER; }

std::string current_segment_table() { return segment_table_folder() + "/" + CURRENT_SEGMENT_TABLE; }

// The current segment table in the desktop's editor; nothing waits for it.
void edit_segment_table()
{
    const std::string path = current_segment_table();
    std::printf("Win32Exec(\"%s\")\n", path.c_str());
    std::fflush(stdout);
    nordane_dialog_host.open_document(path.c_str());
}

// The chosen file's bytes written over the current table through a temporary file, so a failed
// copy leaves the old table whole; the copy is writable whatever the source's permissions. A
// chosen path that is not a regular file is refused unread (see opening).
bool copy_segment_table(const char* from, const std::string& to, READ_OPENING& opening)
{
    std::string bytes;
    if (!read_regular_file(from, bytes, opening) || !save_bytes_safely(to.c_str(), bytes.data(), bytes.size()))
        return false;
    std::error_code error;
    std::filesystem::permissions(to, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, error);
    return !error;
}

void select_segment_table(ACQ_CONTEXT& context)
{
    const std::string folder = segment_table_folder();
    const std::string current = current_segment_table();
    char chosen[CHOOSER_PATH_SIZE] = "";
    if (!open_file_dialog(context.dialog, chosen, "Select segment table",
                          "Segment tables (*.TXT)\0*.TXT\0All files (*.*)\0*.*\0", folder.c_str(), nullptr))
        return;
    // The same file under any name (a link, another spelling of the path) is the current table.
    std::error_code error;
    if (std::filesystem::equivalent(chosen, current, error)) {
        owned_message_box_printf(context.dialog, "Error", "%s is the current segment table", chosen);
        return;
    }
    if (!ask_yes_no(context.dialog, context.yes_default, "Confirm", "Overwrite %s?", current.c_str()))
        return;
    READ_OPENING opening;
    if (!copy_segment_table(chosen, current, opening)) {
        if (opening.refusal != nullptr)
            owned_message_box_printf(context.dialog, "Error", "CopyFile() failed: %s: %s", chosen, opening.refusal);
        else
            owned_message_box_printf(context.dialog, "Error", "CopyFile() failed");
    }
}

void update_firmware(ACQ_CONTEXT& context)
{
    char chosen[CHOOSER_PATH_SIZE] = "";
    if (open_file_dialog(context.dialog, chosen, "Update firmware",
                         "FPGA firmware (*.BIT)\0*.BIT\0Controller firmware (*.FX2)\0*.FX2\0All files (*.*)\0*.*\0",
                         nullptr, nullptr)) {
        // The wait cursor over the dialogs while the update holds them busy.
        ui::show_wait_cursor(true);
        update_firmware_from_file(context, chosen);
        ui::show_wait_cursor(false);
    }
}

void save_measurement_script(ACQ_DIALOG& state, UiDialog* page)
{
    ACQ_CONTEXT& context = state.context;
    if (!state.read_controls())
        return;
    shift_duration_type(context, 1);
    if (context.validate_setup() && nordane_dialog_host.save_acquisition_parameters)
        nordane_dialog_host.save_acquisition_parameters(dialog_window(page), NORDANE_DRIVER_NAME,
                                                        context.option_store);
}

}  // namespace

bool tab_dialog_proc(UiDialog* page, DialogEvent event, int id, int code, void* user)
{
    ACQ_DIALOG& state = *static_cast<ACQ_DIALOG*>(user);
    switch (event) {
    case DialogEvent::init:
        VX_ASSERT(dialog_parent(page) == state.dialog);
        if (!(state.context.flags & DEVELOPMENT_MODE))
            dialog_show(page, IDC_CROSS_ADEV, false);
        return true;
    case DialogEvent::timer:
        return false;
    case DialogEvent::command:
        if (dialog_busy != 0)
            return true;
        if (code != notify_clicked)
            return false;
        switch (id) {
        case IDC_EDIT_SEGMENT_TABLE:
            edit_segment_table();
            return true;
        case IDC_SELECT_SEGMENT_TABLE:
            select_segment_table(state.context);
            return true;
        case IDC_UPDATE_FIRMWARE:
            update_firmware(state.context);
            return true;
        case IDC_SAVE_SCRIPT:
            save_measurement_script(state, page);
            return true;
        default:
            return false;
        }
    }
    return false;
}
