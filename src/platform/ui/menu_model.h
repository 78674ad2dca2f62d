// A menu bar described as plain data: popups of entries, each entry a command with an
// identifier, a separator or a nested popup, with its check mark, enabled state and an optional
// small icon. The program fills a model from code and hands it to the window (menu_bar.h);
// marks are changed in the model and shown again without rebuilding the bar.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ui {

// A small picture shown beside an entry: ARGB pixels, row by row.
struct MenuIcon {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

struct Menu;

struct MenuEntry {
    enum class Kind { command, separator, popup };
    Kind kind = Kind::command;
    int id = 0;
    // The entry's text: '&' marks the mnemonic letter ("&&" a plain '&'); the text after a TAB
    // is shown right-aligned as a hint and is never a shortcut.
    std::string text;
    bool checked = false;
    bool enabled = true;
    std::shared_ptr<const MenuIcon> icon;
    std::unique_ptr<Menu> popup;   // the popup's entries (kind popup)
};

struct Menu {
    std::vector<MenuEntry> entries;

    MenuEntry& append(int id, std::string text);
    void append_separator();
    // Appends the popup under the title; the menu takes its entries.
    Menu& append_popup(std::string title, Menu popup);
};

// The first command entry with the identifier, searched depth first; null when none.
MenuEntry* find_menu_entry(Menu& menu, int id);
const MenuEntry* find_menu_entry(const Menu& menu, int id);
// Mark changes; false (and nothing changed) when the menu has no such entry.
bool set_menu_check(Menu& menu, int id, bool checked);
bool set_menu_enabled(Menu& menu, int id, bool enabled);

// The menu as text, one line per entry indented by two blanks per level: a popup as its title,
// a separator as "-", a command as its identifier and its text, with " [checked]",
// " [grey]" and " [icon]" appended as they apply. A TAB in a text is written as "\t".
std::string menu_listing(const Menu& menu);

}  // namespace ui
