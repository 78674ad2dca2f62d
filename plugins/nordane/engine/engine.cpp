#include "nordane/engine/engine.h"

#include "common/worker_finish.h"
#include "platform/dsp/cic_compensator.h"
#include "platform/dsp/fir.h"

#include <chrono>
#include <cmath>

namespace {

constexpr double FULL_SCALE = 1.0 / 2147483648.0;
constexpr double NONE_YET = -1.797e308;
constexpr int PM_DOUBLES = 2 * PACKETS_PER_TRANSFER;
constexpr int SPECTRUM_DOUBLES = 4 * PACKETS_PER_TRANSFER;
constexpr int CIC_STAGES = 5, CIC_DELAY = 1, CIC_ORDER = 32, CIC_SELECTOR = 5;
// How often a completed run's wait for its worker to take the ring's last buffers asks whether the
// worker ended or the run was stopped (only once, at the run's end).
constexpr std::chrono::milliseconds FINISH_POLL{10};

} // namespace

void NORDANE_ENGINE::FIR_DELETER::operator()(DSP_FIR* fir) const
{
    DSP_FIR_destroy(fir);
}

void NORDANE_ENGINE::FIR_DELETER::operator()(DSP_FIR_INSTANCE* instance) const
{
    DSP_FIR_instance_destroy(instance);
}

NORDANE_ENGINE::NORDANE_ENGINE(NOISE_HOST& host, const ENGINE_SETTINGS& engine_settings, INSTRUMENT_CONTROL* control)
    : host(host), settings(engine_settings), control(control)
{
    for (double& last : last_phase)
        last = NONE_YET;
    for (auto& pair : stability_last)
        pair[0] = pair[1] = NONE_YET;
    ready = build();
}

NORDANE_ENGINE::~NORDANE_ENGINE()
{
    // The worker uses the ring and the stages: it ends before they go.
    worker.reset();
}

bool NORDANE_ENGINE::design_cic_compensator()
{
    cic.reset(DSP_FIR_create(0));
    if (!cic || !DSP_FIR_CIC_compensator_design(cic.get(), settings.instrument_decimation, CIC_DELAY, CIC_STAGES,
                                                settings.adc_clock, settings.chain.sample_rate / 2, CIC_ORDER,
                                                CIC_SELECTOR, nullptr))
        return false;
    for (int k = 0; k < ADC_COUNT; ++k) {
        cic_i[k].reset(DSP_FIR_instance_create(cic.get()));
        cic_q[k].reset(DSP_FIR_instance_create(cic.get()));
        if (!cic_i[k] || !cic_q[k])
            return false;
    }
    return true;
}

bool NORDANE_ENGINE::build()
{
    flags = settings.chain.flags;
    const bool noise = flags & MEASURE_NOISE_KINDS;
    const bool measures_stability = flags & MEASURE_STABILITY;
    CHANNEL_TEXTS texts{noise, measures_stability, settings.fft0.c_str(), settings.fft1.c_str(),
                        settings.stability_ch.c_str(), settings.ref_ch.c_str(), settings.stability_channel_count};
    if (!plan_channels(host, texts, plan) || host.stop_requested())
        return false;

    pm_on = flags & MEASURE_PN_COLUMN;
    am_on = flags & MEASURE_AM_COLUMN;
    spectrum_on = flags & MEASURE_SPECTRUM;
    size_t size = 0;
    pm_at = size;
    size += pm_on ? PM_DOUBLES : 0;
    am_at = size;
    size += am_on ? PM_DOUBLES : 0;
    spectrum_at = size;
    size += spectrum_on ? SPECTRUM_DOUBLES : 0;
    offsets_at = size;
    size += spectrum_on ? 2 : 0;
    ring = std::make_unique<FFT_RING>(size);
    if (!ring->ok()) {
        host_printf(host, REPORT::FAILURE, "Out of memory for ring buffers");
        return false;
    }

    if (!design_cic_compensator()) {
        host_printf(host, REPORT::FAILURE, "Failed to design the CIC compensator");
        return false;
    }
    if (host.stop_requested())
        return false;
    if (noise) {
        SEGMENT_TABLE table;
        std::string error;
        if (!load_run_segment_table(settings.segment_table_path, table, error)) {
            host_printf(host, REPORT::FAILURE, "%s", error.c_str());
            return false;
        }
        host.set_option("Segment Table", table.tag.c_str());
        host.update_acquisition_parameters();
        chain = std::make_unique<NOISE_CHAIN>(host, settings.chain);
        if (!chain->build(table) || host.stop_requested())
            return false;
    }
    if (measures_stability) {
        std::vector<int> factors = bandwidth_factors(settings.bw_index);
        if (factors.empty()) {
            host_printf(host, REPORT::FAILURE, "Unsupported ENBW index %d", settings.bw_index);
            return false;
        }
        stability = std::make_unique<STABILITY_DECIMATORS>(host, settings.chain.sample_rate, plan.stability_channels);
        if (!stability->design(factors, settings.output_decimation))
            return false;
        retune_goal = drift_tolerance = stability->enbw() * 0.1;
        half_drift_tolerance = stability->enbw() * 0.05;
    }
    worker = std::make_unique<FFT_WORKER>(
        *ring, [this](const double* buffer) { consume(buffer); }, settings.before_buffer);
    if (!worker->started()) {
        host_printf(host, REPORT::FAILURE, "Out of memory");
        return false;
    }
    return true;
}

