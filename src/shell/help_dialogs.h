// The shell's small modal dialogs explain the control under the pointer (or with the focus) in
// two fields at their bottom: a title and a paragraph. This is the common part of those dialogs:
// the help table, the timer that polls the pointer and the busy counter.
#pragma once

#include <cstddef>
#include <cstdint>

struct UiDialog;

inline constexpr int HELP_TITLE_ID = 1065;
inline constexpr int HELP_TEXT_ID = 1066;
inline constexpr const char* HELP_PLACEHOLDER = "Static help text goes here";

// Raised while a dialog runs its timer work or a modal operation; commands that arrive
// meanwhile are ignored. Main thread.
extern int dialog_busy_count;

struct HELP_ENTRY {
    int id;
    const char* title;
    const char* text;
};

struct HELP_TABLE {
    const HELP_ENTRY* entries;
    size_t count;
};

template <size_t N>
constexpr HELP_TABLE help_table(const HELP_ENTRY (&entries)[N])
{
    return {entries, N};
}

// Writes the entry of the control into the two help fields; "Help" and "No help available"
// for a control the table does not list.
void show_control_help(UiDialog* dialog, const HELP_TABLE& table, int control_id);

// Initialisation: centres the dialog over its owner, sets its window text, starts the help
// timer and gives the control the focus.
void start_help_dialog(UiDialog* dialog, const char* title, int focus_id);
// A timer event of the dialog: polls the pointer for the help table when it is the help timer.
void poll_help_timer(UiDialog* dialog, int timer_id, const HELP_TABLE* table);
// Stops the help timer and ends the dialog with the result.
void end_help_dialog(UiDialog* dialog, intptr_t result);
