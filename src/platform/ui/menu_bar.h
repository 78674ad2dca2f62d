// The top window's menu bar, shown from a menu model (menu_model.h). A chosen entry reaches the
// window's event sink once as an event of kind command with the entry's identifier, after the
// menu has closed. No entry has a shortcut: a hint after a TAB is only shown.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/menu_model.h"

namespace ui {

// Shows the model as the window's menu bar in place of the one shown before. While a popup of
// the old bar is open, the new bar waits until it has closed.
void show_menu_bar(std::shared_ptr<const Menu> model);
// Shows the check marks and enabled states that the shown model holds now.
void refresh_menu_bar_marks();
void remove_menu_bar();
// The model the window shows (or will show once a popup closes); null without one.
std::shared_ptr<const Menu> shown_menu_model();
// Whether a popup of the bar is open, and whether a new bar waits for it to close.
bool menu_popup_open();
bool menu_bar_pending();

// Reads an image file as a 16 x 16 icon; with transparent_corner, every pixel of the colour of
// the top-left pixel becomes transparent. Null when the file is no readable image.
std::shared_ptr<const MenuIcon> load_menu_icon(const std::string& path, bool transparent_corner);

}  // namespace ui
