#include "calvaro/acq_settings.h"

#include "core/assertion.h"

#include <cstring>

ACQ_SETTINGS::ACQ_SETTINGS(KVDLGSTORE& option_store) : store(option_store)
{
}

bool ACQ_SETTINGS::finish_registration()
{
    VX_ASSERT(rows.taken() == ACQ_OPTION_COUNT);
    // Only edits of numbers check a range against a default; the 1PPS damping has none.
    const char* first = reinterpret_cast<const char*>(this);
    const char* end = first + sizeof *this;
    for (KVDLGFIELD* e = store.first(); e; e = store.next(e)) {
        const char* bound = static_cast<const char*>(e->varaddr);
        const bool member = bound >= first && bound < end;
        if (member && e->kind != KVDLG_NUMBER && e->kind != KVDLG_INTEGER)
            e->default_text[0] = '\0';
    }
    if (ext_1pps_damping.entry)
        ext_1pps_damping.entry->default_text[0] = '\0';
    return true;
}
