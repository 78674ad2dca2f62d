// The engine's sample intake: each narrowband sample is filtered, optionally rotated against the
// common drift and tracked in phase, then (while acquiring) feeds the stability chains and the
// narrowband rings; wideband samples feed the wideband rings directly. The entries of a packet go
// into each ring as blocks, one lock a block. Nothing here allocates.
#include "calvaro/engine/rf_process.h"

#include "calvaro/device/io_context.h"
#include "calvaro/device/stream_checker.h"
#include "platform/dsp/fir.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double IQ_SCALE = 1.0 / 2147483648.0;

double iq_value(const uint8_t* p)
{
    return static_cast<int32_t>(cv_u32(p)) * IQ_SCALE;
}

// Entries gathered for one ring and put into it a block at a time; the rest goes in when the
// batch ends. The caller has made sure of the room.
class RING_BATCH {
public:
    explicit RING_BATCH(SAMPLE_RING& ring) : ring_(ring) {}
    ~RING_BATCH() { flush(); }
    RING_BATCH(const RING_BATCH&) = delete;
    RING_BATCH& operator=(const RING_BATCH&) = delete;

    void add(const RING_ENTRY& entry)
    {
        entries_[count_++] = entry;
        if (count_ == BATCH) {
            flush();
        }
    }

private:
    static constexpr int BATCH = 64;

    void flush()
    {
        if (count_ > 0) {
            ring_.put(entries_, count_);
        }
        count_ = 0;
    }

    SAMPLE_RING& ring_;
    RING_ENTRY entries_[BATCH];
    int count_ = 0;
};

}  // namespace

bool RF_PROCESS::update_elapsed()
{
    elapsed_us_ = host_.elapsed_us() - start_us_;
    return true;
}

double RF_PROCESS::stability_phase(STABILITY& s, bool reference, double i, double q)
{
    const int k = reference ? s.reference : s.input;
    const ADC& a = adc_[static_cast<size_t>(k)];
    double& previous = reference ? s.previous_reference : s.previous_input;
    const double phi = std::atan2(q, i);
    const double delta = wrapped_step(phi - (previous == PHASE_NOT_VALID ? 0 : previous));
    previous = phi;
    return delta + a.dds.per_stability + a.offset_correction;
}

bool RF_PROCESS::room(SAMPLE_RING& ring, const FFT_WORKER* worker, int n)
{
    if (ring.free_space() >= n)
        return true;
    if (!intake_waits_ || !worker || intake_ending_)
        return false;
    return ring.wait_for_room(n, [this, worker] {
        if (worker->state() != WORKER_RUNNING)
            return true;
        intake_ending_ = host_.thread_command() == VXL_CMD_STOP || io_.stream_ended();
        return intake_ending_;
    });
}

