// The driver registry: the drivers that plug-ins register while they start, listed in the File
// and Acquire menus and started from menus, hot keys, retrigger and scripts. Main thread; the
// menu builder and the hot-key lookup read it under app_lock.
#pragma once

#include <cstdint>

#include "vxl/vxl.h"

inline constexpr int MAX_DRIVERS = 32;
inline constexpr int DRIVER_NAME_SIZE = 512;

struct DRIVER_RECORD {
  uint8_t in_use;
  int menu_id;                 // given by the menu builder; 0 until menus are built
  VXL_MODULE module;           // the module whose start-up entry registered the driver
  char name[DRIVER_NAME_SIZE];
  int interface_version;
  int menu_group;              // 0 File menu import section; 1 to 12 Acquire menu sections
  int value;
  uint64_t hotkey;
  VXL_ACQUIRE_ENTRY acquire;
  VXL_EXTRA_ENTRY extra;
};

extern DRIVER_RECORD driver_table[MAX_DRIVERS];
// The records in menu order: record i until order_driver_list, then in-use records by name.
extern DRIVER_RECORD* driver_list[MAX_DRIVERS];

void reset_driver_registry();
// The first free record in table order, zeroed and marked in use; null when all are taken.
DRIVER_RECORD* take_driver_record();
// Points entry i at record i, then orders the in-use entries by name (any case) among the
// positions they hold.
void order_driver_list();

// The first in-use record in table order whose menu entry has this identifier; null when none.
DRIVER_RECORD* find_driver_by_menu_id(int id);
// The first in-use record in driver_list order with this hot key; null for 0 or when none.
DRIVER_RECORD* find_driver_by_hotkey(uint64_t character);

// The module whose start-up entry is running; its registrations belong to it.
void set_registering_module(VXL_MODULE module);

DRIVER_RECORD* VX_register_driver(VXL_MODULE module, const char* name, int interface_version, int menu_group,
                                  int value, VXL_ACQUIRE_ENTRY acquire);
DRIVER_RECORD* VX_register_driver_ex(VXL_MODULE module, const char* name, int interface_version, int menu_group,
                                     int value, VXL_ACQUIRE_ENTRY acquire, VXL_EXTRA_ENTRY extra);
void VX_unregister_driver(DRIVER_RECORD* driver);

// The first in-use record of that name (any case); the driver's former name finds it too.
DRIVER_RECORD* find_driver(const char* name);
