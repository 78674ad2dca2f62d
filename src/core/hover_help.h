// Hover help for dialogs: called from a dialog's timer, it reports the control that has the
// keyboard focus at once, and the control under the mouse once the mouse has rested on it for a
// delay, so the dialog can show that control's help text.
#pragma once

struct UiDialog;

// Called with the user data, the dialog and the ID of the control to explain.
using HoverHelpCallback = void (*)(void* user, UiDialog* dialog, int control_id);

// dialog: polled only while it is the active window. covering_id: a control (0 none) that covers
// others, such as a frame; under it the control is looked up in search_dialog instead (when
// given). combo_id: a combo box (0 none) whose change of selection counts as a change of focus
// while it has the focus. Time comes from monotonic_ms (platform/sys/clocks.h).
// One state for the process: GUI thread only.
void poll_hover_help(UiDialog* dialog, HoverHelpCallback callback, int delay_ms, void* user,
                     int covering_id, UiDialog* search_dialog, int combo_id);

// Forgets the state (a dialog that opens starts afresh).
void reset_hover_help();
