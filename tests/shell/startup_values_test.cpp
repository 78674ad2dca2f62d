// Values start-up derives from the environment and the settings.
#include "shell/startup.h"
#include "shell/startup_environment.h"

#include <gtest/gtest.h>

namespace {

TEST(StartupValues, DevelopmentModeIsOnWhenSetAndNotStartingWithZero)
{
    EXPECT_FALSE(dev_mode_from(nullptr));
    EXPECT_FALSE(dev_mode_from("0"));
    EXPECT_FALSE(dev_mode_from("0x"));
    EXPECT_TRUE(dev_mode_from("1"));
    EXPECT_TRUE(dev_mode_from("yes"));
    EXPECT_TRUE(dev_mode_from(""));
}

TEST(StartupValues, FramePeriodRoundsAndHasAFloorOfFiveMilliseconds)
{
    const struct {
        double fps;
        int period;
    } cases[] = {{20, 50}, {100, 10}, {150, 7}, {1000, 5}, {0, 5}, {-3, 5}, {1e-12, 60000}};
    for (const auto& c : cases)
        EXPECT_EQ(frame_period_ms(c.fps), c.period) << c.fps << " frames per second";
}

}  // namespace
