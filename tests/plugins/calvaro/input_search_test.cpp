// The input search on the simulated unit, whose raw captures sample its inputs at the current
// clock through the band filters and attenuators: zones from the 100 kHz clock shift, bands,
// masked channels, the preferred clock and the attenuation set from the level seen.
#include "calvaro/device/io_context.h"
#include "instrument_sim.h"
#include "platform/sys/clocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr double PREFERRED_MHZ = 114.489725;
constexpr double SECOND_CANDIDATE_MHZ = 123.1915;
// The unit's time when a source switched on late comes up: connecting flushes the data path
// once (250 ms) and every candidate clock once more, so the first candidate's captures fall at
// 0.5 s and the second's at 0.75 s.
constexpr double LATE_S = 0.625;

struct SEARCH_CASE {
    const char* signals;   // a "late" source is switched on at LATE_S: "step=LATE:K:HZ:DBFS"
    unsigned mask;
    std::array<double, 4> input_mhz;   // 0: not found
    std::array<int, 4> zone;
    std::array<double, 4> level_dbfs;   // seen at the default 10 dB
    double clock_mhz = PREFERRED_MHZ;
};

TEST(InputSearch, FindsEachInputsZoneBandAndAttenuation)
{
    const SEARCH_CASE cases[] = {
        {"in0=10e6:-10,in1=10e6:-10,in2=10e6:-10,in3=10e6:-10", 0xF, {10, 10, 10, 10}, {1, 1, 1, 1}, {-10, -10, -10, -10}},
        {"in0=150e6:-10,in1=10e6:-10,in2=10e6:-10,in3=10e6:-10", 0xF, {150, 10, 10, 10}, {3, 1, 1, 1}, {-10, -10, -10, -10}},
        {"in0=10e6:-10,in1=10e6:-10,in2=10e6:-10,in3=10e6:-100", 0x7, {10, 10, 10, 0}, {1, 1, 1, 0}, {-10, -10, -10, 0}},
        {"in0=10e6:-5,in1=10e6:0,in2=10e6:-20,in3=10e6:-10", 0xF, {10, 10, 10, 10}, {1, 1, 1, 1}, {-5, 0, -20, -10}},
        // Standard frequencies found with the second candidate: the search moves to the preferred
        // clock; one input off the standard ones keeps the candidate.
        {"in0=10e6:-10,in1=10e6:-10,in2=5e6:-10,in3=100e6:-150,step=LATE:3:100e6:-10", 0xF, {10, 10, 5, 100},
         {1, 1, 1, 2}, {-10, -10, -10, -10}},
        {"in0=10e6:-10,in1=10e6:-10,in2=5e6:-10,in3=101e6:-150,step=LATE:3:101e6:-10", 0xF, {10, 10, 5, 101},
         {1, 1, 1, 2}, {-10, -10, -10, -10}, SECOND_CANDIDATE_MHZ},
    };
    int serial = 800;
    for (const SEARCH_CASE& c : cases) {
        std::string signals = c.signals;
        if (const size_t at = signals.find("LATE"); at != std::string::npos)
            signals.replace(at, 4, std::to_string(LATE_S));
        const std::string name = "58970.000" + std::to_string(serial++);
        SCOPED_TRACE(signals);
        UNIT unit(name + "|" + signals);
        CV_IO_CONTEXT io(name.c_str(), 4, 65536);
        ASSERT_TRUE(io.connect());
        host_output();
        SEARCH_RESULT r;
        double clock = 0;
        bool error = true;
        ASSERT_TRUE(io.search_signals(r, &c.mask, &clock, false, &error, nullptr));
        EXPECT_FALSE(error);
        EXPECT_DOUBLE_EQ(clock, c.clock_mhz * 1e6);
        const std::string output = host_output();
        // A late source misses the first candidate.
        EXPECT_EQ(output.find("No signal found in channel 3 with current clock") != std::string::npos,
                  std::strstr(c.signals, "LATE") != nullptr);
        EXPECT_EQ(output.find("Using preferred clock") != std::string::npos,
                  std::strstr(c.signals, "LATE") != nullptr && c.clock_mhz == PREFERRED_MHZ);
        for (size_t k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(r.found[k], c.input_mhz[k] != 0);
            if (!r.found[k])
                continue;
            EXPECT_NEAR(r.input_hz[k], c.input_mhz[k] * 1e6, 2e3);
            EXPECT_EQ(r.zone[k], c.zone[k]);
            EXPECT_EQ(r.band[k], io.band_for_frequency(c.input_mhz[k] * 1e6));
            // Level + 12 dB, at least 0, in steps of 0.25 dB: the ADC then sees -2 dBFS or the
            // whole signal (the straight line taken from a capture of a few hundred cycles moves
            // its peaks by a few hundredths of a dB).
            EXPECT_DOUBLE_EQ(r.attenuation_db[k], std::max(c.level_dbfs[k] + 12, 0.0));
            EXPECT_NEAR(r.level_dbfs[k], c.level_dbfs[k] + 10 - r.attenuation_db[k], 0.05);
        }
        io.disconnect();
    }
}

