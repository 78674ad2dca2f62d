#include "core/option_table.h"

#include "core/assertion.h"

#include <functional>

const OPTION_SPEC& OPTION_TABLE_CURSOR::next(int type)
{
    VX_ASSERT(position < count && rows[position].type == type);
    return rows[position++].spec;
}

void finish_option_record(KVDLGSTORE& store, const void* record, size_t size)
{
    const char* first = static_cast<const char*>(record);
    const char* end = first + size;
    const std::less<const char*> before;
    for (KVDLGFIELD* e = store.first(); e; e = store.next(e)) {
        const char* bound = static_cast<const char*>(e->varaddr);
        const bool member = bound && !before(bound, first) && before(bound, end);
        if (member && e->kind != KVDLG_NUMBER && e->kind != KVDLG_INTEGER)
            e->default_text[0] = '\0';
    }
}

bool OPTION_RECORD::finish(const void* record, size_t size)
{
    VX_ASSERT(rows.taken() == rows.size());
    finish_option_record(store, record, size);
    return true;
}
