#include "calvaro/device/self_test.h"

uint16_t prbs9_next_word(uint16_t& reg)
{
    for (int i = 0; i < 4; ++i) {
        const unsigned bit = ((reg >> 8) ^ (reg >> 4)) & 1u;
        reg = static_cast<uint16_t>(reg << 1 | bit);
    }
    return static_cast<uint16_t>(reg ^ 0x8000);
}

uint32_t cv_compare_pattern(const CV_PATTERN_CAPTURE& capture, uint16_t compare_mask)
{
    if (capture.size() < BIST_CAPTURE_SAMPLES)
        return BIST_SHORT_CAPTURE;
    uint32_t mask = 0;
    for (int k = 0; k < 4; ++k) {
        uint16_t reg = 0xFFFF;
        const uint16_t first = capture[0][k] & compare_mask;
        for (int step = 0; step < 511 && (prbs9_next_word(reg) & compare_mask) != first; ++step) {
        }
        for (size_t i = 1; i < BIST_CAPTURE_SAMPLES; ++i) {
            if ((prbs9_next_word(reg) & compare_mask) != (capture[i][k] & compare_mask)) {
                mask |= BIST_ADC0_PATTERN << k;
                break;
            }
        }
    }
    return mask;
}

uint32_t cv_adc_prbs_test(CV_SELF_TEST_UNIT& unit, uint16_t compare_mask)
{
    unit.adc_pattern(true);
    const CV_PATTERN_CAPTURE capture = unit.capture(BIST_CAPTURE_SAMPLES, 1000);
    unit.adc_pattern(false);
    uint32_t mask = cv_compare_pattern(capture, compare_mask);
    if (mask & BIST_SHORT_CAPTURE)   // the short read's own transfer error says nothing more
        return mask;
    if (unit.error_count() != 0)
        mask |= BIST_TRANSFER;
    return mask;
}

namespace {

uint32_t limit_bits(double value, double low, double high, uint32_t above, uint32_t below)
{
    if (value > high)
        return above;
    return value < low ? below : 0;
}

}  // namespace

CV_SELF_TEST_RESULT cv_self_test(CV_SELF_TEST_UNIT& unit, int width_mode_in, double adc_clock_hz)
{
    CV_SELF_TEST_RESULT result;
    const uint32_t status = unit.status_word();
    if (status & CVSTAT_NOT_RUNNABLE)
        result.mask |= BIST_NOT_RUN;
    if (status & CVSTAT_UNCONFIGURED)
        result.mask |= BIST_FPGA_UNCONFIGURED;
    if (status & CVSTAT_UNKNOWN_RAM)
        result.mask |= BIST_UNKNOWN_RAM;
    if (status & CVSTAT_IN_USE)
        result.mask |= BIST_IN_USE;
    if (result.mask & (BIST_NOT_RUN | BIST_IN_USE | BIST_FPGA_UNCONFIGURED))
        return result;

    unit.clear_errors();
    const bool main_board = unit.main_board();
    if (main_board) {
        unit.set_adc_clock(adc_clock_hz);
        if (!unit.clock_locked()) {
            unit.sleep_ms(100);
            if (!unit.clock_locked())
                result.mask |= BIST_CLOCK_UNLOCKED;
        }
    }

    CV_MONITOR_VALUES monitor;
    if (!unit.read_monitor(monitor)) {
        result.mask |= BIST_TRANSFER;
    } else {
        if (main_board) {
            const std::optional<double> set_point = unit.oven_set_point();
            const std::optional<double> oven = unit.oven_temperature();
            if (!set_point || !oven) {
                result.mask |= BIST_TRANSFER;  // an unread oven is not a pass
            } else {
                if (*oven < *set_point - 1)
                    result.mask |= BIST_OVEN_LOW;
                else if (*oven > *set_point + 10)
                    result.mask |= BIST_OVEN_HIGH;
                result.oven_celsius = *oven;
            }
        }
        result.fpga_celsius = monitor.fpga_celsius;
        result.mask |= limit_bits(monitor.vccint, 0.95, 1.05, BIST_VCCINT_HIGH, BIST_VCCINT_LOW);
        result.mask |= limit_bits(monitor.vccaux, 1.71, 1.89, BIST_VCCAUX_HIGH, BIST_VCCAUX_LOW);
        result.mask |= limit_bits(monitor.fpga_celsius, 0, 100, BIST_FPGA_HOT, BIST_FPGA_COLD);
        result.mask |= limit_bits(monitor.vin_filt, 13.2, 13.9, BIST_VIN_HIGH, BIST_VIN_LOW);
        result.mask |= limit_bits(monitor.p_total, 11, 15, BIST_POWER_HIGH, BIST_POWER_LOW);
        if (!unit.front_board())
            result.mask |= BIST_NO_FRONT_BOARD;
        if (!main_board) {
            result.mask |= BIST_NO_MAIN_BOARD;
            return result;
        }
    }
    if (!main_board)
        return result;

    bool narrow = width_mode_in == 1;
    uint32_t pattern = cv_adc_prbs_test(unit, narrow ? 0xFFFC : 0xFFFF);
    if (pattern != 0 && !(pattern & (BIST_SHORT_CAPTURE | BIST_TRANSFER))) {
        narrow = !narrow;
        pattern = cv_adc_prbs_test(unit, narrow ? 0xFFFC : 0xFFFF);
    }
    result.width_mode = pattern != 0 ? 0 : (narrow ? 1 : 2);
    result.mask |= pattern;
    return result;
}
