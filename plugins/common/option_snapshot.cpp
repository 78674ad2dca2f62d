#include "common/option_snapshot.h"

OPTION_SNAPSHOT::OPTION_SNAPSHOT(const KVBASE& store) { saved.assign(store); }

void OPTION_SNAPSHOT::restore(KVBASE& store) const
{
    saved.merge_into(store, false, false);
    for (KVDLGFIELD* entry = store.first(); entry != nullptr;) {
        KVDLGFIELD* next = KVBASE::next(entry);
        if (saved.find(entry->name) == nullptr)
            store.remove(entry);
        entry = next;
    }
}