void NORDANE_ENGINE::consume(const double* buffer)
{
    if (!chain)
        return;
    chain->process(pm_on ? buffer + pm_at : nullptr, am_on ? buffer + am_at : nullptr,
                   spectrum_on ? buffer + spectrum_at : nullptr, PACKETS_PER_TRANSFER,
                   spectrum_on ? buffer + offsets_at : nullptr);
}

bool NORDANE_ENGINE::start()
{
    start_us = host.elapsed_us();
    return true;
}

bool NORDANE_ENGINE::begin_transfer()
{
    elapsed_us = host.elapsed_us() - start_us;
    packets += PACKETS_PER_TRANSFER;
    pending = -1;
    pm_write = am_write = spectrum_write = nullptr;
    if (!(flags & MEASURE_NOISE_KINDS) || state.state < STATE_ACQUIRING)
        return true;
    int index = ring->next();
    if (index < 0 && settings.ring_waits && !run_ending) {
        index = ring->next_when_free([this] {
            if (!worker || worker->state() != FFT_WORKER::RUNNING)
                return true;
            run_ending = host.stop_requested() || (control && control->stream_ended());
            return run_ending;
        });
    }
    if (index < 0 && run_ending)
        return true;
    if (index < 0) {
        ++errors;
        host_printf(host, REPORT::FAILURE,
                    "Error: FFT buffer overrun.  If a faster PC is unavailable, try disabling any unnecessary "
                    "measurement types");
        return false;
    }
    pending = index;
    double* buffer = ring->buffer(index);
    pm_write = pm_on ? buffer + pm_at : nullptr;
    am_write = am_on ? buffer + am_at : nullptr;
    spectrum_write = spectrum_on ? buffer + spectrum_at : nullptr;
    return true;
}

bool NORDANE_ENGINE::end_transfer()
{
    if (control && !run_state_machine())
        return false;
    if (pending >= 0) {
        double* buffer = ring->buffer(pending);
        if (spectrum_on) {
            // The spectra read in dBm at the inputs: level correction, the converter's offset and
            // the attenuator setting of the two ADCs shown.
            if (control) {
                const int adcs[2] = {plan.first_input, plan.first_reference};
                for (int c = 0; c < 2; ++c)
                    state.spectrum_offsets_db[c] = control->input_level_correction(adcs[c], measured[adcs[c]]) + 7.1 -
                                                   channel_gain[adcs[c]];
            }
            buffer[offsets_at] = state.spectrum_offsets_db[0];
            buffer[offsets_at + 1] = state.spectrum_offsets_db[1];
        }
        ring->commit(pending);
        pending = -1;
        pm_write = am_write = spectrum_write = nullptr;
    }
    return errors == 0;
}

void NORDANE_ENGINE::complete()
{
    if (!worker)
        return;
    const bool finished = finish_workers([this] { worker->request_finish(); }, [this] { return worker->ended(); },
                                         [this] { return host.stop_requested(); },
                                         FINISH_POLL);
    worker->stop();
    if (finished && chain)
        chain->publish_final();
}

void NORDANE_ENGINE::restart_phases()
{
    for (int k = 0; k < ADC_COUNT; ++k) {
        last_phase[k] = NONE_YET;
        phase[k] = 0.0;
    }
}

void NORDANE_ENGINE::restart_crossings()
{
    for (int k = 0; k < ADC_COUNT; ++k) {
        crossing_total[k] = -1;
        crossing_count[k] = 0;
        last_counter[k] = 0;
    }
}

double NORDANE_ENGINE::unwrap(double phi, double& last)
{
    if (last < -100.0)
        last = phi;
    double delta = phi - last;
    while (delta > M_PI)
        delta -= 2 * M_PI;
    while (delta < -M_PI)
        delta += 2 * M_PI;
    last = phi;
    return delta;
}

