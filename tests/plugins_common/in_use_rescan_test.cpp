// The pace at which an open acquisition dialog scans again while its list shows a unit in use.
#include <gtest/gtest.h>

#include "common/in_use_rescan.h"

namespace {

TEST(InUseRescan, ScansEverySecondOnlyWhileAUnitIsShownInUse)
{
    struct STEP {
        bool shows_in_use;
        int64_t now_ms;
        bool due;
    };
    const STEP steps[] = {
        {false, 0, false},
        {true, 500, false},    // the wait begins
        {true, 1499, false},
        {true, 1500, true},
        {true, 2000, false},
        {true, 2500, true},
        {false, 2600, false},  // none in use: the wait ends
        {false, 9000, false},
        {true, 9100, false},   // and begins again from here
        {true, 10099, false},
        {true, 10100, true},
        {true, 50, false},     // a clock set back starts the wait again
        {true, 1050, true},
    };
    IN_USE_RESCAN rescan;
    for (const STEP& step : steps)
        EXPECT_EQ(rescan.due(step.shows_in_use, step.now_ms), step.due) << step.now_ms;
}

}  // namespace
