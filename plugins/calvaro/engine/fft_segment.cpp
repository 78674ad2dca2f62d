#include "calvaro/engine/fft_segment.h"

#include "calvaro/engine/segment_table.h"
#include "common/bin_axis.h"
#include "common/filter_field.h"
#include "platform/dsp/fft.h"
#include "platform/dsp/filter_text.h"
#include "platform/dsp/memory.h"
#include "platform/dsp/pair.h"
#include "platform/dsp/power_db.h"
#include "platform/dsp/windows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

namespace {

constexpr int DISCARDED_FRAMES = 2;

std::string format(const char* fmt, auto... args)
{
    char text[512];
    std::snprintf(text, sizeof text, fmt, args...);
    return text;
}

}  // namespace

void SEGMENT::COMPLEX_BLOCK::operator()(double (*p)[2]) const
{
    DSP_free(p);
}

SEGMENT::SEGMENT(ENGINE_HOST& host, const SEGMENT_SETUP& setup) : host_(host), setup_(setup)
{
    // What the segment holds grows with its points: an allocation that fails ends the run, not the
    // program.
    try {
        ready_ = build();
    } catch (const std::bad_alloc&) {
        report_out_of_memory();
    }
}

void SEGMENT::report_out_of_memory() const
{
    host_.failure(format("SEGMENT %d: Out of memory", setup_.stage));
}

bool SEGMENT::build()
{
    const SEGMENT_SETUP& setup = setup_;
    output_hz_ = setup.input_hz / setup.decimation;
    points_ = std::max(setup.points, 0);
    bin_width_ = points_ > 0 ? output_hz_ / points_ : 0;
    host_.debug(format("Stage %d: %.3lf - %.3lf Hz", setup.stage, setup.lowest_hz, setup.highest_hz));
    if (!make_filter(setup.lowpass, setup.input_hz, output_hz_, "LPF", &lowpass_, lowpass_instance_)) {
        return false;
    }
    if (lowpass_ != nullptr || setup.decimation > 1) {
        decimated_.assign(SEGMENT_BLOCK, RING_ENTRY{0, 0});
    }
    if (points_ == 0) {
        host_.debug("   FFT: None\n");
        return true;
    }
    BIN_AXIS axis = segment_bin_axis(points_, output_hz_, setup.lowest_hz, setup.highest_hz, ZERO_BIN::SHOWN);
    if (!axis.shows_bins()) {
        host_.failure(no_bin_refusal(setup.name, points_, output_hz_, setup.lowest_hz, setup.highest_hz));
        return false;
    }
    offsets_ = std::move(axis.offsets);
    first_visible_ = axis.first_visible;
    last_visible_ = axis.last_visible;
    if (!make_filter(setup.highpass, output_hz_, output_hz_, "HPF", &highpass_, highpass_instance_)) {
        return false;
    }
    const size_t n = static_cast<size_t>(points_);
    window_.assign(n, 0.0);
    double bins = 0;
    double coherent = 0;
    double incoherent = 0;
    if (!DSP_FFT_make_window(setup.window_code, points_, window_.data(), &bins, &coherent, &incoherent, 38.0)) {
        report_out_of_memory();
        return false;
    }
    noise_bandwidth_db_ = 10 * std::log10(bins * bin_width_);
    normalisation_db_ = noise_bandwidth_db_ + coherent;
    host_.debug(format("   FFT: %.1lf-%.1lf Hz, CG=%.1lf dB, IG=%.1lf dB, NEQBW: %.1lf dB (%.1lf bins)\n",
                       setup.lowest_hz, setup.highest_hz, coherent, incoherent, noise_bandwidth_db_, bins));
    sums_.assign(4 * n, 0.0);
    result_db_.assign(n, 0.0);
    quadrature_db_.assign(n, 0.0);
    frame_.assign(n, RING_ENTRY{0, 0});
    // A frame keeps fewer points than it holds, or reloading the overlap would fill it.
    overlap_ = std::clamp(setup.overlap, 0, points_ - 1);
    for (int c = 0; c < SEGMENT_CHANNELS; ++c) {
        in_[c].reset(static_cast<double(*)[2]>(DSP_malloc(n * sizeof(DSP_COMPLEX))));
        out_[c].reset(static_cast<double(*)[2]>(DSP_malloc(n * sizeof(DSP_COMPLEX))));
        if (!in_[c] || !out_[c]) {
            report_out_of_memory();
            return false;
        }
        plan_[c] = DSP_FFT_plan_DFT_1D(points_, in_[c].get(), out_[c].get(), DSP_FFT_FORWARD, 0x41);
        if (plan_[c] == nullptr) {
            report_out_of_memory();
            return false;
        }
        raw_db_[c].assign(n, 0.0);
    }
    if (!host_.alloc_stage_records(setup.stage, points_, first_visible_, last_visible_, offsets_.data())) {
        report_out_of_memory();
        return false;
    }
    return true;
}

