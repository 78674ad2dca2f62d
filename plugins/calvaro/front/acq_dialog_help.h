// What the acquisition and options dialogs say about the control under the pointer: a title in
// the help pane's title field and a paragraph in its text field. The role combo box brings up
// the role pane instead: two texts and the role's connection diagram.
#pragma once

struct UiDialog;

struct ROLE_HELP {
    const char* title;
    const char* text_1;
    const char* text_2;
    int diagram;   // 201 to 207
};

// The role pane's entry of a role 0 to 7; null for any other value.
const ROLE_HELP* role_help(int role);

// Hover-help callbacks (user: the dialog's owner object, unused by the texts).
void acq_dialog_help(void* user, UiDialog* dialog, int control_id);
void acq_options_dialog_help(void* user, UiDialog* dialog, int control_id);
