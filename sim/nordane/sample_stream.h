// The 6640A's sample stream: 64-byte packets of a sequence number, the token echo, a status,
// four zero-crossing counters, four I/Q pairs and the FPGA version, 1024 to a 64 KB transfer,
// at the rate of the true ADC clock over the decimator.
//
// Per ADC, I + jQ = amplitude x e^(j(phi_source - phi_LO)): phi_LO runs at the ADC's DDS word of
// the true clock; the amplitude is the source's level, less the 7.1 dB the instrument adds when it
// reports a level, through the front end (its level table, true for a split path, less the unit's
// offset), the ADC's attenuator, the decimator's droop
// (CIC, M 1, N 5, R the decimation) and clipping at full scale. The decimator shapes the
// modulation (tones and noise, the ADC's own phase noise included) around the tuned carrier too,
// and each ADC's own additive noise (sim/usb/adc_noise.h), independent per ADC. Ch 1 (the reference) feeds ADC 1
// and 3; Ch 0 (the DUT) feeds ADC 0 and 2 when split, else ADC 0 beside Ch 2 on ADC 2.
#pragma once

#include "scenario.h"

#include <array>
#include <complex>
#include <cstdint>
#include <random>

namespace usbsim {

inline constexpr uint32_t NORDANE_PACKET_SIZE = 64;

struct NORDANE_FRONT_END {
    double clock_hz = 78.05e6;                 // the true ADC clock
    uint32_t dds_word[2] = {0, 0};             // A, B
    uint8_t mask = 0;                          // bit k: ADC k on DDS B
    double attenuation_db[4] = {7, 7, 7, 7};   // per ADC
    double unit_offset_db = 0;
};

class SAMPLE_STREAM {
public:
    explicit SAMPLE_STREAM(const NORDANE_SCENARIO& scenario);

    // Restarts the stream at packet 0 (the start command).
    void restart();
    // Writes `count` packets; `echo` is the token echo of each (index = the stream's packet count).
    void fill(uint8_t* out, uint32_t count, const NORDANE_FRONT_END& fe, uint8_t echo);
    int64_t packets() const { return packet_count_; }
    double sample_rate(const NORDANE_FRONT_END& fe) const { return fe.clock_hz / scenario_.decimation; }

private:
    void sample(const NORDANE_FRONT_END& fe, int32_t iq[8], uint32_t counters[4]);
    double gauss() { return normal_(generator_); }
    // An ADC's modulation through the decimator's response, from its latest five values.
    std::complex<double> drooped(int adc, std::complex<double> m);
    void apply_steps(double t);

    const NORDANE_SCENARIO& scenario_;
    NORDANE_SOURCE sources_[3];
    size_t next_step_ = 0;
    int64_t packet_count_ = 0;
    uint32_t sequence_ = 0;
    double source_cycles_[3] = {};   // fractional phase of each source, cycles
    uint32_t crossings_[3] = {};     // rising zero crossings of each source
    double lo_cycles_[4] = {};       // fractional phase of each ADC's DDS
    std::complex<double> modulation_history_[4][5];   // each ADC's latest modulation, newest first
    double time_s_ = 0;
    std::mt19937_64 generator_;
    std::normal_distribution<double> normal_;
    std::array<ADC_NOISE, 4> adc_noise_;
};

// The front end's gain from an input level (dBm) to the ADC (dB full scale) at a frequency: the
// unit's measured response, 0 to 32 MHz in 500 kHz steps, flat above.
double front_end_loss_db(double frequency_hz);

}  // namespace usbsim
