#include "calvaro/device/clock_plan.h"

#include "calvaro/device/stream_checker.h"
#include "platform/dsp/rational_approx.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double REFERENCE_HZ = 100e6;
constexpr double VCO_TOP_MHZ = 5600;
constexpr int MAX_DIVIDER = 511;
constexpr int64_t MAX_DENOMINATOR = 0x3FFFFF;
constexpr double BOARD_ABSENT_OHM = 10e6;

// The synthesiser's registers at power-up, by address.
constexpr std::array<std::pair<int, uint8_t>, 38> REGISTER_IMAGE = {{
    {0, 0x10},  {1, 0x0B},  {2, 0x33},  {3, 0x02},  {8, 0xB0},  {9, 0x00},  {10, 0x01}, {16, 0x00},
    {17, 0x80}, {21, 0x01}, {22, 0x00}, {23, 0x47}, {25, 0x00}, {26, 0x37}, {27, 0x00}, {28, 0x03},
    {29, 0x3F}, {30, 0x00}, {31, 0x07}, {32, 0xD0}, {33, 0x03}, {34, 0x24}, {35, 0x27}, {36, 0x14},
    {37, 0x02}, {38, 0x00}, {39, 0x07}, {42, 0x05}, {47, 0xF9}, {48, 0x0A}, {49, 0x50}, {50, 0xE1},
    {51, 0x00}, {52, 0x03}, {53, 0xFF}, {56, 0x00}, {66, 0xC8}, {72, 0x00},
}};

double ratio(uint16_t raw)
{
    return raw / 65536.0;
}

double id_resistor(uint16_t raw)
{
    const double r = ratio(raw);
    return 10000 * r / (1 - r);
}

void put22(std::array<uint8_t, 73>& reg, int first, int64_t value)
{
    reg[first] = static_cast<uint8_t>((value >> 16) & 0x3F);
    reg[first + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
    reg[first + 2] = static_cast<uint8_t>(value & 0xFF);
}

}  // namespace

int clock_trim_code(double offset_hz, bool direct)
{
    const double y = direct ? offset_hz : 2 * offset_hz;
    const double p = 465.198853 - 0.048238883 * y + 3.48548467e-6 * y * y - 2.4876964e-10 * std::pow(y, 3) +
                     1.10083074e-14 * std::pow(y, 4) - 1.83333923e-19 * std::pow(y, 5);
    if (!(p > 0))
        return 0;
    return static_cast<int>(std::min(std::round(p), 1023.0));
}

CLOCK_PLAN plan_clock_output(double mhz, double reference_offset_hz, int trim_code)
{
    CLOCK_PLAN plan;
    for (const auto& [address, value] : REGISTER_IMAGE)
        plan.registers[address] = value;
    const double reference = REFERENCE_HZ + reference_offset_hz;
    plan.divider = std::min(static_cast<int>(std::floor(VCO_TOP_MHZ / mhz)), MAX_DIVIDER);
    const double n = plan.divider * mhz * 1e6 / reference;
    plan.integer = static_cast<int>(std::floor(n));
    const double fraction = n - plan.integer;
    plan.numerator = static_cast<int64_t>(std::floor(fraction * 10000));
    plan.denominator = 10000;
    DSP_best_rational_approximation(static_cast<float>(fraction), &plan.numerator, &plan.denominator,
                                    MAX_DENOMINATOR);
    plan.vco_hz = (static_cast<double>(plan.numerator) / plan.denominator + plan.integer) * reference;
    plan.trim_code = trim_code;

    auto& reg = plan.registers;
    reg[22] = static_cast<uint8_t>((plan.divider >> 8) & 1);
    reg[23] = static_cast<uint8_t>(plan.divider & 0xFF);
    reg[25] = static_cast<uint8_t>((plan.integer >> 8) & 0x0F);
    reg[26] = static_cast<uint8_t>(plan.integer & 0xFF);
    put22(reg, 27, plan.numerator);
    put22(reg, 30, plan.numerator == 0 ? 1 : plan.denominator);
    reg[16] = static_cast<uint8_t>(trim_code & 3);
    reg[17] = static_cast<uint8_t>(trim_code >> 2);
    return plan;
}

double attenuation_step(double db)
{
    const double quarters = std::round(db * 4);
    return std::clamp(quarters, 0.0, 127.0) / 4;
}

int attenuator_request_value(int channel, double db)
{
    return static_cast<int>(std::lround(attenuation_step(db) * 4)) | (channel >= 2 ? 0x100 : 0);
}

double fpga_temperature(uint16_t raw)
{
    return raw * 503.975 / 65536 - 273.15 - 7;
}

CV_MONITOR decode_monitor(const uint8_t* p)
{
    CV_MONITOR m;
    m.front_id_ohm = id_resistor(cv_u16(p + 42));
    m.main_id_ohm = id_resistor(cv_u16(p + 40));
    m.vccint = 3 * ratio(cv_u16(p + 26));
    m.vccbram = 3 * ratio(cv_u16(p + 30));
    m.vccaux = 3 * ratio(cv_u16(p + 28));
    m.vin_filt = 29.7 * ratio(cv_u16(p + 36));
    m.dv_main = 0.1605 * ratio(cv_u16(p + 32));
    m.dv_periph = 0.1605 * ratio(cv_u16(p + 34));
    m.i_main = 20 * m.dv_main;
    m.i_periph = 20 * m.dv_periph;
    m.i_total = m.i_main + m.i_periph;
    m.p_main = m.vin_filt * m.i_main;
    m.p_periph = m.vin_filt * m.i_periph;
    m.p_total = m.p_main + m.p_periph;
    m.fpga_celsius = fpga_temperature(cv_u16(p + 24));
    m.front_board = m.front_id_ohm < BOARD_ABSENT_OHM;
    m.main_board = m.main_id_ohm < BOARD_ABSENT_OHM;
    return m;
}
