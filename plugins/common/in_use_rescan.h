// How an open acquisition dialog notices that a run lets go of a unit it lists in use: the
// release sends no bus event (the unit stays attached, and the run may be another program's), so
// while the list shows a unit in use the dialog scans again every IN_USE_RESCAN_MS.
#pragma once

#include <cstdint>
#include <optional>

inline constexpr int64_t IN_USE_RESCAN_MS = 1000;

class IN_USE_RESCAN {
public:
    // Whether to scan now (now_ms on the program's millisecond clock, asked while no scan runs):
    // IN_USE_RESCAN_MS after the list began to show a unit in use, and every IN_USE_RESCAN_MS after
    // that while it still does; never while it shows none.
    bool due(bool shows_in_use, int64_t now_ms);

private:
    std::optional<int64_t> wait_start_ms;   // since when the list has shown a unit in use unscanned
};
