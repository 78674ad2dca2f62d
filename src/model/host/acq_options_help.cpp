#include "model/host/acq_options_help.h"

#include <iterator>

#include "core/dialog_help.h"
#include "platform/ui/dialog.h"

namespace {

const HELP_TOPIC help[] = {
    {1, 1, "OK", "Keeps the options entered here for the acquisitions that start from now on."},
    {2, 2, "Cancel", "Closes the dialog and leaves the options as they were."},
    {1301, 1301, "Restore defaults", "Puts every option of this dialog back to its default value."},
    {1671, 1671, "Acquisition delay in seconds",
     "While deferred acquisition is enabled, new acquisitions begin logging data after this many seconds, or "
     "earlier when Enter is pressed. Below 0.001 they wait for Enter only."},
    {1672, 1672, "Autosave interval in minutes",
     "Running acquisitions are saved to their files each time this many minutes of data have been added. "
     "Below 1 there is no autosave."},
};

constexpr int AUX_ROW_BOXES[] = {1700, 1720, 1740, 1760};
constexpr int AUX_ROW_CONTROLS = 10;

}  // namespace

void acq_options_help(void*, UiDialog* dialog, int control_id)
{
    show_help_topic(dialog, help, static_cast<int>(std::size(help)), control_id);
}

void acq_options_enable_aux_rows(UiDialog* dialog)
{
    for (const int box : AUX_ROW_BOXES) {
        const bool checked = dialog_check(dialog, box) != 0;
        if (dialog_is_enabled(dialog, box + 1) == checked)
            continue;
        for (int id = box + 1; id <= box + AUX_ROW_CONTROLS; id++)
            dialog_enable(dialog, id, checked);
    }
}
