#include "nordane/engine/filter_stage.h"

#include "common/bin_axis.h"
#include "common/filter_field.h"
#include "core/assertion.h"
#include "platform/dsp/fft.h"
#include "platform/dsp/filter_text.h"
#include "platform/dsp/power_db.h"
#include "platform/dsp/windows.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <strings.h>

namespace {

constexpr double WINDOW_PARAMETER = 38.0;

bool no_filter(const std::string& text)
{
    return text.empty() || strcasecmp(text.c_str(), "None") == 0;
}

long round_half_away(double x)
{
    return std::lround(x);
}

} // namespace

void FILTER_STAGE::FID_DELETER::operator()(DSP_FID* filter) const
{
    DSP_FID_destroy(filter);
}

void FILTER_STAGE::FID_DELETER::operator()(DSP_FID_INSTANCE* instance) const
{
    DSP_FID_instance_destroy(instance);
}

FILTER_STAGE::FILTER_STAGE(NOISE_HOST& host, const STAGE_SPEC& stage_spec) : host(host), spec(stage_spec)
{
    // What the stage holds grows with its FFT length: an allocation that fails ends the run, not
    // the program.
    try {
        ready = build();
    } catch (const std::bad_alloc&) {
        host_printf(host, REPORT::FAILURE, "FILTER_STAGE %d: Out of memory", spec.index);
    }
}

FILTER_STAGE::~FILTER_STAGE()
{
    for (DSP_FFT_PLAN* plan : plans)
        DSP_FFT_destroy_plan(plan);
}

bool FILTER_STAGE::design(std::string& text, double rate, const char* name, FID& filter,
                          INSTANCE (&a)[STAGE_CHANNELS], INSTANCE (&b)[STAGE_CHANNELS])
{
    if (no_filter(text))
        return true;
    const std::string written = text;
    text = resolve_percent_corner(written, out_rate);
    const auto refuse = [&](const std::string& why) {
        host_printf(host, REPORT::FAILURE, "%s", filter_design_refusal(spec.name, name, written, text, why).c_str());
        return false;
    };
    if (text.size() > static_cast<size_t>(FILTER_TEXT_MAX))
        return refuse("Filter text is longer than " + std::to_string(FILTER_TEXT_MAX) + " characters");
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    char* cursor = buffer.data();
    const char* error = nullptr;
    filter.reset(DSP_FID_create(rate, &cursor, &error));
    if (!filter)
        return refuse(error ? error : "");
    int samples = DSP_FID_sample_delay(filter.get());
    double delay = samples / rate;
    host_printf(host, REPORT::DEBUG, "   %s: %s, rate=%8.1lf Hz, delay = %d samples (%d ms)\n", name, text.c_str(),
                rate, samples, static_cast<int>(round_half_away(delay * 1000.0)));
    for (int c = 0; c < STAGE_CHANNELS; ++c) {
        a[c].reset(DSP_FID_instance_create(filter.get()));
        b[c].reset(DSP_FID_instance_create(filter.get()));
        if (!a[c] || !b[c]) {
            host_printf(host, REPORT::FAILURE, "FILTER_STAGE %d: Out of memory", spec.index);
            return false;
        }
    }
    return true;
}

bool FILTER_STAGE::build()
{
    n = spec.fft_length;
    m = n > 0 ? std::clamp(spec.overlap, 0, n - 1) : 0;
    out_rate = spec.input_rate / spec.decimation;
    width = n < 1 ? 0.0 : out_rate / n;
    host_printf(host, REPORT::DEBUG, "   Stage %d: %.1lf - %.1lf Hz\n", spec.index, spec.f_lo, spec.f_hi);

    if (!design(spec.lpf, spec.input_rate, "LPF", lpf, lpf_a, lpf_b))
        return false;
    if (n < 1) {
        host_printf(host, REPORT::DEBUG, "   FFT: None\n");
        return true;
    }
    if (!design(spec.hpf, out_rate, "HPF", hpf, hpf_a, hpf_b))
        return false;

    window.assign(n, 0.0);
    double bandwidth_bins = 0, incoherent_gain = 0;
    if (!DSP_FFT_make_window(spec.window_code, n, window.data(), &bandwidth_bins, &coherent_gain,
                             &incoherent_gain, WINDOW_PARAMETER)) {
        host_printf(host, REPORT::FAILURE, "FILTER_STAGE %d: unknown window %d", spec.index, spec.window_code);
        return false;
    }
    neqbw = 10.0 * std::log10(width * bandwidth_bins);
    level_off = neqbw + coherent_gain;
    host_printf(host, REPORT::DEBUG,
                "   FFT: %.1lf-%.1lf Hz, CG=%.1lf dB, IG=%.1lf dB, NEQBW: %.1lf dB (%.1lf bins)\n", spec.f_lo,
                spec.f_hi, coherent_gain, incoherent_gain, neqbw, bandwidth_bins);

    sum.assign(2 * n, 0.0);
    avg_re.assign(n, 0.0);
    avg_im.assign(n, 0.0);
    for (int c = 0; c < STAGE_CHANNELS; ++c) {
        in[c].assign(2 * n, 0.0);
        out[c].assign(2 * n, 0.0);
        pow[c].assign(n, 0.0);
        db[c].assign(n, 0.0);
        plans[c] = DSP_FFT_plan_DFT_1D(n, reinterpret_cast<DSP_COMPLEX*>(in[c].data()),
                                       reinterpret_cast<DSP_COMPLEX*>(out[c].data()), DSP_FFT_FORWARD,
                                       DSP_FFT_ESTIMATE | DSP_FFT_DESTROY_INPUT);
        if (!plans[c]) {
            host_printf(host, REPORT::FAILURE, "FILTER_STAGE %d: Out of memory", spec.index);
            return false;
        }
        hist_a[c].assign(m, 0.0);
        hist_b[c].assign(m, 0.0);
    }
    suppressed.assign(n, 0);
    if (!place_bins())
        return false;
    bool allocated = false;
    {
        const HOST_LOCK hold(host);
        allocated = host.alloc_fpn_stage_records(spec.index, n, first_bin, last_bin, offsets.data());
    }
    if (!allocated) {
        host_printf(host, REPORT::FAILURE, "FILTER_STAGE %d: Out of memory", spec.index);
        return false;
    }
    return true;
}

