// The arithmetic of the instrument's board: the clock synthesiser's trim code and register image
// for an output frequency, the input attenuators' steps, and the hardware monitor's words.
#pragma once

#include <array>
#include <cstdint>

// The trim code (0..1023) for a reference offset in Hz; without direct the offset counts twice.
int clock_trim_code(double offset_hz, bool direct);

// The synthesiser's registers for an output frequency, its reference 100 MHz plus an offset.
struct CLOCK_PLAN {
    int divider = 0;          // D: output = VCO / D
    int integer = 0;          // I of N = I + numerator / denominator
    int64_t numerator = 0;
    int64_t denominator = 1;
    int trim_code = 0;
    double vco_hz = 0;
    std::array<uint8_t, 73> registers{};   // by address; only the written ones matter
};

CLOCK_PLAN plan_clock_output(double mhz, double reference_offset_hz, int trim_code);

// The synthesiser registers written for a new output, in order; register 72 follows with 2.
inline constexpr std::array<int, 20> CLOCK_WRITE_ORDER = {16, 17, 21, 22, 23, 25, 26, 27, 28, 29,
                                                          30, 31, 32, 33, 34, 35, 36, 37, 38, 39};

// An attenuation rounded to 0.25 dB (half away from zero) and held to 0..31.75 dB, and the value
// word of its request: quarter-dB steps, with 0x100 for channels 2 and 3.
double attenuation_step(double db);
int attenuator_request_value(int channel, double db);

// The board's numbering of the plug-in's channels 0..3.
inline constexpr std::array<int, 4> BAND_SWITCH_CHANNEL = {3, 0, 2, 1};
inline constexpr std::array<int, 4> FRONT_END_CHANNEL = {2, 0, 3, 1};

// The hardware monitor, decoded from a status packet.
struct CV_MONITOR {
    double front_id_ohm = 0, main_id_ohm = 0;
    double vccint = 0, vccbram = 0, vccaux = 0, vin_filt = 0, dv_main = 0, dv_periph = 0;
    double i_main = 0, i_periph = 0, i_total = 0, p_main = 0, p_periph = 0, p_total = 0;
    double fpga_celsius = 0;
    bool front_board = false, main_board = false;
};

CV_MONITOR decode_monitor(const uint8_t* status_packet);
// The FPGA temperature of a raw monitor word.
double fpga_temperature(uint16_t raw);
