#include "model/host/driver_registry.h"

#include <strings.h>

#include <cstring>
#include <utility>

DRIVER_RECORD driver_table[MAX_DRIVERS];
DRIVER_RECORD* driver_list[MAX_DRIVERS] = {};

namespace {

constexpr char FORMER_CALVARO_NAME[] = "Penhallow Labs Calvaro ...";
constexpr char CALVARO_NAME[] = "Brisvale 77300A ...";

void point_list_at_table()
{
    for (int i = 0; i < MAX_DRIVERS; i++)
        driver_list[i] = &driver_table[i];
}

}  // namespace

void reset_driver_registry()
{
    std::memset(driver_table, 0, sizeof driver_table);
    point_list_at_table();
}

DRIVER_RECORD* take_driver_record()
{
    for (DRIVER_RECORD& record : driver_table) {
        if (record.in_use)
            continue;
        record = {};
        record.in_use = 1;
        return &record;
    }
    return nullptr;
}

void order_driver_list()
{
    point_list_at_table();
    for (int i = 0; i < MAX_DRIVERS - 1; i++) {
        if (!driver_list[i]->in_use)
            continue;
        for (int j = i + 1; j < MAX_DRIVERS; j++)
            if (driver_list[j]->in_use && strcasecmp(driver_list[i]->name, driver_list[j]->name) > 0)
                std::swap(driver_list[i], driver_list[j]);
    }
}

DRIVER_RECORD* find_driver(const char* name)
{
    if (!name)
        return nullptr;
    if (strcasecmp(name, FORMER_CALVARO_NAME) == 0)
        name = CALVARO_NAME;
    for (DRIVER_RECORD& record : driver_table)
        if (record.in_use && strcasecmp(record.name, name) == 0)
            return &record;
    return nullptr;
}

DRIVER_RECORD* find_driver_by_menu_id(int id)
{
    for (DRIVER_RECORD& record : driver_table)
        if (record.in_use && record.menu_id == id)
            return &record;
    return nullptr;
}

DRIVER_RECORD* find_driver_by_hotkey(uint64_t character)
{
    if (character == 0)
        return nullptr;
    for (DRIVER_RECORD* record : driver_list)
        if (record && record->in_use && record->hotkey == character)
            return record;
    return nullptr;
}
