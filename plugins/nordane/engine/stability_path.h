// The stability path's decimators: a fractional-rate low-pass (the VAR filter) that brings the
// packet rate to 6000 samples per second, then a chain of decimating FIR stages picked by the
// bandwidth index. Each stability channel runs its own instances for the I and Q samples of its
// two ADCs. Designs happen once per run; per packet nothing is allocated.
#pragma once

#include "nordane/engine/engine_host.h"

#include <array>
#include <memory>
#include <vector>

struct DSP_FIR;
struct DSP_FIR_INSTANCE;

inline constexpr double VAR_RATE = 6000.0;
inline constexpr int MAX_FIR_STAGES = 10;
inline constexpr int MAX_STABILITY_CHANNELS = 4;

// The decimation factors of a bandwidth index (0: 0.5 Hz ... 3: 500 Hz); empty for others.
std::vector<int> bandwidth_factors(int index);

class STABILITY_DECIMATORS {
public:
    STABILITY_DECIMATORS(NOISE_HOST& host, double sample_rate, int channels);
    ~STABILITY_DECIMATORS();
    STABILITY_DECIMATORS(const STABILITY_DECIMATORS&) = delete;
    STABILITY_DECIMATORS& operator=(const STABILITY_DECIMATORS&) = delete;

    // Designs the VAR filter and the FIR stages and makes every channel's instances; false after
    // a failure report. Writes "ENBW" and "Sample Interval" (output decimation × interval).
    bool design(const std::vector<int>& factors, int output_decimation);

    double enbw() const { return final_enbw; }
    double output_interval() const { return final_interval; }
    int var_length() const;
    const DSP_FIR* var_design() const { return var.get(); }
    const DSP_FIR* stage_design(int stage) const { return stages[stage].get(); }

    // One packet's (I a, Q a, I b, Q b) for a channel. True when the last stage produced an
    // output, which is then in out.
    bool input(int channel, const double in[4], double out[4]);
    // Clears a channel's counters (its filters keep their history).
    void restart(int channel);

private:
    struct FIR_DELETER {
        void operator()(DSP_FIR* fir) const;
        void operator()(DSP_FIR_INSTANCE* instance) const;
    };
    using FIR = std::unique_ptr<DSP_FIR, FIR_DELETER>;
    using INSTANCE = std::unique_ptr<DSP_FIR_INSTANCE, FIR_DELETER>;
    struct CHANNEL {
        double var_accumulator = 0;
        int64_t var_samples = 0;
        std::array<INSTANCE, 4> var;
        std::array<std::array<INSTANCE, 4>, MAX_FIR_STAGES> stage;
        std::array<int, MAX_FIR_STAGES> phase{};
        std::array<int64_t, MAX_FIR_STAGES> samples{};
    };

    NOISE_HOST& host;
    double sample_rate;
    FIR var;
    std::vector<FIR> stages;
    std::vector<int> factors;
    std::vector<int> lengths;
    std::vector<CHANNEL> channels;
    double final_enbw = 0, final_interval = 0;
};