// A stop asked for during the search ends it before the next reading, as a read that did not
// happen and without a report: before the first channel's reading, before a later channel's,
// and before the alias detection's capture. No bus time passes after the stop.
TEST(InputSearch, AStopEndsTheSearchBeforeItsNextReading)
{
    UNIT unit("58970.000811|in0=10e6:-10,in1=10e6:-10,in2=10e6:-10,in3=10e6:-10");
    CV_IO_CONTEXT io("58970.000811", 4, 65536);
    ASSERT_TRUE(io.connect());
    int questions = 0;
    io.stop_requested = [&] { return ++questions > 1000; };
    SEARCH_RESULT whole;
    double clock = 0;
    bool error = false;
    ASSERT_TRUE(io.search_signals(whole, nullptr, &clock, false, &error, nullptr));
    const int asked = questions;
    ASSERT_GE(asked, 5);   // each of the four channels' readings and the alias detection's
    for (const int stop_at : {1, 3, asked}) {
        questions = 0;
        io.stopped = false;
        int64_t stop_us = -1;
        io.stop_requested = [&] {
            if (++questions < stop_at)
                return false;
            stop_us = sim().now_us();
            slept_ms();
            return true;
        };
        host_output();
        SEARCH_RESULT r;
        clock = 0;
        error = false;
        EXPECT_FALSE(io.search_signals(r, nullptr, &clock, false, &error, nullptr)) << stop_at;
        EXPECT_TRUE(error) << stop_at;
        EXPECT_TRUE(io.stopped) << stop_at;
        EXPECT_EQ(questions, stop_at) << stop_at;
        EXPECT_EQ(host_output().find("Error reading sample data"), std::string::npos) << stop_at;
        ASSERT_GE(stop_us, 0) << stop_at;
        EXPECT_LT(sim().now_us() - stop_us + slept_ms() * 1000, 10000) << stop_at;
    }
    io.disconnect();
}

TEST(InputSearch, NoSignalFailsWithItsText)
{
    UNIT unit("58970.000810|in0=10e6:-100");
    CV_IO_CONTEXT io("58970.000810", 4, 65536);
    ASSERT_TRUE(io.connect());
    host_output();
    SEARCH_RESULT r;
    double clock = 0;
    EXPECT_FALSE(io.search_signals(r, nullptr, &clock, false, nullptr, nullptr));
    EXPECT_TRUE(r.not_found[0]);
    EXPECT_NE(host_output().find("No signal found in one or more channels"), std::string::npos);
    io.disconnect();
}

}  // namespace

