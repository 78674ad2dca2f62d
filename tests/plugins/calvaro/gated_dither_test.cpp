// Gated dither through a whole run on the simulated unit, on the bus's clock and a seeded random
// source: the ADC register words the unit receives and when, against the times and bits the
// clock and the random values give; the run goes from preparing through the start gate to
// acquiring and completes.
#include "calvaro/front/acq_thread.h"
#include "instrument_sim.h"
#include "run_host.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <tuple>

namespace {

constexpr int64_t FIRST_CHANGE_MS = 10000;   // after the engine's construction
constexpr int64_t GATE_OPENS_MS = 11000;
constexpr int64_t RUN_MS = 24000;
// The monitor runs after every transfer: 4 x 64 KiB of narrowband packets last about 8 ms.
constexpr int64_t ONE_TRANSFER_MS = 20;

TEST(GatedDither, EachChangeReachesTheAdcsWhenDueThroughTheStartGate)
{
    const std::string name = "58970.000860";
    UNIT unit(name);
    RUN_HOST host;
    auto options = split_dut_options(10);
    options["Measure PM Noise"] = "False";
    options["Measure AM Noise"] = "False";
    options["Measure Stability"] = "True";
    options["Ch 4 Stability Ref"] = "1";   // jack 4 against jack 2 as well: all four ADCs dithered
    options["Dither Level"] = "3";
    auto context = host.context(name, options);
    ASSERT_TRUE(context);

    // The engine's milliseconds are the bus's, each reading noted (the first is its construction);
    // each random value is noted.
    std::vector<int64_t> readings;
    std::vector<int> draws;
    std::minstd_rand generator(2024);
    calvaro_engine_clocks.system_ms = [&] {
        readings.push_back(sim().now_us() / 1000);
        return readings.back();
    };
    calvaro_engine_clocks.random = [&] {
        draws.push_back(static_cast<int>(generator() % 32768));
        return draws.back();
    };
    int64_t gate_ms = -1;
    bool samples_before_gate = false;
    host.record.gate_when = [&](const RUN_RECORD&) {
        if (sim().now_us() / 1000 >= readings.front() + GATE_OPENS_MS)
            gate_ms = sim().now_us() / 1000;
        return gate_ms >= 0;
    };
    host.record.stop_when = [&](const RUN_RECORD& r) {
        samples_before_gate = samples_before_gate || (gate_ms < 0 && !r.phases[0].empty());
        return !readings.empty() && sim().now_us() / 1000 >= readings.front() + RUN_MS;
    };
    host_output();
    host.run(*context);
    EXPECT_EQ(host.record.finish_codes, std::vector<int>{5});
    const std::string output = host_output();
    EXPECT_NE(output.find("Preparing acquisition . . ."), std::string::npos);
    EXPECT_NE(output.find("Acquisition complete"), std::string::npos);
    ASSERT_GE(gate_ms, 0);
    EXPECT_FALSE(samples_before_gate);
    EXPECT_FALSE(host.record.phases[0].empty());

    // The expected changes: the first once the clock is past construction + 10 s, each next one
    // 2 s plus the random value modulo 3000 ms after the last; per ADC a random bit switches
    // register 0x30 between 0 and 0x10, then register 0xff takes 1.
    ASSERT_FALSE(readings.empty());
    const int64_t construction_ms = readings.front();
    struct CHANGE {
        int64_t due_ms, at_ms;
        std::array<int, 4> words;
    };
    std::vector<CHANGE> expected;
    int64_t due = construction_ms + FIRST_CHANGE_MS;
    size_t draw = 0;
    for (size_t i = 1; i < readings.size(); ++i) {
        if (readings[i] - due <= 0)
            continue;
        ASSERT_LE(draw + 5, draws.size());
        CHANGE c{due, readings[i], {}};
        for (size_t k = 0; k < 4; ++k)
            c.words[k] = (draws[draw++] & 1) ? 0x10 : 0;
        due = readings[i] + 2000 + draws[draw++] % 3000;
        expected.push_back(c);
    }
    EXPECT_EQ(draw, draws.size());   // the changes took every random value
    ASSERT_GE(expected.size(), 3u);
    EXPECT_LT(expected.front().at_ms, gate_ms);   // waiting for the gate
    EXPECT_GT(expected.back().at_ms, gate_ms);    // acquiring

    // What the unit received after the construction: the set-up's dither on every ADC, one
    // program each, then the changes.
    CV_IO_CONTEXT io(name.c_str(), 4, 65536);
    ASSERT_TRUE(io.connect());
    std::vector<TIMED_ADC_WRITE> writes;
    for (const TIMED_ADC_WRITE& w : timed_adc_writes(io))
        if (w.bus_us / 1000 >= construction_ms)
            writes.push_back(w);
    io.disconnect();
    ASSERT_EQ(writes.size(), 8 * (1 + expected.size()));
    for (int k = 0; k < 4; ++k) {
        const TIMED_ADC_WRITE& on = writes[static_cast<size_t>(2 * k)];
        const TIMED_ADC_WRITE& latch = writes[static_cast<size_t>(2 * k + 1)];
        EXPECT_EQ(std::make_tuple(on.adc, on.reg, on.value), std::make_tuple(k, 0x30, 0x10));
        EXPECT_EQ(std::make_tuple(latch.adc, latch.reg, latch.value), std::make_tuple(k, 0xFF, 1));
        EXPECT_LT(latch.bus_us / 1000, construction_ms + FIRST_CHANGE_MS);
    }
    for (size_t n = 0; n < expected.size(); ++n) {
        SCOPED_TRACE("change " + std::to_string(n));
        const CHANGE& c = expected[n];
        EXPECT_LE(c.at_ms - c.due_ms, ONE_TRANSFER_MS);
        for (int k = 0; k < 4; ++k) {
            const TIMED_ADC_WRITE& word = writes[8 * (n + 1) + static_cast<size_t>(2 * k)];
            const TIMED_ADC_WRITE& latch = writes[8 * (n + 1) + static_cast<size_t>(2 * k + 1)];
            EXPECT_EQ(std::make_tuple(word.adc, word.reg, word.value),
                      std::make_tuple(k, 0x30, c.words[static_cast<size_t>(k)]));
            EXPECT_EQ(std::make_tuple(latch.adc, latch.reg, latch.value), std::make_tuple(k, 0xFF, 1));
            EXPECT_EQ(word.bus_us / 1000, c.at_ms);
            EXPECT_EQ(latch.bus_us / 1000, c.at_ms);
        }
    }
}

}  // namespace
