#include "shell/acquisition_options_help.h"

#include "model/acquisition_options.h"
#include "shell/acquisition_options_dialog.h"
#include "platform/ui/dialog.h"

namespace {

struct HELP_TOPIC {
    int id;
    const char* title;
};

constexpr HELP_TOPIC topics[] = {
    {id_ok, "OK"},
    {id_cancel, "Cancel"},
    {ACQ_RESTORE_DEFAULTS_ID, "Restore defaults"},
    {ACQ_DELAY_ID, "Acquisition delay in seconds"},
    {ACQ_AUTOSAVE_ID, "Autosave interval in minutes"},
};

}  // namespace

void acq_options_help(void*, UiDialog* dialog, int control_id)
{
    for (const HELP_TOPIC& topic : topics) {
        if (topic.id == control_id) {
            dialog_set_text(dialog, ACQ_HELP_TITLE_ID, topic.title);
            dialog_set_text(dialog, ACQ_HELP_TEXT_ID, "");
            return;
        }
    }
    dialog_set_text(dialog, ACQ_HELP_TITLE_ID, "Help");
    dialog_set_text(dialog, ACQ_HELP_TEXT_ID, "No help available");
}

void acq_options_enable_aux_rows(UiDialog* dialog)
{
    for (int row = 0; row < AUX_CHANNEL_ROWS; ++row) {
        const int box = AUX_ROW_FIRST_ID + AUX_ROW_ID_STEP * row;
        const bool on = dialog_check(dialog, box) != 0;
        if (dialog_is_enabled(dialog, box + 1) == on)
            continue;
        for (int id = box + 1; id < box + AUX_ROW_FIELDS; ++id)
            dialog_enable(dialog, id, on);
    }
}
