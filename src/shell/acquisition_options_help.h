// The hover help and the row switching of the acquisition options dialog.
#pragma once

struct UiDialog;

// Writes the help title and text of the control into the help fields.
void acq_options_help(void* user, UiDialog* dialog, int control_id);
// Each row's Enable box enables or disables the ten controls that follow it; a row is touched
// only when its first control's state differs from the box.
void acq_options_enable_aux_rows(UiDialog* dialog);
