// The instrument's built-in self-test: clock lock, oven, FPGA supplies and temperature, input
// supply, power draw, board presence and the ADCs' data paths with a pseudo-random pattern. The
// result is a failure mask, 0 when every check passed. The test reaches the instrument only
// through CV_SELF_TEST_UNIT, which the connection implements.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

enum CV_BIST_BITS : uint32_t {
    BIST_OVEN_LOW = 1u << 0,
    BIST_OVEN_HIGH = 1u << 1,
    BIST_CLOCK_UNLOCKED = 1u << 2,
    BIST_FPGA_HOT = 1u << 3,
    BIST_FPGA_COLD = 1u << 4,
    BIST_VIN_HIGH = 1u << 5,
    BIST_VIN_LOW = 1u << 6,
    BIST_POWER_HIGH = 1u << 7,
    BIST_POWER_LOW = 1u << 8,
    BIST_VCCINT_HIGH = 1u << 9,
    BIST_VCCINT_LOW = 1u << 10,
    BIST_VCCAUX_HIGH = 1u << 11,
    BIST_VCCAUX_LOW = 1u << 12,
    BIST_UNKNOWN_RAM = 1u << 13,
    BIST_FPGA_UNCONFIGURED = 1u << 14,
    BIST_SHORT_CAPTURE = 1u << 15,
    BIST_ADC0_PATTERN = 1u << 16,  // ADC k: BIST_ADC0_PATTERN << k
    BIST_NO_MAIN_BOARD = 1u << 26,
    BIST_NO_FRONT_BOARD = 1u << 27,
    BIST_IN_USE = 1u << 29,
    BIST_TRANSFER = 1u << 30,
    BIST_NOT_RUN = 1u << 31,
};

inline constexpr int BIST_CAPTURE_SAMPLES = 4096;

// Connection status bits the test translates.
inline constexpr uint32_t CVSTAT_NOT_RUNNABLE = 0x001 | 0x020 | 0x100;
inline constexpr uint32_t CVSTAT_IN_USE = 0x010;
inline constexpr uint32_t CVSTAT_UNCONFIGURED = 0x080;
inline constexpr uint32_t CVSTAT_UNKNOWN_RAM = 0x400;

struct CV_MONITOR_VALUES {
    double vccint = 0, vccaux = 0, fpga_celsius = 0, vin_filt = 0, p_total = 0;
};

using CV_PATTERN_CAPTURE = std::vector<std::array<uint16_t, 4>>;  // one word per ADC and sample

class CV_SELF_TEST_UNIT {
public:
    virtual ~CV_SELF_TEST_UNIT() = default;
    virtual uint32_t status_word() = 0;
    virtual bool main_board() = 0;
    virtual bool front_board() = 0;
    virtual void clear_errors() = 0;
    virtual int error_count() = 0;
    virtual void set_adc_clock(double hz) = 0;
    virtual bool clock_locked() = 0;
    virtual void sleep_ms(int ms) = 0;
    // Reads a status packet and decodes its monitor words.
    virtual bool read_monitor(CV_MONITOR_VALUES& values) = 0;
    // Oven set point and temperature in degrees; empty when the read failed.
    virtual std::optional<double> oven_set_point() = 0;
    virtual std::optional<double> oven_temperature() = 0;
    // Switches every ADC's test pattern on or off.
    virtual void adc_pattern(bool on) = 0;
    virtual CV_PATTERN_CAPTURE capture(int samples, int timeout_ms) = 0;
};

// The next expected ADC word of the test pattern (x^9 + x^5 + 1, four steps a word, bit 15 inverted).
uint16_t prbs9_next_word(uint16_t& reg);

// Compares a capture with the pattern under the mask: bits 15 to 19 of the failure mask.
uint32_t cv_compare_pattern(const CV_PATTERN_CAPTURE& capture, uint16_t compare_mask);

// The pattern test: bits 15 to 19 and 30.
uint32_t cv_adc_prbs_test(CV_SELF_TEST_UNIT& unit, uint16_t compare_mask);

struct CV_SELF_TEST_RESULT {
    uint32_t mask = 0;
    int width_mode = 0;  // 1: upper 14 bits reproduced, 2: all 16 bits, 0: failed or not run
    double fpga_celsius = -273.15;
    double oven_celsius = -273.15;
};

// The whole test; width_mode_in 1 tries the 14-bit width first.
CV_SELF_TEST_RESULT cv_self_test(CV_SELF_TEST_UNIT& unit, int width_mode_in, double adc_clock_hz);
