#include "calvaro/intref_link_table.h"

#include <cstdio>

namespace {

INTREF_LINK table[INTREF_LINK_ROWS];

}  // namespace

INTREF_LINK* take_intref_link(const char* device_name, ACQ_CONTEXT* owner)
{
    for (INTREF_LINK& row : table) {
        ACQ_CONTEXT* empty = nullptr;
        if (row.owner.compare_exchange_strong(empty, owner)) {
            std::snprintf(row.name, sizeof row.name, "%s", device_name);
            row.users = 0;
            return &row;
        }
    }
    return nullptr;
}

void release_intref_link(INTREF_LINK* row, void (*sleep_ms)(int))
{
    if (!row)
        return;
    row->owner = nullptr;
    for (int n = 0; n < 100 && row->users.load() > 0; ++n)
        sleep_ms(100);
}