namespace {

// The input measurement streams for 500 ms through the run's ring. A stream answers a new session
// token only in packets made after it: with a ring of 32 transfers of 1 MiB (the default, 3.9 s of
// narrowband data in flight) or of 4 MiB the measurement still gets its samples and the tones. The
// measurement's 500 ms run on the bus's clock.
TEST(InputSearch, TheMeasurementReadsItsTonesThroughEveryRing)
{
    const BUS_CLOCK bus_clock;
    const struct {
        int transfers, bytes;
    } rings[] = {{4, 65536}, {32, 1048576}, {2, 4194304}};
    const double hz[4] = {10e6 + 3.7, 10e6 - 1.25, 5e6 + 0.5, 10e6};
    int serial = 820;
    for (const auto& ring : rings) {
        const std::string name = "58970.000" + std::to_string(serial++);
        char signals[160];
        std::snprintf(signals, sizeof signals, "|in0=%.3f:-10,in1=%.3f:-10,in2=%.3f:-10,in3=%.3f:-10", hz[0], hz[1], hz[2],
                      hz[3]);
        UNIT unit(name + signals);
        CV_IO_CONTEXT io(name.c_str(), ring.transfers, ring.bytes);
        ASSERT_TRUE(io.connect());
        ASSERT_TRUE(io.search_inputs());
        if (!io.measure_input_levels()) {
            ADD_FAILURE() << "no measurement through " << ring.transfers << " x " << ring.bytes;
            continue;
        }
        // The clock is off its plan by what the reference oscillator's trim step leaves (under
        // 3e-7); that error is common to the four tones, whose ratios come out exact.
        for (size_t k = 0; k < 4; ++k) {
            EXPECT_NEAR(io.measured_hz[k], hz[k], 3e-7 * hz[k]) << ring.transfers << " x " << ring.bytes << " channel " << k;
            EXPECT_NEAR(io.measured_hz[k] / io.measured_hz[0], hz[k] / hz[0], 2e-10)
                << ring.transfers << " x " << ring.bytes << " channel " << k;
        }
    }
}

}  // namespace

namespace {

// The measurement's first transfer carries the previous session's token. On a host held off between
// its readings of the clock, the 500 ms pass while it reads only that one: the measurement reads on
// until it has samples, and measures the tones as well as an idle host does. A unit that never
// answers the token gives none: the measurement ends false once it has read a ring of transfers
// after the first (32 of 1 MiB, 3.9 s of the stream).
TEST(InputSearch, AMeasurementWithTooFewSamplesReadsOnForABoundedTime)
{
    const double hz[4] = {10e6 + 3.7, 10e6 - 1.25, 5e6 + 0.5, 10e6};
    char signals[160];
    std::snprintf(signals, sizeof signals, "in0=%.3f:-10,in1=%.3f:-10,in2=%.3f:-10,in3=%.3f:-10", hz[0], hz[1], hz[2],
                  hz[3]);
    struct CASE {
        const char* unit;
        int64_t held_off_ms;
        bool measured;
    };
    const CASE cases[] = {
        {"58970.000830", 0, true},
        {"58970.000831", 400, true},
        {"58970.000832", 2000, true},
        {"58970.000834", 8000, true},
        {"58970.000833", 0, false},   // never echoes the token
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << c.unit << ", held off " << c.held_off_ms << " ms");
        const bool echoes = c.measured;
        UNIT unit(std::string(c.unit) + "|" + signals + (echoes ? "" : ",no_echo=1"));
        CV_IO_CONTEXT io(c.unit, 32, 1048576);
        ASSERT_TRUE(io.connect());
        ASSERT_TRUE(io.search_inputs());
        const BUS_CLOCK held_off(c.held_off_ms);
        const int64_t start_us = sim().now_us();
        ASSERT_EQ(io.measure_input_levels(), c.measured);
        const int64_t took_ms = (sim().now_us() - start_us) / 1000;
        if (!c.measured) {
            EXPECT_GT(took_ms, 3900);
            EXPECT_LT(took_ms, 5000);
            continue;
        }
        for (size_t k = 0; k < 4; ++k) {
            EXPECT_NEAR(io.measured_hz[k], hz[k], 3e-7 * hz[k]) << k;
            EXPECT_NEAR(io.measured_hz[k] / io.measured_hz[0], hz[k] / hz[0], 2e-10) << k;
        }
    }
}

}  // namespace