bool build_segment_chain(ENGINE_HOST& host, const std::vector<SEGMENT_ROW>& rows, bool wideband, double rate,
                         const double* compensation, const SEGMENT_OPTIONS& options, int& stage, SEGMENT_CHAIN& chain)
{
    for (size_t r = 0; r < rows.size(); ++r) {
        const SEGMENT_ROW& row = rows[r];
        SEGMENT_SETUP setup;
        setup.name = segment_row_name(row.line, wideband);
        setup.stage = stage++;
        setup.input_hz = rate;
        setup.decimation = row.decimation;
        setup.points = row.points;
        setup.overlap = static_cast<int>(std::lround(row.points * options.overlap_fraction));
        setup.estimator = options.estimator;
        setup.window_code = options.window_code;
        setup.lowest_hz = row.lowest_hz;
        setup.highest_hz = row.highest_hz;
        setup.lowpass = row.lowpass;
        setup.highpass = row.highpass;
        setup.compensation = r == 0 ? compensation : nullptr;
        try {
            chain.push_back(std::make_unique<SEGMENT>(host, setup));
        } catch (const std::bad_alloc&) {
            host.failure(format("Out of memory (%s segment %zu failed)", wideband ? "WB" : "NB", r));
            return false;
        }
        if (!chain.back()->ready()) {
            chain.pop_back();
            return false;
        }
        rate /= std::max(row.decimation, 1);
    }
    return true;
}

SEGMENT::~SEGMENT()
{
    ready_ = false;
    for (int c = 0; c < SEGMENT_CHANNELS; ++c) {
        DSP_FFT_destroy_plan(plan_[c]);
        DSP_FID_instance_destroy(lowpass_instance_[c]);
        DSP_FID_instance_destroy(highpass_instance_[c]);
    }
    DSP_FID_destroy(lowpass_);
    DSP_FID_destroy(highpass_);
}

bool SEGMENT::make_filter(const std::string& text, double rate, double output_rate, const char* what, DSP_FID** filter,
                          DSP_FID_INSTANCE** instances)
{
    if (text.empty() || text == "None") {
        return true;
    }
    std::string filter_text = resolve_percent_corner(text, output_rate);
    char* cursor = filter_text.data();
    const char* error = nullptr;
    *filter = DSP_FID_create(rate, &cursor, &error);
    if (*filter == nullptr || error != nullptr) {
        host_.failure(filter_design_refusal(setup_.name, what, text, filter_text, error != nullptr ? error : "?"));
        return false;
    }
    const int delay = DSP_FID_sample_delay(*filter);
    // A low corner at a high rate delays by millions of samples, and a low rate stretches each one:
    // the milliseconds are whole ones of a double, which neither overflows.
    host_.debug(format("   %s: %s, rate=%8.1lf Hz, delay = %d samples (%.0lf ms)\n", what, filter_text.c_str(), rate,
                       delay, std::trunc(delay * 1000.0 / rate)));
    for (int c = 0; c < SEGMENT_CHANNELS; ++c) {
        instances[c] = DSP_FID_instance_create(*filter);
        if (instances[c] == nullptr) {
            report_out_of_memory();
            return false;
        }
    }
    return true;
}

int SEGMENT::decimate(const RING_ENTRY* in, int n, const RING_ENTRY*& out)
{
    out = in;
    if (lowpass_ != nullptr) {
        DSP_FID_instance_process_pairs(lowpass_instance_[0], lowpass_instance_[1], &in->v0, &decimated_[0].v0, n);
        out = decimated_.data();
    }
    const int decimation = setup_.decimation;
    if (decimation <= 1) {
        return n;
    }
    // The entries that end a decimation period, moved to the front.
    int kept = 0;
    for (int k = decimation - 1 - phase_; k < n; k += decimation) {
        decimated_[static_cast<size_t>(kept++)] = out[k];
    }
    phase_ = (phase_ + n) % decimation;
    out = decimated_.data();
    return kept;
}

int SEGMENT::fill(const RING_ENTRY* in, int n)
{
    const int taken = std::min(n, points_ - fill_);
    RING_ENTRY* to = frame_.data() + fill_;
    if (highpass_ != nullptr) {
        DSP_FID_instance_process_pairs(highpass_instance_[0], highpass_instance_[1], &in->v0, &to->v0, taken);
    } else {
        std::copy(in, in + taken, to);
    }
    fill_ += taken;
    frame_ready_ = fill_ >= points_;
    return taken;
}

bool SEGMENT::input(const double* values)
{
    const RING_ENTRY entry{values[0], values[1]};
    const RING_ENTRY* out = nullptr;
    if (decimate(&entry, 1, out) == 0) {
        return false;
    }
    latest_[0] = out->v0;
    latest_[1] = out->v1;
    if (points_ > 0) {
        fill(out, 1);
    }
    return true;
}

void SEGMENT::transform()
{
    if (points_ == 0) {
        return;
    }
    for (size_t j = 0; j < static_cast<size_t>(points_); ++j) {
        in_[0][j][0] = frame_[j].v0 * window_[j];
        in_[0][j][1] = 0;
        in_[1][j][0] = frame_[j].v1 * window_[j];
        in_[1][j][1] = 0;
    }
    for (DSP_FFT_PLAN* plan : plan_) {
        DSP_FFT_execute(plan);
    }
    ++frames_;
}

