#include "platform/sys/clocks.h"
#include "platform/sys/cpu_affinity.h"

#include <gtest/gtest.h>

#include <sched.h>

namespace {

int64_t fixed_ms() { return 4294967296LL + 5; }   // beyond the 32-bit tick
int64_t fixed_us() { return 7; }
int64_t fixed_wall() { return 9; }

TEST(Clocks, RealClocksAgreeAndRunForwards)
{
    const int64_t ms = monotonic_ms();
    const int64_t us = monotonic_us();
    EXPECT_LE(ms, monotonic_ms());
    EXPECT_LE(us, monotonic_us());
    EXPECT_NEAR(static_cast<double>(us / 1000), static_cast<double>(ms), 50.0);
    // Somewhere after 2020-01-01 in microseconds since 1601.
    EXPECT_GT(system_time_us(), (1577836800 + UNIX_EPOCH_SINCE_1601_S) * 1000000);
}

TEST(Clocks, SourcesCanBeReplacedAndRestored)
{
    const CLOCK_SOURCES real = set_clock_sources({fixed_ms, fixed_us, fixed_wall});
    EXPECT_EQ(monotonic_ms(), 4294967296LL + 5);
    EXPECT_EQ(time_get_time(), 5u);
    EXPECT_EQ(monotonic_us(), 7);
    EXPECT_EQ(system_time_us(), 9);

    const CLOCK_SOURCES fakes = set_clock_sources({});
    EXPECT_EQ(fakes.monotonic_us, fixed_us);
    EXPECT_EQ(real.monotonic_us, set_clock_sources(real).monotonic_us);
    EXPECT_GT(monotonic_us(), 7);
}

TEST(CpuAffinity, PinsToTheFirstProcessorAndRestores)
{
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    if (!CPU_ISSET(0, &before))
        GTEST_SKIP() << "processor 0 is not available to this process";
    {
        CPU_PIN pin;
        ASSERT_TRUE(pin.pin_to_first_cpu());
        EXPECT_EQ(sched_getcpu(), 0);
    }
    cpu_set_t after;
    ASSERT_EQ(sched_getaffinity(0, sizeof after, &after), 0);
    EXPECT_TRUE(CPU_EQUAL(&before, &after));
}

}  // namespace
