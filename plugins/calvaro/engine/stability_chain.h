// The stability chain's two decimators: COMB, a cascade of half-band binomial stages each
// halving the rate, and VAR, a windowed-sinc resampler to any lower rate with linear
// interpolation between input samples; and the table of output rates by "Rate Index".
#pragma once

#include <string>
#include <vector>

// The stability output of a "Rate Index": the VAR's output rate, the COMB's ratio and the
// extra output decimation. Null for an index outside the table.
struct STABILITY_RATE {
    double var_output_hz;
    int comb_ratio;
    int extra_decimation;
};

const STABILITY_RATE* stability_rate(int rate_index);

// The time between stability samples of a "Rate Index" with an "Output Decimation" (s), 0 for
// an unknown index.
double stability_sample_interval(int rate_index, int output_decimation);

class COMB {
public:
    // Refused unless channels > 0 and the ratio is a power of two; ratio 1 passes every
    // channel through unchanged.
    bool init(int channels, int ratio);
    // One input per channel; true when an output (one per channel) was produced.
    bool process(const double* in, double* out);
    void release();
    int ratio() const { return configured_ ? 1 << stages_ : 1; }

private:
    struct STAGE {
        double even1, even2, odd1, odd2;
        bool odd_phase;
        double partial;
    };
    int stages_ = 0;
    int channels_ = 0;
    bool configured_ = false;
    double gain_ = 1;
    std::vector<STAGE> state_;   // channels x stages
};

class VAR {
public:
    // The resampler from input_hz to output_hz: cutoff and transition as fractions of the
    // output rate, taps 0 for a length from the transition, the window code of its kernel.
    // Refused when the output rate is above the input rate.
    bool init(int channels, double input_hz, double output_hz, double cutoff, double transition, int taps,
              int window_code);
    bool process(const double* in, double* out);
    void release();

    double cutoff_hz() const { return cutoff_hz_; }
    double enbw_hz() const { return enbw_hz_; }
    int length() const { return static_cast<int>(kernel_.size()); }
    const std::vector<double>& kernel() const { return kernel_; }

private:
    std::vector<double> kernel_;
    double cutoff_hz_ = 0;
    double enbw_hz_ = 0;
    bool configured_ = false;
    int channels_ = 0;
    int half_ = 0;
    double step_ = 1;
    std::vector<double> history_;   // channels x 3 x length
    int history_length_ = 0;
    int write_ = 0;
    double position_ = 0;
};

// The stability chains of one run: a COMB and a VAR per stability channel, four data channels
// each (input I, input Q, reference I, reference Q).
inline constexpr int STABILITY_CHANNELS = 6;

struct STABILITY_PLAN {
    double output_hz = 0;        // the VAR's output rate
    int extra_decimation = 1;
    double enbw_hz = 0;          // a quarter of the output rate
    double interval_s = 0;       // between samples sent to the host
};

// Configures the chains for a "Rate Index" from the narrowband rate. An unknown index, or one
// whose VAR would have to raise the rate, is refused with "Unsupported rate/BW selection (%d)".
bool build_stability_chains(int rate_index, int output_decimation, double narrowband_hz,
                            COMB (&combs)[STABILITY_CHANNELS], VAR (&vars)[STABILITY_CHANNELS], STABILITY_PLAN& plan,
                            std::string& error);

// The narrowband rate of an ADC clock and hardware decimation; a decimation below 1 (a file or
// script can set one) is refused with "Invalid decimation (%d)".
bool narrowband_rate(double adc_clock_hz, int decimation, double& rate_hz, std::string& error);
