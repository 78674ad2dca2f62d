#include "calvaro/engine/fft_segment.h"

#include "calvaro/engine/segment_table.h"
#include "platform/dsp/fft.h"
#include "platform/dsp/filter_text.h"
#include "platform/dsp/memory.h"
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
    if (points_ == 0) {
        host_.debug("   FFT: None\n");
        return true;
    }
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
    sum_re_.assign(n, 0.0);
    sum_im_.assign(n, 0.0);
    mean_re_.assign(n, 0.0);
    mean_im_.assign(n, 0.0);
    // A frame keeps fewer points than it holds, or reloading the overlap would fill it.
    const size_t overlap = static_cast<size_t>(std::clamp(setup.overlap, 0, points_ - 1));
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
        power_[c].assign(n, 0.0);
        history_[c].assign(overlap, 0.0);
    }
    BIN_AXIS axis = segment_bin_axis(points_, output_hz_, setup.lowest_hz, setup.highest_hz);
    offsets_ = std::move(axis.offsets);
    first_visible_ = axis.first_visible;
    last_visible_ = axis.last_visible;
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
    std::string filter_text = resolve_filter_percentage(text, output_rate);
    char* cursor = filter_text.data();
    const char* error = nullptr;
    *filter = DSP_FID_create(rate, &cursor, &error);
    if (*filter == nullptr || error != nullptr) {
        host_.failure(format("Error creating %s: %s", what, error != nullptr ? error : "?"));
        return false;
    }
    const int delay = DSP_FID_sample_delay(*filter);
    host_.debug(format("   %s: %s, rate=%8.1lf Hz, delay = %d samples (%d ms)\n", what, filter_text.c_str(), rate, delay,
                       static_cast<int>(delay * 1000 / rate)));
    for (int c = 0; c < SEGMENT_CHANNELS; ++c) {
        instances[c] = DSP_FID_instance_create(*filter);
        if (instances[c] == nullptr) {
            report_out_of_memory();
            return false;
        }
    }
    return true;
}

bool SEGMENT::input(const double* values)
{
    for (int c = 0; c < SEGMENT_CHANNELS; ++c) {
        decimated_[c] = lowpass_ != nullptr ? DSP_FID_instance_process(lowpass_instance_[c], values[c]) : values[c];
    }
    if (++phase_ < setup_.decimation) {
        return false;
    }
    phase_ = 0;
    if (points_ == 0) {
        return true;
    }
    const int n = fill_++;
    const int overlap = static_cast<int>(history_[0].size());
    for (int c = 0; c < SEGMENT_CHANNELS; ++c) {
        const double v =
            highpass_ != nullptr ? DSP_FID_instance_process(highpass_instance_[c], decimated_[c]) : decimated_[c];
        if (overlap > 0) {
            history_[c][static_cast<size_t>(overlap_write_)] = v;
        }
        in_[c][n][0] = v * window_[static_cast<size_t>(n)];
        in_[c][n][1] = 0;
    }
    if (overlap > 0) {
        overlap_write_ = (overlap_write_ + 1) % overlap;
    }
    frame_ready_ = fill_ >= points_;
    return true;
}

void SEGMENT::transform()
{
    if (points_ == 0) {
        return;
    }
    const double scale = 1.0 / points_;
    const int half = points_ / 2;
    for (int c = 0; c < SEGMENT_CHANNELS; ++c) {
        DSP_FFT_execute(plan_[c]);
        DSP_FFT_shift_1D(points_, out_[c].get());
        for (int j = 0; j < points_; ++j) {
            double gain = scale;
            if (setup_.compensation != nullptr && j >= half) {
                gain *= setup_.compensation[std::min((j - half) * WIDEBAND_COMPENSATION_SIZE / half,
                                                     WIDEBAND_COMPENSATION_SIZE - 1)];
            }
            out_[c][j][0] *= gain;
            out_[c][j][1] *= gain;
            power_[c][static_cast<size_t>(j)] = out_[c][j][0] * out_[c][j][0] + out_[c][j][1] * out_[c][j][1];
        }
    }
    ++frames_;
}

void SEGMENT::accumulate()
{
    if (points_ == 0 || frames_ <= DISCARDED_FRAMES) {
        return;
    }
    ++averages_;
    for (int j = 0; j < points_; ++j) {
        const double xr = out_[0][j][0];
        const double xi = out_[0][j][1];
        const double yr = out_[1][j][0];
        const double yi = out_[1][j][1];
        const size_t k = static_cast<size_t>(j);
        sum_re_[k] += xr * yr + xi * yi;
        sum_im_[k] += yr * xi - yi * xr;
        mean_re_[k] = sum_re_[k] / averages_;
        mean_im_[k] = sum_im_[k] / averages_;
    }
}

void SEGMENT::result_db(double* result, double* quadrature) const
{
    if (points_ == 0 || averages_ == 0) {
        return;
    }
    for (size_t j = 0; j < static_cast<size_t>(points_); ++j) {
        const double re = mean_re_[j];
        const double im = mean_im_[j];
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

void SEGMENT::raw_records(bool am) const
{
    if (points_ == 0 || averages_ == 0) {
        return;
    }
    for (int c = 0; c < SEGMENT_CHANNELS; ++c) {
        double* column = host_.raw_channel_records(setup_.stage, am, c);
        if (column == nullptr) {
            continue;
        }
        for (size_t j = 0; j < static_cast<size_t>(points_); ++j) {
            column[j] = power_db(power_[c][j]) - normalisation_db_;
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
    const int overlap = static_cast<int>(history_[0].size());
    if (overlap > 0) {
        for (int c = 0; c < SEGMENT_CHANNELS; ++c) {
            for (int k = 0; k < overlap; ++k) {
                in_[c][k][0] = history_[c][static_cast<size_t>((overlap_write_ + k) % overlap)] *
                               window_[static_cast<size_t>(k)];
                in_[c][k][1] = 0;
            }
        }
    }
    fill_ = overlap;
    frame_ready_ = false;
}

void SEGMENT::reset()
{
    frame_ready_ = false;
    overlap_write_ = 0;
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
