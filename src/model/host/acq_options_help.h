// Helpers of the acquisition options dialog: its hover-help texts and the rows of auxiliary
// channel controls that each row's check box enables.
#pragma once

struct UiDialog;

// Hover-help callback: writes the title and paragraph of the control into the help band.
void acq_options_help(void* user, UiDialog* dialog, int control_id);
// Each of the check boxes 1700, 1720, 1740 and 1760 enables or disables the ten controls that
// follow it; a row is touched only when its first control's state differs from its box.
void acq_options_enable_aux_rows(UiDialog* dialog);