// Only bins above 0 Hz are shown.
bool FILTER_STAGE::place_bins()
{
    BIN_AXIS axis = segment_bin_axis(n, out_rate, spec.f_lo, spec.f_hi, ZERO_BIN::HIDDEN);
    if (!axis.shows_bins()) {
        host_printf(host, REPORT::FAILURE, "%s", no_bin_refusal(spec.name, n, out_rate, spec.f_lo, spec.f_hi).c_str());
        return false;
    }
    offsets = std::move(axis.offsets);
    first_bin = axis.first_visible;
    last_bin = axis.last_visible;
    return true;
}

bool FILTER_STAGE::input(const double* a, const double* b)
{
    for (int c = 0; c < STAGE_CHANNELS; ++c) {
        dec_a[c] = lpf_a[c] ? DSP_FID_instance_process(lpf_a[c].get(), a[c]) : a[c];
        if (b)
            dec_b[c] = lpf_b[c] ? DSP_FID_instance_process(lpf_b[c].get(), b[c]) : b[c];
    }
    if (++counter < spec.decimation)
        return false;
    counter = 0;
    if (n <= 0)
        return true;
    int k = fill++;
    VX_ASSERT(k < n);
    for (int c = 0; c < STAGE_CHANNELS; ++c) {
        double* frame = complex_in(c);
        double x = hpf_a[c] ? DSP_FID_instance_process(hpf_a[c].get(), dec_a[c]) : dec_a[c];
        double y = 0.0;
        if (b)
            y = hpf_b[c] ? DSP_FID_instance_process(hpf_b[c].get(), dec_b[c]) : dec_b[c];
        if (m > 0) {
            hist_a[c][hist_pos] = x;
            hist_b[c][hist_pos] = y;
        }
        frame[2 * k] = window[k] * x;
        frame[2 * k + 1] = window[k] * y;
    }
    if (m > 0)
        hist_pos = (hist_pos + 1) % m;
    full = fill >= n;
    return true;
}

void FILTER_STAGE::transform(const double* channel_offsets)
{
    if (n <= 0)
        return;
    double scale = 1.0 / n;
    for (int c = 0; c < STAGE_CHANNELS; ++c) {
        DSP_FFT_execute(plans[c]);
        DSP_FFT_shift_1D(n, reinterpret_cast<DSP_COMPLEX*>(out[c].data()));
        double* x = out[c].data();
        for (int j = 0; j < n; ++j) {
            x[2 * j] *= scale;
            x[2 * j + 1] *= scale;
            pow[c][j] = x[2 * j] * x[2 * j] + x[2 * j + 1] * x[2 * j + 1];
            if (spec.kind & STAGE_KIND_SPECTRUM)
                db[c][j] = power_db(pow[c][j]) - level_off + neqbw + (channel_offsets ? channel_offsets[c] : 0.0);
        }
    }
    ++transforms;
}

