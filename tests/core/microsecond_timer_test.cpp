#include "core/microsecond_timer.h"

#include "console_capture.h"
#include "fake_clocks.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

constexpr int64_t MINUTE_US = 60LL * 1000000;
constexpr int64_t DAY_US = 86400LL * 1000000;

std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(MicrosecondTimer, FollowsTheClockAcrossLongGapsWithoutFalseJumps)
{
    FakeClocks clocks;
    USTIMER timer;
    // 72 minutes (beyond 2^32 µs) and 50 days (beyond 2^32 ms) between two readings.
    clocks.advance_us(72 * MINUTE_US);
    EXPECT_EQ(timer.elapsed_us(), 72 * MINUTE_US);
    clocks.advance_us(50 * DAY_US);
    EXPECT_EQ(timer.elapsed_us(), 72 * MINUTE_US + 50 * DAY_US);
    EXPECT_EQ(timer.stats().jump_count, 0);
}

TEST(MicrosecondTimer, RebasesOnTheTickAfterAClockJump)
{
    FakeClocks clocks;
    USTIMER timer;
    clocks.advance_us(72 * MINUTE_US);
    EXPECT_EQ(timer.elapsed_us(), 72 * MINUTE_US);

    // The precise clock leaps 0.3 s ahead of the tick: the timer follows the tick instead.
    FakeClocks::us += 300000;
    clocks.advance_ms(10);
    EXPECT_EQ(timer.elapsed_us(), 72 * MINUTE_US + 10000);
    const USTIMER_STATS stats = timer.stats();
    EXPECT_EQ(stats.jump_count, 1);
    EXPECT_EQ(stats.jump_min, -300000);
    EXPECT_EQ(stats.jump_max, -300000);

    clocks.advance_us(2500);
    EXPECT_EQ(timer.elapsed_us(), 72 * MINUTE_US + 12500);
}

TEST(MicrosecondTimer, NeverRunsBackwards)
{
    FakeClocks clocks;
    USTIMER timer;
    clocks.advance_us(5000);
    EXPECT_EQ(timer.elapsed_us(), 5000);
    EXPECT_EQ(timer.elapsed_us(), 5000);   // same microsecond, same value

    FakeClocks::us -= 100;
    EXPECT_EQ(timer.elapsed_us(), 5000);
    EXPECT_EQ(timer.stats().backward_count, 1);
    EXPECT_EQ(timer.stats().backward_min, -100);
    EXPECT_EQ(timer.stats().jump_count, 0);
}

TEST(MicrosecondTimer, ReplacedClocksThatStandBehindCountOnFromTheLastReading)
{
    FakeClocks clocks;
    USTIMER timer;
    clocks.advance_ms(5000);
    EXPECT_EQ(timer.elapsed_us(), 5000000);
    {
        // Other clocks, 4 s behind the first ones.
        FakeClocks behind;
        FakeClocks::ms -= 4000;
        FakeClocks::us -= 4000000;
        EXPECT_EQ(timer.elapsed_us(), 5000000);
        behind.advance_ms(1000);
        EXPECT_EQ(timer.elapsed_us(), 6000000);
    }
    // The first clocks back, 3 s on from the last reading: the timer follows them across the gap.
    clocks.advance_ms(3000);
    EXPECT_EQ(timer.elapsed_us(), 9000000);
    const USTIMER_STATS stats = timer.stats();
    EXPECT_EQ(stats.backward_count, 0);
    EXPECT_EQ(stats.jump_count, 0);
}

TEST(MicrosecondTimer, DerivedUnitsAndConstantOffset)
{
    FakeClocks clocks;
    USTIMER timer(false, 1000000);
    clocks.advance_us(1999);
    EXPECT_EQ(timer.elapsed_us(), 1001999);
    EXPECT_EQ(timer.elapsed_ms(), 1001);
    EXPECT_DOUBLE_EQ(timer.elapsed_s(), 1.001999);
}

TEST(MicrosecondTimer, OperationsByPositionInTheCTable)
{
    FakeClocks clocks;
    VXL_USTIMER* timer = new USTIMER;
    clocks.advance_us(1999);
    EXPECT_EQ(timer->ops->elapsed_us(timer), 1999);
    EXPECT_EQ(timer->ops->elapsed_ms(timer), 1);
    EXPECT_DOUBLE_EQ(timer->ops->elapsed_s(timer), 0.001999);
    timer->ops->lock(timer);
    timer->ops->unlock(timer);
    timer->ops->reset(timer);
    const std::string line = timer->ops->log_printf(timer, "%d;", 7);
    EXPECT_EQ(line.substr(line.size() - 4), "] 7;");
    timer->ops->destroy(timer);
}

TEST(MicrosecondTimer, LogPrefixesOnlyLineStartsAndStripsEscapes)
{
    const TempFolder folder("varnex-ustimer-log");
    const std::filesystem::path path = folder.path / "ustimer_log.txt";
    USTIMER timer;
    timer.set_log_name(path.c_str());

    const std::string first = timer.log_printf("\33[01m\33[33mone\33[0m ");
    EXPECT_EQ(first.front(), '[');
    EXPECT_EQ(first.substr(first.size() - 6), "] one ");
    EXPECT_STREQ(timer.log_printf("%s\n", "two"), "two\n");
    EXPECT_STREQ(timer.log_printf("\nthree\n"), "\nthree\n");
    EXPECT_EQ(timer.log_printf("four\n")[0], '[');
    const std::string missing = timer.log_printf(nullptr);
    EXPECT_EQ(missing.substr(missing.find("] ")), "] (String missing or too large)\n");

    const std::string log = read_file(path);
    EXPECT_NE(log.find("] one two\n\nthree\n["), std::string::npos) << log;
    EXPECT_EQ(log.find('\33'), std::string::npos);

    timer.set_log_name(nullptr);
    timer.log_printf("not written\n");
    EXPECT_EQ(read_file(path), log);

    // A name too long for the field is refused rather than cut to another file's name.
    ConsoleCapture console;
    const std::string long_name = path.string() + std::string(300, 'x');
    timer.set_log_name(long_name.c_str());
    timer.log_printf("not written either\n");
    EXPECT_FALSE(std::filesystem::exists(long_name.substr(0, USTIMER::LOG_NAME_SIZE - 1)));
    EXPECT_NE(console.take().find("Timer log not opened"), std::string::npos);
}

}  // namespace
