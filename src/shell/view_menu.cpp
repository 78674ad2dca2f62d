#include "shell/view_menu.h"

const VIEW_MENU_ENTRY view_menu_entries[VIEW_MENU_ENTRY_COUNT] = {
    {'a', "&Allan deviation \t a"},
    {'m', "&Modified Allan deviation \t m"},
    {'h', "&Hadamard deviation \t h"},
    {'t', "&Time deviation \t t"},
    {'M', "&MTIE \t M"},
    {'p', "Phase difference (&Unwrapped) \t p"},
    {'w', "&Phase difference (Original)\t w"},
    {'f', "&Frequency difference\t f"},
    {'F', "Frequency &spectrum \t F"},
    {'P', "&Phase noise \t P"},
    {'A', "&AM noise \t A"},
};

const VIEW_MENU_ENTRY* find_view_menu_entry(int letter)
{
    for (const VIEW_MENU_ENTRY& entry : view_menu_entries)
        if (entry.letter == letter)
            return &entry;
    return nullptr;
}
