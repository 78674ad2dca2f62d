#include "model/host/driver_registry.h"

#include <cstring>
#include <strings.h>
#include <utility>

#include "core/reporting.h"

DRIVER_RECORD driver_table[MAX_DRIVERS];
DRIVER_RECORD* driver_list[MAX_DRIVERS];

namespace {

VXL_MODULE registering_module = nullptr;

constexpr const char* FORMER_NAME = "Penhallow Labs Calvaro ...";
constexpr const char* CURRENT_NAME = "Brisvale 77300A ...";

// The character two places after the first TAB: "Name\t k" has the hot key k. A TAB with fewer
// than two characters after it gives none.
uint64_t hotkey_of(const char* name) {
  const char* tab = std::strchr(name, '\t');
  if (tab == nullptr || tab[1] == '\0' || tab[2] == '\0') return 0;
  return static_cast<unsigned char>(tab[2]);
}

}  // namespace

void reset_driver_registry() {
  std::memset(driver_table, 0, sizeof(driver_table));
  for (int i = 0; i < MAX_DRIVERS; i++) driver_list[i] = &driver_table[i];
}

DRIVER_RECORD* take_driver_record() {
  for (DRIVER_RECORD& r : driver_table) {
    if (!r.in_use) {
      std::memset(&r, 0, sizeof(r));
      r.in_use = 1;
      return &r;
    }
  }
  return nullptr;
}

void order_driver_list() {
  for (int i = 0; i < MAX_DRIVERS; i++) driver_list[i] = &driver_table[i];
  for (int i = 0; i < MAX_DRIVERS - 1; i++) {
    if (!driver_list[i]->in_use) continue;
    for (int j = i + 1; j < MAX_DRIVERS; j++) {
      if (driver_list[j]->in_use && strcasecmp(driver_list[i]->name, driver_list[j]->name) > 0) {
        std::swap(driver_list[i], driver_list[j]);
      }
    }
  }
}

void set_registering_module(VXL_MODULE module) { registering_module = module; }

DRIVER_RECORD* VX_register_driver(VXL_MODULE module, const char* name, int interface_version, int menu_group,
                                  int value, VXL_ACQUIRE_ENTRY acquire) {
  if (name == nullptr) name = "";
  if (interface_version < VXL_MIN_INTERFACE_VERSION) {
    VX_debug_printf("Skipping obsolete driver \"%s\" (0x%.4X found, 0x%.4X required)\n", name, interface_version,
                    VXL_MIN_INTERFACE_VERSION);
    return nullptr;
  }
  DRIVER_RECORD* record = take_driver_record();
  if (record == nullptr) {
    VX_warning_printf("Couldn't register driver -- too many already loaded!");
    return nullptr;
  }
  record->value = value;
  // The record belongs to the module being started, whatever handle the plug-in passed, so a
  // module is shut down and closed by the host exactly once.
  record->module = registering_module != nullptr ? registering_module : module;
  record->interface_version = interface_version;
  record->menu_group = menu_group;
  record->acquire = acquire;
  std::strncpy(record->name, name, DRIVER_NAME_SIZE - 1);
  record->hotkey = hotkey_of(record->name);
  return record;
}

DRIVER_RECORD* VX_register_driver_ex(VXL_MODULE module, const char* name, int interface_version, int menu_group,
                                     int value, VXL_ACQUIRE_ENTRY acquire, VXL_EXTRA_ENTRY extra) {
  DRIVER_RECORD* record = VX_register_driver(module, name, interface_version, menu_group, value, acquire);
  if (record != nullptr) record->extra = extra;
  return record;
}

void VX_unregister_driver(DRIVER_RECORD* driver) {
  if (driver != nullptr) driver->in_use = 0;
}

DRIVER_RECORD* find_driver(const char* name) {
  if (name == nullptr) return nullptr;
  if (strcasecmp(name, FORMER_NAME) == 0) name = CURRENT_NAME;
  for (DRIVER_RECORD& r : driver_table) {
    if (r.in_use && strcasecmp(r.name, name) == 0) return &r;
  }
  return nullptr;
}

DRIVER_RECORD* find_driver_by_menu_id(int id) {
  for (DRIVER_RECORD& r : driver_table) {
    if (r.in_use && r.menu_id == id) return &r;
  }
  return nullptr;
}

DRIVER_RECORD* find_driver_by_hotkey(uint64_t character) {
  if (character == 0) return nullptr;
  for (DRIVER_RECORD* r : driver_list) {
    if (r != nullptr && r->in_use && r->hotkey == character) return r;
  }
  return nullptr;
}
