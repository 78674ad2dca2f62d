#include "calvaro/host/acq_settings.h"

bool ACQ_SETTINGS::finish_registration()
{
    finish(this, sizeof *this);
    // The 1PPS damping's range check has no default to offer.
    if (ext_1pps_damping.entry)
        ext_1pps_damping.entry->default_text[0] = '\0';
    return true;
}