bool RF_PROCESS::process_nb_samples(const uint8_t* payload, int n)
{
    const bool pm = (mask_ & MEASURE_PM) != 0, am = (mask_ & MEASURE_AM) != 0;
    if ((pm && !room(nb_pm_ring_, nb_worker_.get(), n)) || (am && !room(nb_am_ring_, nb_worker_.get(), n))) {
        if (intake_ending_)
            return true;
        fail("Narrowband data overrun: try unchecking 'Overlapped acquisition' and any unnecessary measurement types, "
             "if a faster PC is unavailable.");
        return false;
    }
    RING_BATCH pm_batch(nb_pm_ring_), am_batch(nb_am_ring_);
    // The I and Q filters of the inputs in use, worked out together.
    const DSP_FIR_INSTANCE* filters[8];
    int filter_count = 0;
    for (const ADC& a : adc_) {
        if (a.used) {
            filters[filter_count++] = a.fir_i;
            filters[filter_count++] = a.fir_q;
        }
    }
    for (int s = 0; s < n; ++s, payload += CV_SAMPLE_BYTES) {
        ++nb_samples_;
        for (int k = 0; k < 4; ++k) {
            ADC& a = adc_[static_cast<size_t>(k)];
            if (!a.used)
                continue;
            DSP_FIR_instance_input(a.fir_i, iq_value(payload + 8 * k));
            DSP_FIR_instance_input(a.fir_q, iq_value(payload + 8 * k + 4));
        }
        double filtered[8];
        DSP_FIR_instance_outputs(filters, filter_count, filtered);
        const double* iq = filtered;
        for (ADC& a : adc_) {
            if (!a.used)
                continue;
            a.i = *iq++;
            a.q = *iq++;
            a.last_nb_power = a.i * a.i + a.q * a.q;
            a.power_sum += a.last_nb_power;
            ++a.power_count;
            if (cancel_drift_) {
                const double c = std::cos(a.rotation), si = std::sin(a.rotation);
                const double i = a.i * c + a.q * si;
                a.q = a.q * c - a.i * si;
                a.i = i;
                a.rotation += a.rotation_step;
                if (a.rotation > std::numbers::pi)
                    a.rotation -= 2 * std::numbers::pi;
                else if (a.rotation < -std::numbers::pi)
                    a.rotation += 2 * std::numbers::pi;
            }
            track_narrowband(a.nb, std::atan2(a.q, a.i), a.dds.per_narrowband);
        }
        if (run_state_ != RUN_ACQUIRING)
            continue;
        if (mask_ & MEASURE_STABILITY) {
            for (int c = 0; c < stability_count_; ++c) {
                STABILITY& st = stab_[static_cast<size_t>(c)];
                const ADC& in = adc_[static_cast<size_t>(st.input)];
                const ADC& ref = adc_[static_cast<size_t>(st.reference)];
                const double vector[4] = {in.i, in.q, ref.i, ref.q};
                double decimated[4], out[4];
                if (!combs_[c].process(vector, decimated) || !vars_[c].process(decimated, out))
                    continue;
                st.input_phase += stability_phase(st, false, out[0], out[1]);
                st.reference_phase += stability_phase(st, true, out[2], out[3]) *
                                      stability_ratio_[static_cast<size_t>(st.input)][static_cast<size_t>(st.reference)];
                if (st.outputs % (static_cast<int64_t>(output_decimation_) * extra_decimation_) == 0 &&
                    !host_.timing_acquisition_done())
                    host_.phase_diff_sample(c, (st.input_phase - st.reference_phase) * st.scale);
                ++st.outputs;
            }
        }
        if (pm) {
            double v[2];
            for (size_t m = 0; m < 2; ++m) {
                const ADC& a = adc_[static_cast<size_t>(fft_minuend_[m])];
                v[m] = a.nb.accumulated * a.multiplier;
                if (const int b = fft_subtrahend_[m]; b >= 0)
                    v[m] -= adc_[static_cast<size_t>(b)].nb.accumulated * adc_[static_cast<size_t>(b)].multiplier *
                            noise_ratio_[static_cast<size_t>(fft_minuend_[m])][static_cast<size_t>(b)];
            }
            pm_batch.add({v[0], v[1]});
        }
        if (am) {
            double v[2];
            for (size_t m = 0; m < 2; ++m) {
                const ADC& a = adc_[static_cast<size_t>(fft_minuend_[m])];
                v[m] = a.last_nb_power * a.am_normalisation;
                if (const int b = fft_subtrahend_[m]; b >= 0)
                    v[m] -= adc_[static_cast<size_t>(b)].last_nb_power * adc_[static_cast<size_t>(b)].am_normalisation;
            }
            am_batch.add({v[0], v[1]});
        }
    }
    return true;
}

