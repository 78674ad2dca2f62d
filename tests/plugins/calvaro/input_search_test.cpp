// The input search on the simulated unit, whose raw captures sample its inputs at the current
// clock through the band filters and attenuators: zones from the 100 kHz clock shift, bands,
// masked channels and the attenuation set from the level seen.
#include "calvaro/io_context.h"
#include "instrument_sim.h"
#include "platform/sys/clocks.h"

#include <gtest/gtest.h>

namespace {

struct SEARCH_CASE {
    const char* signals;
    unsigned mask;
    std::array<double, 4> input_mhz;   // 0: not found
    std::array<int, 4> zone;
    std::array<double, 4> attenuation_db;
};

TEST(InputSearch, FindsEachInputsZoneBandAndAttenuation)
{
    const SEARCH_CASE cases[] = {
        {"in0=10e6:-10,in1=10e6:-10,in2=10e6:-10,in3=10e6:-10", 0xF, {10, 10, 10, 10}, {1, 1, 1, 1}, {0, 0, 0, 0}},
        {"in0=150e6:-10,in1=10e6:-10,in2=10e6:-10,in3=10e6:-10", 0xF, {150, 10, 10, 10}, {3, 1, 1, 1}, {0, 0, 0, 0}},
        {"in0=10e6:0,in1=10e6:-10,in2=10e6:-10,in3=10e6:-100", 0x7, {10, 10, 10, 0}, {1, 1, 1, 0}, {2, 0, 0, 0}},
    };
    int serial = 800;
    for (const SEARCH_CASE& c : cases) {
        const std::string name = "58970.000" + std::to_string(serial++);
        UNIT unit(name + "|" + c.signals);
        CV_IO_CONTEXT io(name.c_str(), 4, 65536);
        ASSERT_TRUE(io.connect());
        SEARCH_RESULT r;
        double clock = 0;
        bool error = true;
        ASSERT_TRUE(io.search_signals(r, &c.mask, &clock, false, &error, nullptr)) << c.signals;
        EXPECT_FALSE(error);
        EXPECT_DOUBLE_EQ(clock, 114.489725e6);
        for (size_t k = 0; k < 4; ++k) {
            EXPECT_EQ(r.found[k], c.input_mhz[k] != 0) << c.signals << " channel " << k;
            if (!r.found[k])
                continue;
            EXPECT_NEAR(r.input_hz[k], c.input_mhz[k] * 1e6, 2e3) << c.signals << " channel " << k;
            EXPECT_EQ(r.zone[k], c.zone[k]) << c.signals << " channel " << k;
            EXPECT_EQ(r.band[k], io.band_for_frequency(c.input_mhz[k] * 1e6));
            EXPECT_NEAR(r.attenuation_db[k], c.attenuation_db[k], 0.25) << c.signals << " channel " << k;
        }
        io.disconnect();
    }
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
// narrowband data in flight) or of 4 MiB the measurement still gets its samples and the tones to
// within 2e-10 (the synthesiser's plan sets the clock within 1.5e-10 of its nominal value). The
// measurement's 500 ms run on the bus's clock.
TEST(InputSearch, TheMeasurementReadsItsTonesThroughEveryRing)
{
    struct BUS_CLOCK {
        BUS_CLOCK() : previous(set_clock_sources({[] { return sim().now_us() / 1000; }, [] { return sim().now_us(); }, nullptr})) {}
        ~BUS_CLOCK() { set_clock_sources(previous); }
        const CLOCK_SOURCES previous;
    } bus_clock;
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
        for (size_t k = 0; k < 4; ++k)
            EXPECT_NEAR(io.measured_hz[k], hz[k], 2e-10 * hz[k]) << ring.transfers << " x " << ring.bytes << " channel " << k;
    }
}

}  // namespace
