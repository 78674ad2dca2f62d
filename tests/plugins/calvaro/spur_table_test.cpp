#include "calvaro/engine/spur_table.h"

#include "platform/dsp/power_db.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

namespace {

TEST(FloorPoints, WindowsAndPlacesOfTheFloorPoints)
{
    std::vector<double> levels(200);
    std::iota(levels.begin(), levels.end(), 0.0);
    std::vector<double> offsets(200);
    for (size_t i = 0; i < offsets.size(); ++i) {
        offsets[i] = 10.0 * static_cast<double>(i);
    }
    struct CASE {
        bool highest;
        int first, count;
        bool power;
        std::vector<double> levels, offsets;
    };
    const CASE cases[] = {
        // Ten bins: half-width 5; the second point at first + round(3.162) = first + 3, its window
        // clipped to the visible bins.
        {false, 20, 10, false, {(20 + 21 + 22 + 23 + 24 + 25) / 6.0, (20.0 + 28) / 2}, {200, 230}},
        // The segment where the trace ends: a third point, the mean of its last 17 bins.
        {true, 100, 64, false, {108, 100 + 20 + 0.0, (163 + 147) / 2.0}, {1000, 1200, 1630}},
        // The power estimator reads 3 dB above the plain mean.
        {false, 20, 10, true, {(20 + 25) / 2.0 + 3, 24.0 + 3}, {200, 230}},
    };
    for (const CASE& c : cases) {
        double out_levels[4] = {};
        double out_offsets[4] = {};
        int n = 0;
        floor_points(c.highest, c.first, c.count, levels.data(), offsets.data(), c.power, out_levels, out_offsets, &n,
                     4);
        ASSERT_EQ(n, static_cast<int>(c.levels.size())) << c.first;
        for (int k = 0; k < n; ++k) {
            EXPECT_DOUBLE_EQ(out_levels[k], c.levels[static_cast<size_t>(k)]) << c.first << " point " << k;
            EXPECT_DOUBLE_EQ(out_offsets[k], c.offsets[static_cast<size_t>(k)]) << c.first << " point " << k;
        }
    }
}

TEST(FloorPoints, StopAtTheHostsCapacity)
{
    std::vector<double> levels(64, -100.0);
    std::vector<double> offsets(64, 1.0);
    double out_levels[3] = {7, 7, 7};
    double out_offsets[3] = {};
    int n = 1;
    floor_points(true, 0, 64, levels.data(), offsets.data(), false, out_levels, out_offsets, &n, 2);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(out_levels[0], 7);
    EXPECT_EQ(out_levels[2], 7);
}

TEST(SpurOffsets, TwoSignificantDigitsInStepsOfAtMostTenHertz)
{
    struct CASE {
        double offset, rounded;
    };
    const CASE cases[] = {
        {1231.2, 1230}, {1233.9, 1230}, {1235, 1240}, {0.51234, 0.51}, {12.345, 12}, {98765, 98770}, {1000, 1000},
    };
    for (const CASE& c : cases) {
        EXPECT_NEAR(rounded_spur_offset(c.offset), c.rounded, 1e-9 * c.rounded) << c.offset;
    }
}

// A smooth 1/f trace in dB on offsets spaced evenly on a log axis (as the stages' bins are, a
// decade each), from 1 Hz to 10 kHz, with spurs standing on it.
struct TRACE {
    std::vector<double> offsets, levels, norm;
};

TRACE trace_with_spurs(const std::vector<std::pair<int, double>>& spurs)
{
    TRACE t;
    for (int i = 0; i < 1000; ++i) {
        const double f = std::pow(10.0, i * 4.0 / 1000);
        t.offsets.push_back(f);
        t.levels.push_back(-100 - 10 * std::log10(f));
        t.norm.push_back(-2);
    }
    for (const auto& [bin, height] : spurs) {
        t.levels[static_cast<size_t>(bin)] += height;
    }
    return t;
}

TEST(SpurDetection, PeaksAboveTheFitAreFoundSortedAndMerged)
{
    TRACE t = trace_with_spurs({{700, 20}, {300, 15}, {500, 2}});
    SPUR_TABLE table;
    detect_spurs(table, t.levels.data(), t.offsets.data(), t.norm.data(), 1000, 6, 1000);
    ASSERT_EQ(table.count, 2);
    EXPECT_EQ(table.entries[0].offset_hz, t.offsets[300]);
    EXPECT_EQ(table.entries[1].offset_hz, t.offsets[700]);
    EXPECT_NEAR(table.entries[0].level_dbc, t.levels[300] - 2, 1e-12);
    EXPECT_EQ(table.entries[0].hits, 0);
    EXPECT_EQ(table.entries[0].detected_us, 1000);

    // Seen again, louder: the same entry, its hits counted and its level the larger.
    t.levels[300] += 3;
    detect_spurs(table, t.levels.data(), t.offsets.data(), t.norm.data(), 1000, 6, 2000);
    ASSERT_EQ(table.count, 2);
    EXPECT_EQ(table.entries[0].hits, 1);
    EXPECT_NEAR(table.entries[0].level_dbc, t.levels[300] - 2, 1e-12);
    EXPECT_EQ(table.peak_count, 2);
}

TEST(SpurDetection, TooShortATraceFindsNothingAndAgeingRemovesOldEntries)
{
    const TRACE t = trace_with_spurs({{50, 20}});
    SPUR_TABLE table;
    detect_spurs(table, t.levels.data(), t.offsets.data(), t.norm.data(), 99, 6, 1);
    EXPECT_EQ(table.count, 0);
    detect_spurs(table, t.levels.data(), t.offsets.data(), t.norm.data(), 1000, 6, 1000000);
    ASSERT_EQ(table.count, 1);
    age_spur_table(table, 7000000);
    EXPECT_EQ(table.count, 1);
    age_spur_table(table, 7000001);
    EXPECT_EQ(table.count, 0);
    detect_spurs(table, t.levels.data(), t.offsets.data(), t.norm.data(), 1000, 6, 5);
    age_spur_table(table, 0);
    EXPECT_EQ(table.count, 0);
}

// A spectrum without a spur has none found: one of zero power everywhere (the below-range value
// in dB), and traces that hold values that are not numbers.
TEST(SpurDetection, NoSpursInASpectrumWithoutOne)
{
    const TRACE clean = trace_with_spurs({});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct CASE {
        const char* name;
        double level;
        int every;   // every n-th bin takes the level; 1 for all
    };
    for (const CASE& c : {CASE{"zero power", power_db(0), 1}, CASE{"smooth 1/f", 0, 0}, CASE{"minus infinity", -inf, 1},
                          CASE{"NaN", nan, 1}, CASE{"NaN bins", nan, 7}, CASE{"minus infinity bins", -inf, 7}}) {
        std::vector<double> levels = clean.levels;
        for (size_t i = 0; c.every > 0 && i < levels.size(); i += static_cast<size_t>(c.every))
            levels[i] = c.level;
        SPUR_TABLE table;
        detect_spurs(table, levels.data(), clean.offsets.data(), clean.norm.data(), 1000, 6, 1000);
        EXPECT_EQ(table.count, 0) << c.name;
        for (int k = 0; k < table.count; ++k)
            EXPECT_TRUE(std::isfinite(table.entries[static_cast<size_t>(k)].level_dbc)) << c.name;
    }
}

}  // namespace