bool RF_PROCESS::process_wb_samples(const uint8_t* payload, int n)
{
    if (run_state_ != RUN_ACQUIRING)
        return true;
    const bool pm = (mask_ & MEASURE_PM) != 0 && !wb_pm_.empty(), am = (mask_ & MEASURE_AM) != 0 && !wb_am_.empty();
    if ((pm && !room(wb_pm_ring_, wb_worker_.get(), n)) ||
        (am && !room(wb_am_ring_, wb_worker_.get(), n + (wb_am_restart_ ? 1 : 0)))) {
        if (intake_ending_)
            return true;
        fail("Wideband data overrun: try unchecking 'Overlapped acquisition' and any unnecessary measurement types, if "
             "a faster PC is unavailable.");
        return false;
    }
    RING_BATCH pm_batch(wb_pm_ring_), am_batch(wb_am_ring_);
    for (int s = 0; s < n; ++s, payload += CV_SAMPLE_BYTES) {
        for (int k = 0; k < 4; ++k) {
            ADC& a = adc_[static_cast<size_t>(k)];
            if (!a.used)
                continue;
            const double i = iq_value(payload + 8 * k), q = iq_value(payload + 8 * k + 4);
            a.last_wb_power = i * i + q * q;
            track_wideband(a.wb, std::atan2(q, i), a.dds.per_wideband);
        }
        if (pm) {
            double v[2];
            bool restart = false;
            for (size_t m = 0; m < 2; ++m) {
                ADC& a = adc_[static_cast<size_t>(fft_minuend_[m])];
                const int b = fft_subtrahend_[m];
                ADC* r = b >= 0 ? &adc_[static_cast<size_t>(b)] : nullptr;
                if (a.wb.accumulated == PHASE_NOT_VALID || (r && r->wb.accumulated == PHASE_NOT_VALID)) {
                    a.wb.accumulated = 0;
                    if (r)
                        r->wb.accumulated = 0;
                    restart = true;
                    v[m] = RING_RESTART_MARKER;
                    continue;
                }
                v[m] = a.wb.accumulated * a.multiplier;
                if (r)
                    v[m] -= r->wb.accumulated * r->multiplier *
                            noise_ratio_[static_cast<size_t>(fft_minuend_[m])][static_cast<size_t>(b)];
            }
            pm_batch.add(restart ? RING_ENTRY{RING_RESTART_MARKER, RING_RESTART_MARKER} : RING_ENTRY{v[0], v[1]});
        }
        if (am) {
            if (wb_am_restart_) {
                wb_am_restart_ = false;
                am_batch.add({RING_RESTART_MARKER, RING_RESTART_MARKER});
            }
            double v[2];
            for (size_t m = 0; m < 2; ++m) {
                const ADC& a = adc_[static_cast<size_t>(fft_minuend_[m])];
                v[m] = a.last_wb_power * a.am_normalisation;
                if (const int b = fft_subtrahend_[m]; b >= 0)
                    v[m] -= adc_[static_cast<size_t>(b)].last_wb_power * adc_[static_cast<size_t>(b)].am_normalisation;
            }
            am_batch.add({v[0], v[1]});
        }
    }
    return true;
}

void RF_PROCESS::invalidate_phases()
{
    for (ADC& a : adc_) {
        if (a.used)
            a.wb.previous = PHASE_NOT_VALID;
    }
    wb_am_restart_ = true;
}

bool RF_PROCESS::channel_dithered(int adc) const
{
    if (adc < 0)
        return channel_dithered(3) || channel_dithered(2) || channel_dithered(1) || channel_dithered(0);
    if (!adc_[static_cast<size_t>(adc)].used)
        return false;
    if (dither_level_ == 1)
        return fft_minuend_[1] == adc || fft_subtrahend_[1] == adc;
    return dither_level_ == 2 || dither_level_ == 3;
}

bool RF_PROCESS::channel_dither_gated(int adc) const
{
    if (adc < 0)
        return channel_dither_gated(3) || channel_dither_gated(2) || channel_dither_gated(1) || channel_dither_gated(0);
    return adc_[static_cast<size_t>(adc)].used && dither_level_ == 3;
}
