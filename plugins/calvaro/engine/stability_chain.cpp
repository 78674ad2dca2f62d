#include "calvaro/engine/stability_chain.h"

#include "platform/dsp/windows.h"

#include <cmath>
#include <numbers>

namespace {

constexpr STABILITY_RATE RATES[] = {
    {200000, 1, 100}, {200000, 1, 1000}, {20000, 2, 10}, {20000, 2, 100}, {2000, 32, 1}, {2000, 32, 10},
    {200, 64, 1},     {200, 64, 10},     {20, 512, 1},   {20, 512, 10},   {2, 4096, 1},
};

}  // namespace

const STABILITY_RATE* stability_rate(int rate_index)
{
    if (rate_index < 0 || rate_index >= static_cast<int>(std::size(RATES))) {
        return nullptr;
    }
    return &RATES[rate_index];
}

double stability_sample_interval(int rate_index, int output_decimation)
{
    const STABILITY_RATE* rate = stability_rate(rate_index);
    return rate == nullptr ? 0 : output_decimation * rate->extra_decimation / rate->var_output_hz;
}

bool COMB::init(int channels, int ratio)
{
    release();
    if (channels <= 0 || ratio < 1 || (ratio & (ratio - 1)) != 0) {
        return false;
    }
    stages_ = 0;
    while ((1 << stages_) < ratio) {
        ++stages_;
    }
    channels_ = channels;
    state_.assign(static_cast<size_t>(channels) * static_cast<size_t>(stages_), STAGE{});
    gain_ = std::pow(2.0, -5.0 * stages_);
    configured_ = true;
    return true;
}

bool COMB::process(const double* in, double* out)
{
    if (!configured_) {
        return false;
    }
    bool produced = false;
    for (int c = 0; c < channels_; ++c) {
        double x = in[c];
        bool passed = true;
        for (int s = 0; s < stages_; ++s) {
            STAGE& st = state_[static_cast<size_t>(c * stages_ + s)];
            if (!st.odd_phase) {
                st.partial = 10 * st.even1 + 5 * x + st.even2;
                st.even2 = st.even1;
                st.even1 = x;
                st.odd_phase = true;
                passed = false;
                break;
            }
            const double y = x + st.partial + 10 * st.odd1 + 5 * st.odd2;
            st.odd2 = st.odd1;
            st.odd1 = x;
            st.odd_phase = false;
            x = y;
        }
        if (passed) {
            out[c] = x * gain_;
            produced = true;
        }
    }
    return produced;
}

void COMB::release()
{
    state_.clear();
    configured_ = false;
}

bool VAR::init(int channels, double input_hz, double output_hz, double cutoff, double transition, int taps,
               int window_code)
{
    release();
    const double step = input_hz / output_hz;
    if (!(step >= 1) || channels <= 0) {
        return false;
    }
    const double r = 1 / step;
    const double fc = cutoff * r;
    double width = transition * r;
    cutoff_hz_ = input_hz * fc;
    if (width <= 1e-10) {
        width = taps > 0 ? 4.0 / taps : 0.5 * r - fc;
    }
    if (taps == 0) {
        taps = static_cast<int>(4 / width);
    }
    if (taps % 2 != 0) {
        ++taps;
    }
    const int length = taps + 1;
    half_ = taps / 2;
    kernel_.assign(static_cast<size_t>(length), 0.0);
    if (!DSP_FFT_make_window(window_code, length, kernel_.data(), nullptr, nullptr, nullptr, 38.0)) {
        return false;
    }
    for (int k = 1; k <= half_; ++k) {
        const double a = 2 * std::numbers::pi * fc * k;
        const double sinc = std::sin(a) / a;
        kernel_[static_cast<size_t>(half_ + k)] *= sinc;
        kernel_[static_cast<size_t>(half_ - k)] *= sinc;
    }
    double sum = 0;
    double squares = 0;
    for (double v : kernel_) {
        sum += v;
        squares += v * v;
    }
    enbw_hz_ = input_hz * 0.5 * squares / (sum * sum);
    for (double& v : kernel_) {
        v /= sum;
    }
    channels_ = channels;
    step_ = step;
    history_length_ = 3 * length;
    history_.assign(static_cast<size_t>(channels) * static_cast<size_t>(history_length_), 0.0);
    write_ = 0;
    position_ = 0;
    configured_ = true;
    return true;
}

bool VAR::process(const double* in, double* out)
{
    if (!configured_) {
        return false;
    }
    const int length = static_cast<int>(kernel_.size());
    for (int c = 0; c < channels_; ++c) {
        history_[static_cast<size_t>(c * history_length_ + write_)] = in[c];
    }
    ++write_;
    if (write_ == history_length_) {
        for (int c = 0; c < channels_; ++c) {
            double* x = &history_[static_cast<size_t>(c * history_length_)];
            for (int k = 0; k < 2 * length; ++k) {
                x[k] = x[k + length];
            }
        }
        write_ -= length;
        position_ -= length;
    }
    const int i = static_cast<int>(position_ + 0.5);
    if (i + half_ + 1 >= write_) {
        return false;
    }
    const double frac = position_ - i;
    position_ += step_;
    if (i - half_ - 1 < 0) {
        return false;
    }
    for (int c = 0; c < channels_; ++c) {
        const double* x = &history_[static_cast<size_t>(c * history_length_)];
        double acc = 0;
        for (int k = -half_; k <= half_; ++k) {
            const int j = i + k;
            const double v = frac <= 0 ? x[j] + (x[j] - x[j - 1]) * frac : x[j] + (x[j + 1] - x[j]) * frac;
            acc += kernel_[static_cast<size_t>(k + half_)] * v;
        }
        out[c] = acc;
    }
    return true;
}

void VAR::release()
{
    kernel_.clear();
    history_.clear();
    configured_ = false;
}

bool build_stability_chains(int rate_index, int output_decimation, double narrowband_hz,
                            COMB (&combs)[STABILITY_CHANNELS], VAR (&vars)[STABILITY_CHANNELS], STABILITY_PLAN& plan,
                            std::string& error)
{
    const STABILITY_RATE* rate = stability_rate(rate_index);
    const auto refuse = [&] {
        error = "Unsupported rate/BW selection (" + std::to_string(rate_index) + ")";
        return false;
    };
    if (rate == nullptr) {
        return refuse();
    }
    for (int k = 0; k < STABILITY_CHANNELS; ++k) {
        if (!combs[k].init(4, rate->comb_ratio) ||
            !vars[k].init(4, narrowband_hz / rate->comb_ratio, rate->var_output_hz, 0.285, 0.215, 0,
                          DSP_WINDOW_KAISER)) {
            return refuse();
        }
    }
    plan.output_hz = rate->var_output_hz;
    plan.extra_decimation = rate->extra_decimation;
    plan.enbw_hz = rate->var_output_hz * 0.25;
    plan.interval_s = stability_sample_interval(rate_index, output_decimation);
    return true;
}

bool narrowband_rate(double adc_clock_hz, int decimation, double& rate_hz, std::string& error)
{
    if (decimation < 1) {
        error = "Invalid decimation (" + std::to_string(decimation) + ")";
        return false;
    }
    rate_hz = adc_clock_hz / decimation;
    return true;
}
