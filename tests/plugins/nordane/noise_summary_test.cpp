// Floor points, spur search and spur labels against small hand-made traces.
#include <gtest/gtest.h>

#include "nordane/engine/noise_chain.h"
#include "nordane/engine/noise_summary.h"
#include "platform/dsp/power_db.h"
#include "recording_host.h"

#include <cmath>
#include <limits>

TEST(NoiseSummary, SpurLabelsRoundToFiveDigitsOfMillihertzAtMostTenHertz)
{
    EXPECT_DOUBLE_EQ(spur_label_offset(1233.0), 1230.0);
    EXPECT_DOUBLE_EQ(spur_label_offset(1234.5), 1230.0);
    EXPECT_DOUBLE_EQ(spur_label_offset(12.345), 12.0);
    EXPECT_DOUBLE_EQ(spur_label_offset(0.123456), 0.12);
    EXPECT_DOUBLE_EQ(spur_label_offset(123.456), 120.0);
    EXPECT_DOUBLE_EQ(spur_label_offset(1.23456), 1.2);
    EXPECT_DOUBLE_EQ(spur_label_offset(50000.0), 50000.0);
}

TEST(NoiseSummary, FloorPointsFourPerSegmentAndAFifthAtTheTop)
{
    std::vector<double> floor(200), offsets(200);
    for (int j = 0; j < 200; ++j) {
        floor[j] = -100.0 - 0.01 * j;
        offsets[j] = 10.0 * j;
    }
    std::vector<double> levels(100), points(100);
    int count = 0;
    for (int segment = 4; segment >= 0; --segment)
        stage_floor_points(segment, 50, 100, floor.data(), offsets.data(), levels.data(), points.data(), &count, 100);
    EXPECT_EQ(count, 21);
    // Segment 4's first point: the mean over its lowest 17 bins, plus 6 dB, at the lowest offset.
    double mean = 0;
    for (int j = 50; j <= 66; ++j)
        mean += floor[j];
    EXPECT_NEAR(levels[0], mean / 17 + 6.0, 1e-9);
    EXPECT_EQ(points[0], 500.0);
    EXPECT_EQ(points[1], 50 * 10.0 + std::lround(100 * std::pow(10.0, 0.25) * 0.1) * 10.0);
    EXPECT_EQ(points[20], 1490.0);   // the top bin of segment 0
    // The points stop at the table's capacity.
    count = 0;
    for (int segment = 4; segment >= 0; --segment)
        stage_floor_points(segment, 50, 100, floor.data(), offsets.data(), levels.data(), points.data(), &count, 7);
    EXPECT_EQ(count, 7);
}

namespace {

// A flat trace with Gaussian bumps of the given peak heights at the given bins.
std::vector<double> trace_with_bumps(int n, std::initializer_list<std::pair<int, double>> bumps)
{
    std::vector<double> levels(n, -120.0);
    for (int j = 0; j < n; ++j)
        levels[j] += 0.001 * j;
    for (auto [centre, height] : bumps)
        for (int j = centre - 3; j <= centre + 3; ++j)
            levels[j] += height * std::exp(-0.5 * (j - centre) * (j - centre));
    return levels;
}

} // namespace

TEST(NoiseSummary, BumpsAreFoundWithTheirPeaksFeetAndWidths)
{
    const int n = 600;
    std::vector<double> levels = trace_with_bumps(n, {{150, 30.0}, {420, 20.0}});
    std::vector<double> offsets(n), correction(n, 3.0), work(n);
    for (int j = 0; j < n; ++j)
        offsets[j] = 2.0 * j;
    std::vector<SPUR> spurs;
    SPUR_SEARCH search;
    search.threshold_db = 10.0;
    find_spurs(spurs, levels.data(), offsets.data(), correction.data(), n, search, work.data());
    ASSERT_EQ(spurs.size(), 2u);
    EXPECT_EQ(spurs[0].peak, 150);
    EXPECT_NEAR(spurs[0].level, levels[150] + 3.0, 1e-12);
    EXPECT_EQ(spurs[0].offset, 300.0);
    EXPECT_EQ(spurs[1].peak, 420);
    EXPECT_EQ(spurs[0].upper_bins, 5);   // the level rises again after the bump's tail
    EXPECT_EQ(spurs[0].upper_width, 10.0);
    EXPECT_GE(spurs[0].lower_bins, 1);
    EXPECT_LE(spurs[0].lower_bins, 4);
    EXPECT_EQ(spurs[0].lower_foot, levels[150 - spurs[0].lower_bins]);
    EXPECT_EQ(spurs[0].upper_foot, levels[155]);

    spurs.clear();
    find_spurs(spurs, levels.data(), offsets.data(), correction.data(), 99, search, work.data());
    EXPECT_TRUE(spurs.empty());
}

