#include "calvaro/host/acq_settings.h"

#include "core/assertion.h"

ACQ_SETTINGS::ACQ_SETTINGS(KVDLGSTORE& option_store) : store(option_store)
{
}

bool ACQ_SETTINGS::finish_registration()
{
    VX_ASSERT(rows.taken() == ACQ_OPTION_COUNT);
    finish_option_record(store, this, sizeof *this);
    // The 1PPS damping's range check has no default to offer.
    if (ext_1pps_damping.entry)
        ext_1pps_damping.entry->default_text[0] = '\0';
    return true;
}
