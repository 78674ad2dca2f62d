// The samples the instrument's FPGA delivers: each ADC digitises its input at the ADC clock, a
// 32-bit DDS accumulator mixes it down, and the decimators deliver I/Q at the ADC clock / 460
// (narrowband) and / 46 (wideband). The model computes the decimated samples directly: the input
// folded into the first Nyquist zone, less the DDS phase from the exact accumulator.
#pragma once

#include <array>
#include <cstdint>
#include <random>

namespace usbsim {

// A modelled input: a carrier with a phase-modulation tone and white phase noise.
struct MODEL_INPUT {
    double hz = 10e6;
    double dbfs = -6;
    double pm_hz = 0;       // PM tone frequency
    double pm_rad = 0;      // PM tone peak deviation
    double noise_rad = 0;   // white phase noise, rms per sample
};

class IQ_SYNTH {
public:
    static constexpr int NB_DECIMATION = 460;
    static constexpr int WB_DECIMATION = 46;

    explicit IQ_SYNTH(uint32_t seed) : random_(seed) {}

    // Writes `samples` samples of eight signed 32-bit values (ADC 0..3, I then Q) and advances
    // the stream's own clock by samples x decimation ADC clocks.
    void fill(uint8_t* payload, int samples, bool wideband);
    // Seconds of one narrowband packet of 15 samples at the current ADC clock.
    double nb_packet_seconds() const { return 15.0 * NB_DECIMATION / adc_hz; }

    std::array<MODEL_INPUT, 4> inputs{};
    std::array<uint32_t, 4> dds{};
    double adc_hz = 119.35e6;

private:
    std::mt19937 random_;
    std::normal_distribution<double> gauss_{0.0, 1.0};
    uint64_t nb_ticks_ = 0, wb_ticks_ = 0;
};

}  // namespace usbsim
