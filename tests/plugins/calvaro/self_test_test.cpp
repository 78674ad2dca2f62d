// The built-in self-test against a fake instrument: status translation, limits, the oven, board
// presence and the ADC pattern test at both widths.
#include <gtest/gtest.h>

#include "calvaro/device/self_test.h"

namespace {

struct FAKE_UNIT : CV_SELF_TEST_UNIT {
    uint32_t status = 0;
    bool main = true, front = true, locked = true, monitor_ok = true;
    CV_MONITOR_VALUES monitor{1.0, 1.8, 45, 13.5, 13};
    std::optional<double> set_point = 60.0, oven = 60.0;
    int errors = 0;
    uint16_t stuck_bits = 0;     // forced to 1 in every ADC word
    int capture_samples = BIST_CAPTURE_SAMPLES;
    int clock_changes = 0, captures = 0, pattern_switches = 0;

    uint32_t status_word() override { return status; }
    bool main_board() override { return main; }
    bool front_board() override { return front; }
    void clear_errors() override { errors = 0; }
    int error_count() override { return errors; }
    void set_adc_clock(double) override { ++clock_changes; }
    bool clock_locked() override { return locked; }
    void sleep_ms(int) override {}
    bool read_monitor(CV_MONITOR_VALUES& v) override
    {
        v = monitor;
        return monitor_ok;
    }
    std::optional<double> oven_set_point() override { return set_point; }
    std::optional<double> oven_temperature() override { return oven; }
    void adc_pattern(bool) override { ++pattern_switches; }
    CV_PATTERN_CAPTURE capture(int, int) override
    {
        ++captures;
        CV_PATTERN_CAPTURE out(capture_samples);
        std::array<uint16_t, 4> regs{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
        for (int k = 0; k < 4; ++k)  // each ADC starts somewhere along its sequence
            for (int skip = 0; skip < 37 * k + 5; ++skip)
                prbs9_next_word(regs[k]);
        for (auto& frame : out)
            for (int k = 0; k < 4; ++k)
                frame[k] = prbs9_next_word(regs[k]) | stuck_bits;
        return out;
    }
};

}  // namespace

TEST(Prbs9, WordsAndPeriod)
{
    uint16_t reg = 0xFFFF;
    const uint16_t expected[] = {0x7FF0, 0x7F07, 0x707B, 0x87BE};
    for (uint16_t word : expected)
        EXPECT_EQ(prbs9_next_word(reg), word);
    std::vector<uint16_t> words;
    for (int i = 0; i < 1100; ++i)
        words.push_back(prbs9_next_word(reg));
    for (size_t i = 0; i + 511 < words.size(); ++i)
        ASSERT_EQ(words[i], words[i + 511]) << i;
    bool shorter = false;
    for (int p = 1; p < 511; ++p)
        if (511 % p == 0 && std::equal(words.begin(), words.begin() + 200, words.begin() + p))
            shorter = true;
    EXPECT_FALSE(shorter);
}

TEST(SelfTest, HealthyUnitPassesAt16Bits)
{
    FAKE_UNIT unit;
    const CV_SELF_TEST_RESULT r = cv_self_test(unit, 0, 115e6);
    EXPECT_EQ(r.mask, 0u);
    EXPECT_EQ(r.width_mode, 2);
    EXPECT_EQ(r.oven_celsius, 60.0);
    EXPECT_EQ(r.fpga_celsius, 45.0);
    EXPECT_EQ(unit.captures, 1);
}

TEST(SelfTest, StatusWordsThatStopTheTest)
{
    const struct {
        uint32_t status, mask;
    } cases[] = {{0x001, BIST_NOT_RUN}, {0x020, BIST_NOT_RUN}, {0x100, BIST_NOT_RUN},
                 {0x010, BIST_IN_USE}, {0x080, BIST_FPGA_UNCONFIGURED}};
    for (const auto& c : cases) {
        FAKE_UNIT unit;
        unit.status = c.status;
        const CV_SELF_TEST_RESULT r = cv_self_test(unit, 2, 115e6);
        EXPECT_EQ(r.mask, c.mask) << c.status;
        EXPECT_EQ(r.width_mode, 0);
        EXPECT_EQ(unit.clock_changes + unit.captures, 0);
    }
    FAKE_UNIT ram;
    ram.status = 0x400;
    EXPECT_EQ(cv_self_test(ram, 0, 115e6).mask, BIST_UNKNOWN_RAM);  // reported, test goes on
    EXPECT_EQ(ram.captures, 1);
}

TEST(SelfTest, NoMainBoardTouchesNoClockOrAdc)
{
    FAKE_UNIT unit;
    unit.main = false;
    unit.front = false;
    unit.monitor.p_total = 9;
    const CV_SELF_TEST_RESULT r = cv_self_test(unit, 1, 115e6);
    EXPECT_EQ(r.mask, BIST_NO_MAIN_BOARD | BIST_NO_FRONT_BOARD | BIST_POWER_LOW);
    EXPECT_EQ(r.width_mode, 0);
    EXPECT_EQ(unit.clock_changes + unit.captures + unit.pattern_switches, 0);
}

TEST(SelfTest, StuckLowBitsPassAt14Bits)
{
    FAKE_UNIT unit;
    unit.stuck_bits = 0x0003;
    CV_SELF_TEST_RESULT r = cv_self_test(unit, 0, 115e6);
    EXPECT_EQ(r.mask, 0u);
    EXPECT_EQ(r.width_mode, 1);
    EXPECT_EQ(unit.captures, 2);

    FAKE_UNIT high;
    high.stuck_bits = 0x0100;
    r = cv_self_test(high, 1, 115e6);
    EXPECT_EQ(r.mask, 0xFu << 16);
    EXPECT_EQ(r.width_mode, 0);
}

TEST(SelfTest, ShortCaptureAndTransferErrorsAreNotRetried)
{
    FAKE_UNIT unit;
    unit.capture_samples = 4095;
    CV_SELF_TEST_RESULT r = cv_self_test(unit, 0, 115e6);
    EXPECT_EQ(r.mask, BIST_SHORT_CAPTURE);
    EXPECT_EQ(r.width_mode, 0);
    EXPECT_EQ(unit.captures, 1);
}

TEST(SelfTest, LimitsAreInclusive)
{
    struct CASE {
        double oven, vccint, vccaux, fpga, vin, power;
        uint32_t mask;
    } cases[] = {
        {59, 0.95, 1.71, 0, 13.2, 11, 0},
        {70, 1.05, 1.89, 100, 13.9, 15, 0},
        {58.99, 0.949, 1.709, -0.1, 13.19, 10.9,
         BIST_OVEN_LOW | BIST_VCCINT_LOW | BIST_VCCAUX_LOW | BIST_FPGA_COLD | BIST_VIN_LOW | BIST_POWER_LOW},
        {70.01, 1.051, 1.891, 100.1, 13.91, 15.1,
         BIST_OVEN_HIGH | BIST_VCCINT_HIGH | BIST_VCCAUX_HIGH | BIST_FPGA_HOT | BIST_VIN_HIGH | BIST_POWER_HIGH},
    };
    for (const CASE& c : cases) {
        FAKE_UNIT unit;
        unit.oven = c.oven;
        unit.monitor = {c.vccint, c.vccaux, c.fpga, c.vin, c.power};
        EXPECT_EQ(cv_self_test(unit, 0, 115e6).mask, c.mask) << c.oven;
    }
}

TEST(SelfTest, FailuresOfReadsAndLock)
{
    FAKE_UNIT oven;
    oven.oven.reset();  // failed oven read: not a pass
    CV_SELF_TEST_RESULT r = cv_self_test(oven, 0, 115e6);
    EXPECT_EQ(r.mask, BIST_TRANSFER);
    EXPECT_EQ(r.oven_celsius, -273.15);

    FAKE_UNIT status;
    status.monitor_ok = false;
    status.main = false;
    EXPECT_EQ(cv_self_test(status, 0, 115e6).mask, BIST_TRANSFER);

    FAKE_UNIT unlocked;
    unlocked.locked = false;
    EXPECT_EQ(cv_self_test(unlocked, 0, 115e6).mask, BIST_CLOCK_UNLOCKED);
}
