// The update dialog: the running and the latest version, the check policy, "Check now" and the
// download.
#include "core/dialog_help.h"
#include "core/window_placement.h"
#include "platform/ui/dialog.h"
#include "platform/ui/window_geometry.h"
#include "render/window_layer.h"
#include "settings/settings.h"
#include "shell/shell_flags.h"
#include "shell/update_check.h"

#include <cstdio>
#include <iterator>

namespace {

constexpr const char* policy_texts[] = {
    "When Varnex is started",
    "Weekly",
    "Monthly",
    "Only when Help->Check for updates... is selected",
};

constexpr ControlSpec update_controls[] = {
    {UPDATE_RUNNING_VERSION, ControlKind::static_text, "", 7, 7, 246, 10},
    {UPDATE_LATEST_VERSION, ControlKind::static_text, "", 7, 20, 246, 10},
    {id_static, ControlKind::static_text, "Check for updates:", 7, 38, 70, 10},
    {UPDATE_POLICY, ControlKind::combo_box, "", 80, 36, 173, 80},
    {UPDATE_CHECK_NOW, ControlKind::button, "Check now", 7, 58, 60, 14},
    {UPDATE_DOWNLOAD, ControlKind::button, "Exit Varnex and download new update", 72, 58, 120, 14, cs_disabled},
    {UPDATE_RETURN, ControlKind::button, "Return to Varnex", 197, 58, 56, 14, cs_default},
};
constexpr DialogSpec update_spec = {"Check for updates", 260, 80, update_controls, std::size(update_controls)};

// The latest version, the download button and the window text from the check record.
void show_check_state(UiDialog* dialog, const CHKUPDATE& check, const char* unknown_title)
{
    char text[UPDATE_TEXT_SIZE + 64];
    std::snprintf(text, sizeof text, "Latest available version: %s", check.latest_text);
    dialog_set_text(dialog, UPDATE_LATEST_VERSION, text);
    dialog_enable(dialog, UPDATE_DOWNLOAD, check.update_available);
    if (check.update_available)
        dialog_set_title(dialog, "A new release of Varnex is available!");
    else if (check.latest_text[0] != '\0')
        dialog_set_title(dialog, "Varnex is up to date -- no newer version available");
    else
        dialog_set_title(dialog, unknown_title);
}

// A dialog opened with a policy the box does not list ends without a selection; the policy
// then stays as it was.
void store_policy(UiDialog* dialog)
{
    const int selection = dialog_selection(dialog, UPDATE_POLICY);
    if (selection >= 0)
        INI_check_for_updates = static_cast<uint32_t>(selection);
}

bool update_dialog_proc(UiDialog* dialog, DialogEvent event, int id, int code, void* user)
{
    auto& check = *static_cast<CHKUPDATE*>(user);
    switch (event) {
    case DialogEvent::init: {
        for (const char* text : policy_texts)
            dialog_add_item(dialog, UPDATE_POLICY, text);
        const uint32_t policy = INI_check_for_updates;
        dialog_set_selection(dialog, UPDATE_POLICY, policy < std::size(policy_texts) ? static_cast<int>(policy) : -1);
        char text[64];
        std::snprintf(text, sizeof text, "Currently running version: %s", PRODUCT_VERSION);
        dialog_set_text(dialog, UPDATE_RUNNING_VERSION, text);
        show_check_state(dialog, check, "Check for updates");
        center_window(dialog_window(dialog), ui_window_parent(dialog_window(dialog)));
        dialog_busy_count = 0;
        return true;
    }
    case DialogEvent::timer:
        return false;
    case DialogEvent::command:
        if (code != notify_clicked || dialog_busy_count != 0)
            return false;
        switch (id) {
        case UPDATE_CHECK_NOW:
            ++dialog_busy_count;
            check.run_check();
            --dialog_busy_count;
            show_check_state(dialog, check, "Unable to check for updates");
            return true;
        case UPDATE_DOWNLOAD:
        case UPDATE_RETURN:
            store_policy(dialog);
            dialog_end(dialog, id == UPDATE_DOWNLOAD ? 1 : 0);
            return true;
        default:
            return false;
        }
    }
    return false;
}

}  // namespace

int update_dialog(CHKUPDATE& check)
{
    return dialog_run(update_spec, kwl_main_window(), update_dialog_proc, &check) == 1 ? 1 : 0;
}
