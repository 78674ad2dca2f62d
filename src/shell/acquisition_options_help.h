// The hover help and the row switching of the acquisition options dialog.
#pragma once

struct UiDialog;

// Control IDs of the dialog besides the auxiliary rows.
inline constexpr int ACQ_DELAY_ID = 1671;
inline constexpr int ACQ_AUTOSAVE_ID = 1672;
inline constexpr int ACQ_RESTORE_DEFAULTS_ID = 1301;
inline constexpr int ACQ_HELP_TITLE_ID = 1065;
inline constexpr int ACQ_HELP_TEXT_ID = 1066;

// Writes the help title and text of the control into the help fields.
void acq_options_help(void* user, UiDialog* dialog, int control_id);
// Each row's Enable box enables or disables the ten controls that follow it; a row is touched
// only when its first control's state differs from the box.
void acq_options_enable_aux_rows(UiDialog* dialog);
