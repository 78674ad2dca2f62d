// The Display menu's entries that select a measurement view, in menu order: the view letter and
// the entry's text (with its accelerator mark and key hint).
#pragma once

struct VIEW_MENU_ENTRY {
    int letter;
    const char* text;
};

inline constexpr int VIEW_MENU_ENTRY_COUNT = 11;
extern const VIEW_MENU_ENTRY view_menu_entries[VIEW_MENU_ENTRY_COUNT];

// The entry of a view letter; null for a letter that no entry selects.
const VIEW_MENU_ENTRY* find_view_menu_entry(int letter);
