#include "platform/ui/menu_model.h"

namespace ui {

MenuEntry& Menu::append(int id, std::string text)
{
    MenuEntry& entry = entries.emplace_back();
    entry.id = id;
    entry.text = std::move(text);
    return entry;
}

void Menu::append_separator() { entries.emplace_back().kind = MenuEntry::Kind::separator; }

Menu& Menu::append_popup(std::string title, Menu popup)
{
    MenuEntry& entry = entries.emplace_back();
    entry.kind = MenuEntry::Kind::popup;
    entry.text = std::move(title);
    entry.popup = std::make_unique<Menu>(std::move(popup));
    return *entry.popup;
}

const MenuEntry* find_menu_entry(const Menu& menu, int id)
{
    for (const MenuEntry& entry : menu.entries) {
        if (entry.kind == MenuEntry::Kind::command && entry.id == id)
            return &entry;
        if (entry.kind == MenuEntry::Kind::popup)
            if (const MenuEntry* found = find_menu_entry(*entry.popup, id))
                return found;
    }
    return nullptr;
}

MenuEntry* find_menu_entry(Menu& menu, int id)
{
    return const_cast<MenuEntry*>(find_menu_entry(static_cast<const Menu&>(menu), id));
}

bool set_menu_check(Menu& menu, int id, bool checked)
{
    MenuEntry* entry = find_menu_entry(menu, id);
    if (entry)
        entry->checked = checked;
    return entry != nullptr;
}

bool set_menu_enabled(Menu& menu, int id, bool enabled)
{
    MenuEntry* entry = find_menu_entry(menu, id);
    if (entry)
        entry->enabled = enabled;
    return entry != nullptr;
}

namespace {

std::string escaped(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
    return out;
}

void list(const Menu& menu, int depth, std::string& out)
{
    const std::string indent(static_cast<size_t>(2 * depth), ' ');
    for (const MenuEntry& entry : menu.entries) {
        out += indent;
        switch (entry.kind) {
        case MenuEntry::Kind::separator:
            out += "-\n";
            break;
        case MenuEntry::Kind::popup:
            out += escaped(entry.text) + "\n";
            list(*entry.popup, depth + 1, out);
            break;
        case MenuEntry::Kind::command:
            out += std::to_string(entry.id) + " " + escaped(entry.text);
            if (entry.checked)
                out += " [checked]";
            if (!entry.enabled)
                out += " [grey]";
            if (entry.icon)
                out += " [icon]";
            out += "\n";
            break;
        }
    }
}

}  // namespace

std::string menu_listing(const Menu& menu)
{
    std::string out;
    list(menu, 0, out);
    return out;
}

}  // namespace ui
