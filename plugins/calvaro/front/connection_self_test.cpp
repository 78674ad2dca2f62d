#include "calvaro/front/connection_self_test.h"

#include "calvaro/device/io_context.h"
#include "calvaro/device/self_test.h"

#include <vector>

namespace {

constexpr int OVEN_SET_POINT = 3;

class CONNECTION_UNIT : public CV_SELF_TEST_UNIT {
public:
    explicit CONNECTION_UNIT(QRUSB2_IO_CONTEXT& c) : c_(c) {}

    uint32_t status_word() override { return c_.status; }
    bool main_board() override { return c_.monitor.main_board; }
    bool front_board() override { return c_.monitor.front_board; }
    void clear_errors() override { c_.errors = 0; }
    int error_count() override { return c_.errors; }
    void set_adc_clock(double hz) override { c_.set_adc_clock(hz / 1e6, true); }
    bool clock_locked() override { return c_.check_clock_pll(); }
    void sleep_ms(int ms) override { cv_sleep_ms(ms); }
    bool read_monitor(CV_MONITOR_VALUES& v) override
    {
        if (!c_.read_status_packet(nullptr, 0))
            return false;
        c_.monitor = decode_monitor(c_.status_packet);
        v.vccint = c_.monitor.vccint;
        v.vccaux = c_.monitor.vccaux;
        v.fpga_celsius = c_.monitor.fpga_celsius;
        v.vin_filt = c_.monitor.vin_filt;
        v.p_total = c_.monitor.p_total;
        return true;
    }
    std::optional<double> oven_set_point() override
    {
        double value = 0;
        return c_.POCXO_get_oven_parameter(OVEN_SET_POINT, value) ? std::optional<double>(value) : std::nullopt;
    }
    std::optional<double> oven_temperature() override
    {
        double value = 0;
        return c_.POCXO_read_temperature(value) ? std::optional<double>(value) : std::nullopt;
    }
    // Register 13 holds the ADC's test pattern (6 on, 0 off); register 255 applies it.
    void adc_pattern(bool on) override
    {
        for (int adc = 0; adc < 4; ++adc) {
            for (const auto& [reg, value] : {std::pair{13, on ? 6 : 0}, std::pair{255, 1}}) {
                std::vector<uint8_t> program;
                c_.write_adc_register(program, adc, reg, value);
                c_.FPGA_PSM(program.data(), static_cast<int>(program.size()), true);
            }
        }
    }
    CV_PATTERN_CAPTURE capture(int samples, int timeout_ms) override
    {
        std::vector<int16_t> raw(static_cast<size_t>(samples) * 4);
        const int got = c_.read_raw_samples(raw.data(), samples, static_cast<uint32_t>(timeout_ms));
        CV_PATTERN_CAPTURE words(static_cast<size_t>(got > 0 ? got : 0));
        for (size_t i = 0; i < words.size(); ++i)
            for (size_t k = 0; k < 4; ++k)
                words[i][k] = static_cast<uint16_t>(raw[4 * i + k]);
        return words;
    }

private:
    QRUSB2_IO_CONTEXT& c_;
};

}  // namespace

uint32_t connection_self_test(QRUSB2_IO_CONTEXT& connection, int* width_mode, double* fpga_celsius,
                              double* oven_celsius, double adc_clock_hz)
{
    ++connection.quiet;
    CONNECTION_UNIT unit(connection);
    const CV_SELF_TEST_RESULT r = cv_self_test(unit, width_mode ? *width_mode : 0, adc_clock_hz);
    --connection.quiet;
    if (width_mode)
        *width_mode = r.width_mode;
    if (fpga_celsius)
        *fpga_celsius = r.fpga_celsius;
    if (oven_celsius)
        *oven_celsius = r.oven_celsius;
    return r.mask;
}