// A spectrum without a spur has none found: one of zero power everywhere (the below-range value
// in dB), and traces that hold values that are not numbers.
TEST(NoiseSummary, NoSpursInASpectrumWithoutOne)
{
    const int n = 600;
    const std::vector<double> smooth = trace_with_bumps(n, {});
    std::vector<double> offsets(n), correction(n, 3.0), work(n);
    for (int j = 0; j < n; ++j)
        offsets[j] = 2.0 * j;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct CASE {
        const char* name;
        double level;
        int every;   // every n-th bin takes the level; 1 for all, 0 for none
    };
    for (const CASE& c : {CASE{"zero power", magnitude_db(0), 1}, CASE{"smooth", 0, 0}, CASE{"minus infinity", -inf, 1},
                          CASE{"NaN", nan, 1}, CASE{"NaN bins", nan, 7}, CASE{"minus infinity bins", -inf, 7}}) {
        std::vector<double> levels = smooth;
        for (int j = 0; c.every > 0 && j < n; j += c.every)
            levels[j] = c.level;
        std::vector<SPUR> spurs;
        SPUR_SEARCH search;
        search.threshold_db = 10.0;
        find_spurs(spurs, levels.data(), offsets.data(), correction.data(), n, search, work.data());
        EXPECT_TRUE(spurs.empty()) << c.name << ": " << spurs.size() << " spurs, the first at " << spurs[0].level;
    }
}

TEST(NoiseSummary, PublishedSpursShareNoLabel)
{
    // Two segments: spurs at 1233.0 and 1234.5 Hz land on one label; only the first is listed.
    RECORDING_HOST host;
    const int n = 200;
    std::vector<double> levels = trace_with_bumps(n, {{60, 30.0}, {140, 30.0}});
    host.stage_count = 1;
    RECORDING_HOST::STAGE stage;
    stage.updated = 1;
    stage.averages = 1;
    stage.first = 0;
    stage.last = n - 1;
    stage.pn = levels;
    stage.offsets.resize(n);
    for (int j = 0; j < n; ++j)
        stage.offsets[j] = j < 100 ? 1200.0 + j * 0.55 : 1234.5 + (j - 140) * 0.3;
    SEGMENT_TABLE table;
    std::string error;
    ASSERT_TRUE(parse_segment_table("seg 1 1e6 256 1\n", table, error));
    CHAIN_SETTINGS settings;
    settings.flags = MEASURE_PM;
    settings.sample_rate = 1e6;
    NOISE_CHAIN chain(host, settings);
    ASSERT_TRUE(chain.build(table));
    host.stages[0] = stage;   // the test's trace in place of the stage's empty record
    chain.publish_spurs();
    ASSERT_EQ(chain.pm_spurs().size(), 2u);
    EXPECT_EQ(host.pm_spurs.count, 1);
    EXPECT_STREQ(host.pm_spurs.labels[0], "1230.0");
    EXPECT_EQ(host.pm_spurs.offsets[0], 1233.0);
    EXPECT_EQ(host.lock_depth, 0);
    // The next publication waits 1.5 s.
    host.pm_spurs.count = 5;
    host.now_us = 1499999;
    chain.publish_spurs();
    EXPECT_EQ(host.pm_spurs.count, 5);
    host.now_us = 1500000;
    chain.publish_spurs();
    EXPECT_EQ(host.pm_spurs.count, 1);
}

TEST(NoiseSummary, StagesWithoutDataAddNoFloorPoints)
{
    SEGMENT_TABLE table;
    std::string error;
    ASSERT_TRUE(parse_segment_table("seg 100 1e6 256 1\nseg 10 100 256 10\n", table, error));
    RECORDING_HOST host;
    CHAIN_SETTINGS settings;
    settings.flags = MEASURE_PM;
    settings.sample_rate = 100000.0;
    NOISE_CHAIN chain(host, settings);
    ASSERT_TRUE(chain.build(table));
    chain.publish_floor();
    EXPECT_EQ(host.pm_floor_count, 0);
    host.stages[1].updated = 1;
    host.now_us = 500000;
    chain.publish_floor();
    EXPECT_EQ(host.pm_floor_count, 4);
    host.stages[0].updated = 1;
    host.now_us = 600000;
    chain.publish_floor();
    EXPECT_EQ(host.pm_floor_count, 4);   // too soon
    host.now_us = 1000000;
    chain.publish_floor();
    EXPECT_EQ(host.pm_floor_count, 9);
    EXPECT_LE(host.pm_floor_offsets[3], host.pm_floor_offsets[4]);
}

// The host draws its noise record under the run's lock, so the record and every stage's columns
// are sized under it too.
TEST(NoiseChain, SizesTheHostsRecordUnderItsLock)
{
    RECORDING_HOST host;
    SEGMENT_TABLE table;
    std::string error;
    ASSERT_TRUE(parse_segment_table("seg 1000 10000 256 1\nseg 100 1000 256 10 LP10/80%\n", table, error)) << error;
    CHAIN_SETTINGS settings;
    settings.flags = MEASURE_PM | MEASURE_AM;
    settings.sample_rate = 1e5;
    NOISE_CHAIN chain(host, settings);
    ASSERT_TRUE(chain.build(table));
    EXPECT_EQ(host.stage_count, 2);
    EXPECT_EQ(host.unlocked_allocations, 0);
    EXPECT_EQ(host.lock_depth, 0);
}
