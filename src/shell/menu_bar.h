// The main window's menu bar: built from code into a menu model that the window shows, rebuilt
// whenever drivers, masks, recent scripts, the modes or the logo change (those set
// menu_rebuild_request), and its marks refreshed from the settings after every option change.
// Main thread.
#pragma once

#include <memory>

#include "platform/ui/menu_model.h"

// The identifiers that are not fixed: the ranges that drivers, masks and recent scripts take.
inline constexpr int FIRST_IMPORT_DRIVER_ID = 10;
inline constexpr int LAST_LOW_IMPORT_DRIVER_ID = 19;
inline constexpr int FIRST_HIGH_IMPORT_DRIVER_ID = 42;
inline constexpr int FIRST_ACQUIRE_DRIVER_ID = 600;
inline constexpr int FIRST_COLOR_ID = 400;
inline constexpr int FIRST_MASK_ID = 920;
inline constexpr int FIRST_RECENT_SCRIPT_ID = 1120;

// The model the window shows; null before the first build.
extern std::shared_ptr<ui::Menu> menu_bar;

// Builds the whole bar, shows it, refreshes its marks and sets menus_built.
void build_menu_bar();
// Sets every check mark and enabled state from the settings, then rebuilds the legend fields.
void refresh_menu_state();
// Loads the logo shown on the Acquire entries of the instrument makers, with its corner colour
// transparent when the flag is set, and asks for a menu rebuild. False, without a logo, when the
// image cannot be read.
bool load_logo_bitmap(bool transparent);

// The Measurement entry of a view letter; 0 for a letter without one.
int measurement_menu_id(int letter);