void FILTER_STAGE::accumulate()
{
    if (!published())
        return;
    ++averages;
    const double* x0 = out[0].data();
    const double* x1 = out[1].data();
    for (int j = 0; j < n; ++j) {
        double re0 = x0[2 * j], im0 = x0[2 * j + 1], re1 = x1[2 * j], im1 = x1[2 * j + 1];
        sum[2 * j] += re0 * re1 + im0 * im1;
        sum[2 * j + 1] += im0 * re1 - re0 * im1;
        avg_re[j] = sum[2 * j] / averages;
        avg_im[j] = sum[2 * j + 1] / averages;
    }
    if (!spec.attenuate_spurs)
        return;
    std::fill(std::begin(sub_mean), std::end(sub_mean), 0.0);
    std::fill(std::begin(sub_dev), std::end(sub_dev), 0.0);
    std::fill(std::begin(sub_count), std::end(sub_count), 0);
    int visible = last_bin - first_bin + 1;
    int w = std::max(1, visible / QUADRATURE_SUBBANDS + 1);
    for (int j = first_bin; j <= last_bin; ++j) {
        int s = (j - first_bin) / w;
        VX_ASSERT(s < QUADRATURE_SUBBANDS && s >= 0);
        sub_mean[s] += avg_im[j];
        sub_count[s] += 1;
    }
    for (int s = 0; s < QUADRATURE_SUBBANDS; ++s)
        if (sub_count[s])
            sub_mean[s] /= sub_count[s];
    for (int j = first_bin; j <= last_bin; ++j) {
        int s = (j - first_bin) / w;
        double d = avg_im[j] - sub_mean[s];
        sub_dev[s] += d * d;
    }
    for (int s = 0; s < QUADRATURE_SUBBANDS; ++s)
        if (sub_count[s])
            sub_dev[s] = std::sqrt(sub_dev[s] / sub_count[s]);
}

void FILTER_STAGE::raw_pn_records()
{
    if (!published())
        return;
    for (int c = 0; c < STAGE_CHANNELS; ++c) {
        double* pn = nullptr;
        host.fpn_stage_raw_channel_records(spec.index, c, nullptr, &pn);
        if (pn)
            for (int j = 0; j < n; ++j)
                pn[j] = power_db(pow[c][j]) - level_off;
    }
}

void FILTER_STAGE::raw_spectrum_records()
{
    if (!published())
        return;
    for (int c = 0; c < STAGE_CHANNELS; ++c) {
        double* frq = nullptr;
        host.fpn_stage_raw_channel_records(spec.index, c, &frq, nullptr);
        if (frq)
            std::copy(db[c].begin(), db[c].end(), frq);
    }
}

// The averaged cross spectrum in dB. With spur attenuation, a bin that stands out of the running
// level while its quadrature part is unusual (an instrument spur, which is not correlated like
// the signal) is skipped and filled by interpolating power between its accepted neighbours.
void FILTER_STAGE::result_db(double* result, double* floor)
{
    if (!published())
        return;
    auto quadrature = [&](int j) { return power_db(std::fabs(avg_im[j])) - level_off; };
    auto cross_power = [&](int j) { return avg_re[j] * avg_re[j] + avg_im[j] * avg_im[j]; };
    if (floor)
        for (int j = 0; j < n; ++j)
            floor[j] = quadrature(j);
    if (!result)
        return;
    int visible = last_bin - first_bin + 1;
    int lead = std::min(10, visible);
    double level = 0.0;
    for (int j = first_bin; j < first_bin + lead; ++j)
        level += magnitude_db(cross_power(j)) - level_off;
    level /= lead;
    int w = std::max(1, visible / QUADRATURE_SUBBANDS + 1);
    bool lifted = host.suppression_lifted();

    int last_accepted = first_bin - 1;
    double last_power = 0.0;
    int skipped = 0;
    for (int j = 0; j < n; ++j) {
        double p = cross_power(j);
        double r = magnitude_db(p) - level_off;
        if (j < first_bin || j > last_bin || !spec.attenuate_spurs || lifted) {
            result[j] = r;
            continue;
        }
        double q = quadrature(j);
        int s = (j - first_bin) / w;
        double z = std::fabs(avg_im[j] - sub_mean[s]) / sub_dev[s];
        bool accepted;
        if (suppressed[j] > 5) {
            accepted = (z < 0.5 && r > q + 10.0) || r > q + 20.0;
        } else if (z > 1.0 && r > level + 6.0 && r < q + 10.0) {
            suppressed[j] += 1;
            accepted = false;
        } else {
            accepted = true;
        }
        if (!accepted) {
            ++skipped;
            continue;
        }
        level = 0.95 * level + 0.05 * r;
        for (int k = 1; k <= skipped; ++k)
            result[last_accepted + k] =
                magnitude_db(last_power + k * (p - last_power) / (skipped + 1)) - level_off;
        result[j] = r;
        suppressed[j] = 0;
        last_accepted = j;
        last_power = p;
        skipped = 0;
    }
    for (int k = 1; k <= skipped; ++k)
        result[last_accepted + k] = level;
}

void FILTER_STAGE::report_count()
{
    if (!published())
        return;
    int* count = nullptr;
    host.fpn_stage_records(spec.index, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (count)
        *count = averages;
}

void FILTER_STAGE::mark_updated()
{
    if (!published())
        return;
    uint8_t* updated = nullptr;
    host.fpn_stage_records(spec.index, &updated, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (updated)
        *updated = 1;
}

void FILTER_STAGE::reload_overlap()
{
    if (m > 0)
        for (int c = 0; c < STAGE_CHANNELS; ++c) {
            double* frame = complex_in(c);
            for (int j = 0; j < m; ++j) {
                int h = (hist_pos + j) % m;
                frame[2 * j] = window[j] * hist_a[c][h];
                frame[2 * j + 1] = window[j] * hist_b[c][h];
            }
        }
    fill = m;
    full = false;
}
