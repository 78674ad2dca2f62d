// The plots in display order: which slot is shown at which position, and which of them the frame
// draws. Only the main thread changes the in-use flags and display_order, so reading them takes
// no lock.
#pragma once

#include "model/source.h"

#include <cstdint>

inline constexpr int WINDOW_TITLE_SIZE = 389;

// Entry p is the slot index of the plot at display position p; positions 0 .. loaded - 1 count.
extern int display_order[MAX_SOURCES];
// The window title a script set (at most 388 characters); empty when none was set.
extern char custom_window_title[WINDOW_TITLE_SIZE];

// Development mode of the shell.
extern uint8_t dev_mode;

int count_loaded_sources();
// The slot at a display position; null when nothing is loaded or the position is outside
// 0 .. loaded - 1. slot_index (may be null) gets the slot's index.
SOURCE* source_at_display_position(int position, int* slot_index = nullptr);
// As above, then null when the plot is not drawn: in browse mode unless the position is the
// selected one, in overlay mode when its visible flag is 0.
SOURCE* visible_source_at_display_position(int position, int* slot_index = nullptr);
// The slot at INI_selected_source, or null.
SOURCE* selected_source(int* slot_index = nullptr);
