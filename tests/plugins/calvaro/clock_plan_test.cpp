// The board's arithmetic against values worked out by hand.
#include <gtest/gtest.h>

#include "calvaro/device/clock_plan.h"
#include "calvaro/device/stream_checker.h"

#include <array>
#include <cmath>

namespace {

TEST(ClockPlan, DividerIntegerAndFractionOfAnOutput)
{
    // 115 MHz: D = floor(5600 / 115) = 48, N = 48 * 115 / 100 = 55.2 = 55 + 1/5, VCO 5520 MHz.
    const CLOCK_PLAN p = plan_clock_output(115, 0, 465);
    EXPECT_EQ(p.divider, 48);
    EXPECT_EQ(p.integer, 55);
    EXPECT_EQ(p.numerator, 1);
    EXPECT_EQ(p.denominator, 5);
    EXPECT_DOUBLE_EQ(p.vco_hz, 5520e6);
    EXPECT_EQ(p.registers[22], 0);
    EXPECT_EQ(p.registers[23], 48);
    EXPECT_EQ(p.registers[25], 0);
    EXPECT_EQ(p.registers[26], 55);
    EXPECT_EQ((std::array<int, 6>{p.registers[27], p.registers[28], p.registers[29], p.registers[30],
                                  p.registers[31], p.registers[32]}),
              (std::array<int, 6>{0, 0, 1, 0, 0, 5}));
    EXPECT_EQ(p.registers[16], 465 & 3);
    EXPECT_EQ(p.registers[17], 465 >> 2);
    EXPECT_EQ(p.registers[21], 0x01);  // from the image
    EXPECT_EQ(p.registers[39], 0x07);

    // 10 MHz: 5600 / 10 = 560 is above the largest divider. N = 511 * 10 / 100 = 51.1.
    const CLOCK_PLAN q = plan_clock_output(10, 0, 465);
    EXPECT_EQ(q.divider, 511);
    EXPECT_EQ(q.registers[22], 1);
    EXPECT_EQ(q.registers[23], 0xFF);
    EXPECT_EQ(q.integer, 51);
    EXPECT_EQ(q.numerator * 10, q.denominator);
    EXPECT_NEAR(q.vco_hz / q.divider, 10e6, 1e-3);

    // An exact integer N leaves the numerator 0 and writes a denominator of 1.
    const CLOCK_PLAN r = plan_clock_output(100, 0, 465);
    EXPECT_EQ(r.divider, 56);
    EXPECT_EQ(r.numerator, 0);
    EXPECT_EQ(r.registers[32], 1);
}

TEST(ClockPlan, TrimCodes)
{
    EXPECT_EQ(clock_trim_code(0, false), 465);
    EXPECT_EQ(clock_trim_code(0, true), 465);
    // y = 100: 465.198853 - 4.8238883 + 0.0348548 - 0.000248770 + 0.0000011 = 460.409...
    EXPECT_EQ(clock_trim_code(100, true), 460);
    EXPECT_EQ(clock_trim_code(50, false), 460);
    for (double offset : {-1e6, -2e4, 2e4, 1e6, std::nan("")})
        EXPECT_TRUE(clock_trim_code(offset, false) >= 0 && clock_trim_code(offset, false) <= 1023) << offset;
}

TEST(ClockPlan, AttenuatorSteps)
{
    struct Case {
        double db;
        double step;
    };
    for (const Case& c : {Case{-1, 0}, Case{40, 31.75}, Case{10.1, 10}, Case{10.125, 10.25}, Case{31.75, 31.75}})
        EXPECT_DOUBLE_EQ(attenuation_step(c.db), c.step) << c.db;
    EXPECT_EQ(attenuator_request_value(0, 10.125), 41);
    EXPECT_EQ(attenuator_request_value(3, 10), 0x128);
    EXPECT_EQ(attenuator_request_value(2, 0), 0x100);
}

TEST(ClockPlan, MonitorWords)
{
    std::array<uint8_t, CV_PACKET_SIZE> p{};
    auto put = [&](int at, uint16_t v) {
        p[at] = static_cast<uint8_t>(v);
        p[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    put(42, 32768);   // 10 kOhm: r = 1/2
    put(40, 0xFFFF);  // open
    put(26, 21845);   // 3 * 21845/65536 = 0.99998 V
    put(36, 26483);   // 29.7 * 26483 / 65536 = 12.0017 V
    put(32, 20420);   // 0.1605 * 20420 / 65536 = 0.0500093 V -> 1.000186 A
    put(34, 0);
    put(24, 42000);   // 42000 * 503.975 / 65536 - 280.15 = 42.832 C
    const CV_MONITOR m = decode_monitor(p.data());
    EXPECT_DOUBLE_EQ(m.front_id_ohm, 10000);
    EXPECT_TRUE(m.front_board);
    EXPECT_NEAR(m.main_id_ohm, 655.35e6, 1e4);
    EXPECT_FALSE(m.main_board);
    EXPECT_NEAR(m.vccint, 0.99998, 1e-5);
    EXPECT_NEAR(m.vin_filt, 12.0017, 1e-4);
    EXPECT_NEAR(m.i_main, 1.000186, 1e-6);
    EXPECT_NEAR(m.p_total, 12.0017 * 1.000186, 1e-3);
    EXPECT_NEAR(m.fpga_celsius, 42.832, 1e-3);
}

}  // namespace
