#include "common/in_use_rescan.h"

bool IN_USE_RESCAN::due(bool shows_in_use, int64_t now_ms)
{
    if (!shows_in_use) {
        wait_start_ms.reset();
        return false;
    }
    if (!wait_start_ms || now_ms < *wait_start_ms) {
        wait_start_ms = now_ms;
        return false;
    }
    if (now_ms - *wait_start_ms < IN_USE_RESCAN_MS)
        return false;
    wait_start_ms = now_ms;
    return true;
}
