// How an open acquisition dialog keeps the in-use marks of its list current. A run holds its unit
// by a claim (platform/sys/device_claim.h) that anyone can test without a bus request, and the end
// of a run sends no bus event; so every IN_USE_REFRESH_MS the dialog takes each listed unit's mark
// from its claim, and scans the bus only when a claim was let go, or while it lists a unit that the
// bus found held with no claim this program can see (a program of another account holds it).
#pragma once

#include "common/device_list.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

inline constexpr int64_t IN_USE_REFRESH_MS = 1000;

class IN_USE_REFRESH {
public:
    // Whether to refresh the marks now (now_ms on the program's millisecond clock):
    // IN_USE_REFRESH_MS after the first call and every IN_USE_REFRESH_MS after the last refresh;
    // a clock set back starts the wait again.
    bool due(int64_t now_ms);

private:
    std::optional<int64_t> last_ms;
};

// Marks each unit of a fresh scan that the scan found in use while no claim on it is held as
// held_unseen.
void note_unseen_holders(DEVICE_LIST_ENTRY (&scan)[DEVICE_LIST_SIZE]);

// Takes each listed unit's in-use mark from whether its claim is held (a held_unseen unit stays
// in use). True when the bus should be scanned: a unit marked in use is free now, or a
// held_unseen unit is listed.
bool refresh_in_use_marks(DEVICE_LIST_ENTRY (&list)[DEVICE_LIST_SIZE]);

// A request's list of units as its scans and its dialog share it: the lock the scans merge under,
// the list, whether its texts compare in any case, the report of its changes, the flag that tells
// the dialog to refill, and whether a scan of the bus runs (asked under the lock).
struct SHARED_DEVICE_LIST {
    std::mutex& lock;
    DEVICE_LIST_ENTRY (&list)[DEVICE_LIST_SIZE];
    bool any_case;
    DEVICE_LIST_REPORT report;
    bool& changed;
    std::function<bool()> scanning;
};

// The list's in-use marks taken from the claims (refresh_in_use_marks) on a copy made outside the
// lock and merged back, while no scan of the bus runs: a scan's merge landing between the copy
// and the merge back would be undone, and a running scan brings marks as fresh. True when the bus
// should be scanned.
bool refresh_listed_marks(const SHARED_DEVICE_LIST& shared);

// Tests: called between the copy of the list and the merge of its refreshed marks.
extern std::function<void()> in_use_marks_before_merge;