void NORDANE_ENGINE::process_packet(const uint32_t* counters, const int32_t* iq)
{
    const int s = state.state;
    if (s < STATE_COUNT_CROSSINGS)
        return;
    if (s < STATE_COUNT_CROSSINGS + 2) {
        for (int k = 0; k < ADC_COUNT; ++k) {
            if (!plan.used[k])
                continue;
            if (crossing_total[k] == -1) {
                crossing_total[k] = 0;
            } else {
                crossing_total[k] += static_cast<uint32_t>(counters[k] - last_counter[k]);
                crossing_count[k] += 1;
            }
            last_counter[k] = counters[k];
        }
        return;
    }
    if (s < STATE_AMPLITUDE)
        return;

    double I[ADC_COUNT] = {}, Q[ADC_COUNT] = {};
    for (int k = 0; k < ADC_COUNT; ++k) {
        if (!plan.used[k])
            continue;
        DSP_FIR_instance_input(cic_i[k].get(), iq[2 * k] * FULL_SCALE);
        DSP_FIR_instance_input(cic_q[k].get(), iq[2 * k + 1] * FULL_SCALE);
        I[k] = DSP_FIR_instance_output(cic_i[k].get());
        Q[k] = DSP_FIR_instance_output(cic_q[k].get());
        double p = I[k] * I[k] + Q[k] * Q[k];
        last_power[k] = p;
        power_sum[k] += p;
        power_count[k] += 1;
        if (s >= STATE_ACQUIRING && settings.cancel_cm_drift) {
            double c = std::cos(nco_phase[k]), sn = std::sin(nco_phase[k]);
            double i = I[k] * c + Q[k] * sn;
            Q[k] = Q[k] * c - I[k] * sn;
            I[k] = i;
            nco_phase[k] += state.nco_increment[k];
            if (nco_phase[k] > M_PI)
                nco_phase[k] -= 2 * M_PI;
            else if (nco_phase[k] < -M_PI)
                nco_phase[k] += 2 * M_PI;
        }
        if (s >= STATE_PHASE)
            phase[k] += (unwrap(std::atan2(Q[k], I[k]), last_phase[k]) + state.dds_correction[k]) * state.phase_scale[k];
    }

    if (s >= STATE_ACQUIRING && stability)
        for (int ch = 0; ch < plan.stability_channels; ++ch) {
            const int a = plan.stability_first[ch], b = plan.stability_second[ch];
            const double in[4] = {I[a], Q[a], I[b], Q[b]};
            double out[4];
            if (!stability->input(ch, in, out))
                continue;
            stability_phase[ch][0] += (unwrap(std::atan2(out[1], out[0]), stability_last[ch][0]) +
                                       state.dds_correction_input) * state.phase_scale[a];
            stability_phase[ch][1] += (unwrap(std::atan2(out[3], out[2]), stability_last[ch][1]) +
                                       state.dds_correction_reference) * state.phase_scale[b];
            if (stability_outputs[ch] % settings.output_decimation == 0 && !host.timing_acquisition_done())
                host.phase_diff_sample(ch, (stability_phase[ch][0] - stability_phase[ch][1]) * state.seconds_per_radian);
            stability_outputs[ch] += 1;
        }

    if (pending < 0)
        return;
    auto difference = [&](const double* values, int a, int b) { return values[a] - (b >= 0 ? values[b] : 0.0); };
    if (pm_write && pm_write < ring->buffer(pending) + pm_at + PM_DOUBLES) {
        pm_write[0] = difference(phase, plan.fft_a[0], plan.fft_b[0]);
        pm_write[1] = difference(phase, plan.fft_a[1], plan.fft_b[1]);
        pm_write += 2;
    }
    if (am_write && am_write < ring->buffer(pending) + am_at + PM_DOUBLES) {
        double ratio[ADC_COUNT];
        for (int k = 0; k < ADC_COUNT; ++k)
            ratio[k] = last_power[k] / state.am_reference_power[k];
        am_write[0] = difference(ratio, plan.fft_a[0], plan.fft_b[0]);
        am_write[1] = difference(ratio, plan.fft_a[1], plan.fft_b[1]);
        am_write += 2;
    }
    if (spectrum_write && spectrum_write < ring->buffer(pending) + spectrum_at + SPECTRUM_DOUBLES) {
        spectrum_write[0] = I[plan.first_input];
        spectrum_write[1] = I[plan.first_reference];
        spectrum_write[2] = Q[plan.first_input];
        spectrum_write[3] = Q[plan.first_reference];
        spectrum_write += 4;
    }
}
