#include "nordane/engine/stability_path.h"

#include "platform/dsp/fir.h"
#include "platform/dsp/pm_lowpass.h"

#include <cstdio>

namespace {

constexpr double STOP_DB = 40.0;
constexpr double RIPPLE_DB = 0.5;
constexpr int ITERATIONS = 40;
constexpr int GRID = 16;

} // namespace

std::vector<int> bandwidth_factors(int index)
{
    switch (index) {
    case 0: return {5, 6, 10, 10};
    case 1: return {5, 6, 10};
    case 2: return {5, 6};
    case 3: return {3};
    default: return {};
    }
}

void STABILITY_DECIMATORS::FIR_DELETER::operator()(DSP_FIR* fir) const
{
    DSP_FIR_destroy(fir);
}

void STABILITY_DECIMATORS::FIR_DELETER::operator()(DSP_FIR_INSTANCE* instance) const
{
    DSP_FIR_instance_destroy(instance);
}

STABILITY_DECIMATORS::STABILITY_DECIMATORS(NOISE_HOST& host, double sample_rate, int channel_count)
    : host(host), sample_rate(sample_rate), channels(channel_count)
{
}

namespace {

// The asking side of a design that a stop of the run cuts short: once the host said stop, the
// design ends and no more is asked.
struct STOP_ASK {
    NOISE_HOST& host;
    bool stopped = false;
};

int stop_asked(void* user)
{
    STOP_ASK& ask = *static_cast<STOP_ASK*>(user);
    ask.stopped = ask.stopped || ask.host.stop_requested();
    return ask.stopped ? 1 : 0;
}

}  // namespace

STABILITY_DECIMATORS::~STABILITY_DECIMATORS() = default;

int STABILITY_DECIMATORS::var_length() const
{
    return var ? var->n_coefficients : 0;
}

bool STABILITY_DECIMATORS::design(const std::vector<int>& stage_factors, int output_decimation)
{
    if (stage_factors.empty() || stage_factors.size() > static_cast<size_t>(MAX_FIR_STAGES))
        return false;
    var.reset(DSP_FIR_create(0));
    if (!var) {
        host_printf(host, REPORT::FAILURE, "Out of memory");
        return false;
    }
    // The VAR filter hands on at most one output per packet: a packet rate below its output
    // rate cannot give 6000 samples per second.
    STOP_ASK ask{host};
    int length = sample_rate >= VAR_RATE
                     ? DSP_FIR_PM_LPF_design_cancellable(var.get(), sample_rate, 1500.0, 2000.0, STOP_DB, RIPPLE_DB,
                                                         -1, ITERATIONS, GRID, stop_asked, &ask)
                     : 0;
    if (ask.stopped)
        return false;
    if (length < 1) {
        host_printf(host, REPORT::FAILURE, "Failed to create VAR filter\n");
        return false;
    }
    int k = static_cast<int>(sample_rate / VAR_RATE);
    host_printf(host, REPORT::DEBUG,
                "   VAR: rate=%.2lf Hz/(%d,%d) = (%.2lf, %.2lf) Hz, 3 dB=%.2lf Hz, %d dB=%.2lf Hz, len=%d\n",
                sample_rate, k, k + 1, sample_rate / k, sample_rate / (k + 1), 1500.0, 40, 2000.0, length);

    factors = stage_factors;
    double rate = VAR_RATE;
    for (size_t i = 0; i < factors.size(); ++i) {
        int d = factors[i];
        double corner = rate * 0.5 / d * 0.5;
        double stop = rate * 0.5 / d * 0.8;
        double interval = d / rate;
        FIR fir(DSP_FIR_create(0));
        if (!fir) {
            host_printf(host, REPORT::FAILURE, "Out of memory");
            return false;
        }
        int n = DSP_FIR_PM_LPF_design_cancellable(fir.get(), rate, corner, stop, STOP_DB, RIPPLE_DB, -1, ITERATIONS,
                                                  GRID, stop_asked, &ask);
        if (ask.stopped)
            return false;
        if (n < 1) {
            host_printf(host, REPORT::DEBUG,
                        "   FIR stage %d failed: rate=%.2lf Hz/%d = %.2lf Hz, 3 dB=%.2lf Hz, %d dB=%.2lf Hz, t0=%.4lfs\n",
                        static_cast<int>(i), rate, d, rate / d, corner, 40, stop, interval);
            host_printf(host, REPORT::FAILURE, "FIR stage %d failed to converge", static_cast<int>(i));
            return false;
        }
        host_printf(host, REPORT::DEBUG,
                    "   FIR stage %d: rate=%.2lf Hz/%d = %.2lf Hz, 3 dB=%.2lf Hz, %d dB=%.2lf Hz, t0=%.4lfs, len=%d\n",
                    static_cast<int>(i), rate, d, rate / d, corner, 40, stop, interval, n);
        stages.push_back(std::move(fir));
        lengths.push_back(n);
        rate /= d;
        final_enbw = corner;
        final_interval = interval;
    }
    for (CHANNEL& channel : channels) {
        for (auto& instance : channel.var) {
            instance.reset(DSP_FIR_instance_create(var.get()));
            if (!instance) {
                host_printf(host, REPORT::FAILURE, "Out of memory");
                return false;
            }
        }
        for (size_t i = 0; i < stages.size(); ++i)
            for (auto& instance : channel.stage[i]) {
                instance.reset(DSP_FIR_instance_create(stages[i].get()));
                if (!instance) {
                    host_printf(host, REPORT::FAILURE, "Out of memory");
                    return false;
                }
            }
    }
    char text[64];
    snprintf(text, sizeof text, "%.16lG", final_enbw);
    host.set_option("ENBW", text);
    snprintf(text, sizeof text, "%.16lG", output_decimation * final_interval);
    host.set_option("Sample Interval", text);
    host.update_acquisition_parameters();
    return host.alloc_timing_records();
}

void STABILITY_DECIMATORS::restart(int index)
{
    CHANNEL& channel = channels[index];
    channel.var_accumulator = 0;
    channel.var_samples = 0;
    channel.phase.fill(0);
    channel.samples.fill(0);
}

bool STABILITY_DECIMATORS::input(int index, const double in[4], double out[4])
{
    CHANNEL& channel = channels[index];
    for (int k = 0; k < 4; ++k)
        DSP_FIR_instance_input(channel.var[k].get(), in[k]);
    channel.var_samples += 1;
    channel.var_accumulator += VAR_RATE;
    if (channel.var_accumulator < sample_rate)
        return false;
    channel.var_accumulator -= sample_rate;
    if (channel.var_samples < var->n_coefficients)
        return false;
    for (int k = 0; k < 4; ++k)
        out[k] = DSP_FIR_instance_output(channel.var[k].get());
    for (size_t i = 0; i < stages.size(); ++i) {
        for (int k = 0; k < 4; ++k)
            DSP_FIR_instance_input(channel.stage[i][k].get(), out[k]);
        channel.samples[i] += 1;
        channel.phase[i] += 1;
        if (channel.phase[i] < factors[i] || channel.samples[i] < lengths[i])
            return false;
        for (int k = 0; k < 4; ++k)
            out[k] = DSP_FIR_instance_output(channel.stage[i][k].get());
        channel.phase[i] = 0;
    }
    return true;
}