void SEGMENT::accumulate()
{
    if (points_ == 0 || frames_ <= DISCARDED_FRAMES) {
        return;
    }
    ++averages_;
    const double(*x)[2] = out_[0].get();
    const double(*y)[2] = out_[1].get();
    double* sums = sums_.data();
    for (size_t j = 0; j < static_cast<size_t>(points_); ++j, sums += 4) {
        const DSP_PAIR xj = DSP_load_pair(x[j]);
        const DSP_PAIR yj = DSP_load_pair(y[j]);
        const DSP_PAIR swapped = {yj[1], yj[0]};
        DSP_store_pair(sums, DSP_load_pair(sums) + xj * yj);
        DSP_store_pair(sums + 2, DSP_load_pair(sums + 2) + xj * swapped);
    }
}

double SEGMENT::bin_gain(int j) const
{
    const int half = points_ / 2;
    double gain = 1.0 / points_;
    if (setup_.compensation != nullptr && j >= half) {
        gain *= setup_.compensation[std::min((j - half) * WIDEBAND_COMPENSATION_SIZE / half,
                                             WIDEBAND_COMPENSATION_SIZE - 1)];
    }
    return gain;
}

void SEGMENT::result_db(double* result, double* quadrature) const
{
    if (points_ == 0 || averages_ == 0) {
        return;
    }
    // Shifted bin j (ascending offsets) is the transform's bin j + (points + 1) / 2, wrapped.
    const int shift = (points_ + 1) / 2;
    for (int j = 0; j < points_; ++j) {
        const size_t u = static_cast<size_t>(j < points_ - shift ? j + shift : j + shift - points_);
        const double gain = bin_gain(j);
        const double scale = gain * gain / averages_;
        const double* sums = &sums_[4 * u];
        const double re = (sums[0] + sums[1]) * scale;
        const double im = (sums[3] - sums[2]) * scale;
        if (result != nullptr) {
            double db = 0;
            switch (setup_.estimator) {
            case SYX_ABS_REAL: db = magnitude_db(re * re); break;
            case SYX_POSITIVE_REAL: db = power_db(re); break;
            default: db = magnitude_db(re * re + im * im); break;
            }
            result[j] = db - normalisation_db_;
        }
        if (quadrature != nullptr) {
            quadrature[j] = magnitude_db(im * im) - normalisation_db_;
        }
    }
}

void SEGMENT::prepare_publication(bool am)
{
    prepared_ = points_ > 0 && averages_ > 0;
    if (!prepared_) {
        return;
    }
    result_db(result_db_.data(), quadrature_db_.data());
    const int shift = (points_ + 1) / 2;
    for (int c = 0; c < SEGMENT_CHANNELS; ++c) {
        // The host's columns stay where they are for the run: only writing into them needs its lock.
        raw_columns_[c] = host_.raw_channel_records(setup_.stage, am, c);
        if (raw_columns_[c] == nullptr) {
            continue;
        }
        const double(*x)[2] = out_[c].get();
        for (int j = 0; j < points_; ++j) {
            const size_t u = static_cast<size_t>(j < points_ - shift ? j + shift : j + shift - points_);
            const double gain = bin_gain(j);
            raw_db_[c][static_cast<size_t>(j)] =
                power_db((x[u][0] * x[u][0] + x[u][1] * x[u][1]) * (gain * gain)) - normalisation_db_;
        }
    }
}

void SEGMENT::publish(double* result, double* quadrature) const
{
    if (!prepared_) {
        return;
    }
    if (result != nullptr) {
        std::copy(result_db_.begin(), result_db_.end(), result);
    }
    if (quadrature != nullptr) {
        std::copy(quadrature_db_.begin(), quadrature_db_.end(), quadrature);
    }
    for (int c = 0; c < SEGMENT_CHANNELS; ++c) {
        if (raw_columns_[c] != nullptr) {
            std::copy(raw_db_[c].begin(), raw_db_[c].end(), raw_columns_[c]);
        }
    }
}

void SEGMENT::report_count(const STAGE_RECORD& record) const
{
    if (points_ > 0 && averages_ > 0 && record.averages != nullptr) {
        *record.averages = averages_;
    }
}

void SEGMENT::mark_updated(const STAGE_RECORD& record) const
{
    if (points_ > 0 && averages_ > 0 && record.updated != nullptr) {
        *record.updated = 1;
    }
}

void SEGMENT::reload_overlap()
{
    // The last points of the frame start the next one.
    std::copy(frame_.end() - overlap_, frame_.end(), frame_.begin());
    fill_ = overlap_;
    frame_ready_ = false;
}

void SEGMENT::reset()
{
    frame_ready_ = false;
    fill_ = 0;
    phase_ = 0;
    for (int c = 0; c < SEGMENT_CHANNELS; ++c) {
        if (lowpass_instance_[c] != nullptr) {
            DSP_FID_instance_flush(lowpass_instance_[c]);
        }
        if (highpass_instance_[c] != nullptr) {
            DSP_FID_instance_flush(highpass_instance_[c]);
        }
    }
}
