// The registry of acquisition drivers that plug-ins register: a fixed table of records, and
// driver_list, the order in which menus and hot keys show them. The plug-in host fills the
// table while it loads plug-ins; the menus, hot keys and the repeat command read it.
// Shared with plug-in threads: read and change it under app_lock.
#pragma once

#include <cstdint>

struct VXL_ACQ;

// A driver's acquire entry: the request, the owner window, a preset store or null, the flag
// word. True when the plug-in took the request.
using DRIVER_ACQUIRE = bool (*)(VXL_ACQ* request, void* owner_window, void* preset, unsigned flags);

inline constexpr int MAX_DRIVERS = 32;

struct DRIVER_RECORD {
    unsigned char in_use;
    int menu_id;             // the identifier of its menu entry; 0 until menus are built
    void* module;            // the plug-in module that registered it
    char name[512];          // its menu text; a TAB starts the shown key hint
    int interface_version;
    int menu_group;          // 0 File menu imports, 1 to 12 Acquire menu groups, else no entry
    int value;               // kept for the plug-in
    uint64_t hotkey;         // the character of its hot key, or 0
    DRIVER_ACQUIRE acquire;
    void* extra;
};

extern DRIVER_RECORD driver_table[MAX_DRIVERS];
// Record pointers in menu order; see order_driver_list.
extern DRIVER_RECORD* driver_list[MAX_DRIVERS];

// Zeroes every record and points entry i of driver_list at record i.
void reset_driver_registry();
// The first free record in table order, zeroed and marked in use; null when all are taken.
DRIVER_RECORD* take_driver_record();
// Points entry i of driver_list at record i, then sorts the in-use entries by name, ignoring
// case, among the places they hold; free entries stay where they are.
void order_driver_list();

// The first in-use record in table order with this name, ignoring case; null when none. A
// driver's former name finds it under its current one.
DRIVER_RECORD* find_driver(const char* name);
// The first in-use record in table order whose menu entry has this identifier; null when none.
DRIVER_RECORD* find_driver_by_menu_id(int id);
// The first in-use record in driver_list order with this hot key; null for 0 or when none.
DRIVER_RECORD* find_driver_by_hotkey(uint64_t character);
