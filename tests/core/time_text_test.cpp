#include "core/time_text.h"

#include "fake_clocks.h"
#include "temp_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Microseconds since 1601 of a Unix time in seconds.
int64_t since_1601_us(int64_t unix_seconds) { return (unix_seconds + UNIX_EPOCH_SINCE_1601_S) * 1000000; }

TEST(TimeText, ModifiedJulianDateOfKnownInstants)
{
    FakeClocks clocks;
    struct Case {
        int64_t unix_seconds;
        double mjd;
    };
    // MJD 0 is 1858-11-17 00:00 UTC; the Unix epoch is MJD 40587.
    const Case cases[] = {
        {946684800, 51544.0},           // 2000-01-01 00:00
        {946684800 + 43200, 51544.5},   // 2000-01-01 12:00
        {-3506716800, 0.0},             // 1858-11-17 00:00
        {0, 40587.0},                   // 1970-01-01 00:00
        {951782400, 51603.0},           // 2000-02-29 00:00
    };
    for (const Case& c : cases) {
        FakeClocks::wall = since_1601_us(c.unix_seconds);
        EXPECT_DOUBLE_EQ(mjd_now(nullptr), c.mjd) << c.unix_seconds;
    }

    FakeClocks::wall = since_1601_us(946684800 + 3723) + 456000;
    CALENDAR_TIME t{};
    mjd_now(&t);
    EXPECT_EQ(t.year, 2000);
    EXPECT_EQ(t.month, 1);
    EXPECT_EQ(t.day, 1);
    EXPECT_EQ(t.day_of_week, 6);   // a Saturday
    EXPECT_EQ(t.hour, 1);
    EXPECT_EQ(t.minute, 2);
    EXPECT_EQ(t.second, 3);
    EXPECT_EQ(t.milliseconds, 456);
}

TEST(TimeText, DurationForms)
{
    struct Case {
        int64_t us;
        bool sub_second, minutes, seconds;
        const char* text;
    };
    constexpr int64_t S = 1000000;
    constexpr int64_t YEAR = 31556925 * S;
    const Case cases[] = {
        {90 * S, false, true, true, "1m 30s"},
        {0, true, true, true, "0 s"},
        {1500, true, true, true, "1.500 ms"},
        {999, true, true, true, "999 us"},
        {3600 * S, false, true, false, "1h"},
        {-2 * S, false, true, true, "-2 s"},
        {-2 * S, true, true, true, "-2.0 s"},
        {1499999, false, true, true, "1 s"},
        {1500000, true, true, true, "1.5 s"},
        {400000, false, true, true, "0 s"},
        {3600 * S, false, true, true, "1h"},
        {3661 * S, false, true, true, "1h 1m 1s"},
        {3661 * S, false, true, false, "1h 1m"},
        {59 * S, false, true, false, "0m"},
        {(86400 + 7200) * S, false, true, true, "1d 2h 0m 0s"},
        {(86400 + 7200) * S, false, false, false, "1d 2h"},
        {7200 * S, false, false, true, "2h"},
        {2 * YEAR + 3 * 86400 * S + 4 * 3600 * S + 5 * 60 * S + 6 * S, false, true, true, "2y 3d 4h 5m 6s"},
        {2 * YEAR + 3 * 86400 * S + 4 * 3600 * S + 5 * 60 * S + 6 * S, false, true, false, "2y 3d 4h 5m"},
        {2 * YEAR + 3 * 86400 * S + 4 * 3600 * S, false, false, false, "2y 3d 4h"},
        {INT64_MIN, false, true, true, "-292277y 100d 7h 57m 10s"},
    };
    for (const Case& c : cases) {
        char text[64];
        EXPECT_STREQ(format_duration(c.us, text, sizeof text, c.sub_second, c.minutes, c.seconds), c.text) << c.us;
    }

    char small[5];
    EXPECT_STREQ(format_duration(3661 * S, small, sizeof small, false, true, true), "1h 1");
}

class LocalTimeInUtc : public testing::Test {
protected:
    void SetUp() override
    {
        const char* tz = std::getenv("TZ");
        had_tz = tz != nullptr;
        if (had_tz)
            saved_tz = tz;
        setenv("TZ", "UTC0", 1);
        tzset();
    }
    void TearDown() override
    {
        if (had_tz)
            setenv("TZ", saved_tz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool had_tz = false;
    std::string saved_tz;
};

TEST_F(LocalTimeInUtc, DateTimePictures)
{
    const int64_t t = since_1601_us(951830705);   // 2000-02-29 13:25:05 UTC
    char text[64];
    EXPECT_STREQ(format_date_time(text, sizeof text, t, "yyyy/MM/dd", "HH:mm:ss"), "2000/02/29 13:25:05");
    EXPECT_STREQ(format_date_time(text, sizeof text, t, "d.M.yy", "h:m:s"), "29.2.00 1:25:5");
    EXPECT_STREQ(format_date_time(text, sizeof text, t, "'day' dd 'o''clock'", "hh"), "day 29 o'clock 01");

    char cut[8];
    EXPECT_STREQ(format_date_time(cut, sizeof cut, t, "yyyy/MM/dd", "HH:mm:ss"), "2000/02");

    FakeClocks clocks;
    FakeClocks::wall = t;
    EXPECT_STREQ(format_date_time(text, sizeof text, 0, "yyyy-MM-dd", "HH:mm"), "2000-02-29 13:25");
}

TEST(TimeText, FileTimes)
{
    const TempFolder folder("varnex-file-times");
    const std::filesystem::path path = folder.path / "file_times.txt";
    std::ofstream(path) << "x";
    const timespec times[2] = {{1000000000, 0}, {1000000000, 250000000}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

    int64_t creation = -1;
    EXPECT_EQ(file_times_us(path.c_str(), &creation), since_1601_us(1000000000) + 250000);
    EXPECT_GT(creation, 0);
    EXPECT_EQ(file_times_us((path.string() + ".missing").c_str(), nullptr), -1);
}

}  // namespace
