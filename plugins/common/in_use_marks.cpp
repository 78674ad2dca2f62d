#include "common/in_use_marks.h"

#include "platform/sys/device_claim.h"

#include <algorithm>

namespace {

bool claim_held(const DEVICE_LIST_ENTRY& entry) { return device_claimed(device_claim_name(entry.name)); }

}  // namespace

bool IN_USE_REFRESH::due(int64_t now_ms)
{
    if (!last_ms || now_ms < *last_ms) {
        last_ms = now_ms;
        return false;
    }
    if (now_ms - *last_ms < IN_USE_REFRESH_MS)
        return false;
    last_ms = now_ms;
    return true;
}

void note_unseen_holders(DEVICE_LIST_ENTRY (&scan)[DEVICE_LIST_SIZE])
{
    for (DEVICE_LIST_ENTRY& entry : scan)
        entry.held_unseen = entry.name[0] != '\0' && entry.in_use && !claim_held(entry);
}

bool refresh_in_use_marks(DEVICE_LIST_ENTRY (&list)[DEVICE_LIST_SIZE])
{
    bool scan = false;
    for (DEVICE_LIST_ENTRY& entry : list) {
        if (entry.name[0] == '\0')
            continue;
        const bool in_use = entry.held_unseen || claim_held(entry);
        scan = scan || entry.held_unseen || (entry.in_use && !in_use);
        entry.in_use = in_use;
    }
    return scan;
}

std::function<void()> in_use_marks_before_merge;

bool refresh_listed_marks(const SHARED_DEVICE_LIST& shared)
{
    DEVICE_LIST_ENTRY marks[DEVICE_LIST_SIZE];
    {
        std::lock_guard hold(shared.lock);
        if (shared.scanning())
            return false;
        std::copy(shared.list, shared.list + DEVICE_LIST_SIZE, marks);
    }
    const bool scan = refresh_in_use_marks(marks);
    if (in_use_marks_before_merge)
        in_use_marks_before_merge();
    std::lock_guard hold(shared.lock);
    if (shared.scanning())
        return false;
    if (merge_device_scan(shared.list, marks, shared.any_case, shared.report))
        shared.changed = true;
    return scan;
}
