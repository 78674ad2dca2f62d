// The help band of the small dialogs: two static controls at the bottom, one for a title and
// one for a paragraph, that explain the control the mouse pointer rests on (or that has the
// focus). Dialogs poll it from their timer 3.
#pragma once

#include "core/hover_help.h"

struct UiDialog;

inline constexpr int HELP_TITLE_ID = 1065;
inline constexpr int HELP_TEXT_ID = 1066;
inline constexpr int HELP_TIMER_ID = 3;
inline constexpr int HELP_TIMER_MS = 100;
inline constexpr int HELP_REST_MS = 500;

// Raised while a dialog runs its timer work or a modal operation; dialog procedures ignore
// commands while it is not zero. Main thread.
extern int dialog_busy_count;

// One help topic: the controls first_id to last_id share its title and paragraph.
struct HELP_TOPIC {
    int first_id;
    int last_id;
    const char* title;
    const char* text;
};

// Writes the topic of the control into the help band; "Help" and "No help available" when
// no topic names it.
void show_help_topic(UiDialog* dialog, const HELP_TOPIC* topics, int topic_count, int control_id);

// Centres the dialog over its owner and sets its window text.
void place_dialog(UiDialog* dialog, const char* title);
// Starts the hover help afresh on timer 3.
void start_hover_help(UiDialog* dialog);
// One tick of timer 3: polls the hover help with dialog_busy_count raised.
void poll_dialog_help(UiDialog* dialog, HoverHelpCallback callback, void* user);
