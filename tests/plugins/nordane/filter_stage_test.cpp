// Filter stages against closed forms: white-noise levels, tone amplitudes, decimation, overlap,
// visible bins and their edges, filter texts, spur suppression lifted while Ctrl+Tab is held.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "nordane/engine/filter_stage.h"
#include "nordane/engine/segment_table.h"
#include "recording_host.h"

#include "platform/dsp/windows.h"
#include "platform/ui/top_window.h"
#include "platform/ui/top_window_qt.h"
#include "platform/ui/ui_fixture.h"

#include <cmath>
#include <random>

namespace {

STAGE_SPEC spec_of(int n, double rate, int window = DSP_WINDOW_FLAT_TOP, int overlap = 0)
{
    STAGE_SPEC spec;
    spec.input_rate = rate;
    spec.fft_length = n;
    spec.overlap = overlap;
    spec.window_code = window;
    spec.f_lo = 0.1;
    spec.f_hi = rate;
    return spec;
}

// Feeds the same sample to both channels until `frames` frames were averaged and published.
template <class SOURCE>
void run_frames(FILTER_STAGE& stage, RECORDING_HOST& host, int frames, SOURCE next)
{
    RECORDING_HOST::STAGE& record = host.stages[stage.index()];
    while (stage.average_count() < frames) {
        double x = next();
        double v[2] = {x, x};
        if (stage.input(v, nullptr) && stage.frame_full()) {
            stage.transform(nullptr);
            stage.accumulate();
            stage.raw_pn_records();
            stage.result_db(record.pn.data(), record.pn_floor.data());
            stage.report_count();
            stage.mark_updated();
            stage.reload_overlap();
        }
    }
}

double visible_mean_db(const FILTER_STAGE& stage, const std::vector<double>& column)
{
    double sum = 0;
    for (int j = stage.first_visible(); j <= stage.last_visible(); ++j)
        sum += std::pow(10.0, column[j] / 10.0);
    return 10.0 * std::log10(sum / (stage.last_visible() - stage.first_visible() + 1));
}

} // namespace

TEST(FilterStage, WhiteNoiseReadsItsDensityWithEitherWindowAndOverlap)
{
    const double rate = 2000.0, sigma = 0.01;
    for (int window : {DSP_WINDOW_FLAT_TOP, DSP_WINDOW_HANN})
        for (int overlap : {0, 512}) {
            RECORDING_HOST host;
            FILTER_STAGE stage(host, spec_of(1024, rate, window, overlap));
            ASSERT_TRUE(stage.is_ready());
            std::mt19937_64 random(7);
            std::normal_distribution<double> noise(0.0, sigma);
            run_frames(stage, host, 30, [&] { return noise(random); });
            EXPECT_NEAR(visible_mean_db(stage, host.stages[0].pn), 10.0 * std::log10(sigma * sigma / rate), 0.2)
                << "window " << window << " overlap " << overlap;
            EXPECT_EQ(host.stages[0].averages, 30);
            EXPECT_EQ(host.stages[0].updated, 1);
        }
}

TEST(FilterStage, RealToneReadsHalfItsAmplitudeAtAnyFrequency)
{
    const double rate = 1000.0, amplitude = 0.3;
    for (double f : {100.0, 123.37, 250.49, 401.1}) {
        RECORDING_HOST host;
        host.raw_channels = 2;
        FILTER_STAGE stage(host, spec_of(1024, rate));
        long k = 0;
        run_frames(stage, host, 1, [&] { return amplitude * std::cos(2 * M_PI * f * (k++) / rate); });
        const std::vector<double>& raw = host.stages[0].raw_pn[0];
        double peak = *std::max_element(raw.begin(), raw.end());
        EXPECT_NEAR(peak + stage.neqbw_db(), 20.0 * std::log10(amplitude / 2), 0.02) << f;
    }
}

TEST(FilterStage, SpectrumStageShowsAComplexToneWithItsChannelOffset)
{
    RECORDING_HOST host;
    host.raw_channels = 2;
    STAGE_SPEC spec = spec_of(512, 1000.0);
    spec.kind = STAGE_KIND_SPECTRUM;
    FILTER_STAGE stage(host, spec);
    const double amplitude = 0.05, f = 77.7, offsets[2] = {3.5, -2.0};
    for (long k = 0; !stage.frame_full(); ++k) {
        double phase = 2 * M_PI * f * k / 1000.0;
        double a[2] = {amplitude * std::cos(phase), amplitude * std::cos(phase)};
        double b[2] = {amplitude * std::sin(phase), amplitude * std::sin(phase)};
        stage.input(a, b);
    }
    stage.transform(offsets);
    stage.raw_spectrum_records();
    for (int c = 0; c < 2; ++c) {
        const std::vector<double>& db = host.stages[0].raw_frq[c];
        int peak = static_cast<int>(std::max_element(db.begin(), db.end()) - db.begin());
        EXPECT_NEAR(db[peak], 20.0 * std::log10(amplitude) + offsets[c], 0.02);
        EXPECT_GT(stage.bin_offset(peak), 0.0);
    }
}

TEST(FilterStage, NoFilterPassesSamplesAndNoFftOnlyDecimates)
{
    for (const char* none : {"", "None", "NONE"}) {
        RECORDING_HOST host;
        STAGE_SPEC spec = spec_of(0, 1000.0);
        spec.decimation = 3;
        spec.lpf = none;
        FILTER_STAGE stage(host, spec);
        ASSERT_TRUE(stage.is_ready());
        EXPECT_TRUE(host.has_report(REPORT::DEBUG, "   FFT: None\n"));
        int produced = 0;
        for (int k = 1; k <= 9; ++k) {
            double v[2] = {double(k), -double(k)};
            if (stage.input(v, nullptr)) {
                ++produced;
                EXPECT_EQ(stage.decimated_a()[0], k);
                EXPECT_EQ(stage.decimated_a()[1], -k);
                EXPECT_EQ(k % 3, 0);
            }
        }
        EXPECT_EQ(produced, 3);
        stage.transform(nullptr);
        stage.mark_updated();
        EXPECT_TRUE(host.stages.empty());
    }
}

// Percent corners are put in hertz at the output rate, whatever follows the percentage going
// with the corner it is part of; the low-pass filter is designed at the input rate.
TEST(FilterStage, LowPassTextIsDesignedAtTheInputRate)
{
    STAGE_SPEC spec = spec_of(256, 20000.0);
    spec.decimation = 10;
    const std::pair<const char*, const char*> texts[] = {{"LP8/80%", "hp2/0.6%"}, {"LP8/80%x", "hp2/0.6% extra 7 8 9"}};
    for (const auto& [lpf, hpf] : texts) {
        RECORDING_HOST host;
        spec.lpf = lpf;
        spec.hpf = hpf;
        FILTER_STAGE stage(host, spec);
        ASSERT_TRUE(stage.is_ready()) << lpf;
        EXPECT_EQ(stage.lpf_text(), "LP8/800.000000");
        EXPECT_EQ(stage.hpf_text(), "hp2/6.000000");
        EXPECT_TRUE(host.has_report(REPORT::DEBUG, "   LPF: LP8/800.000000, rate= 20000.0 Hz"));
        EXPECT_TRUE(host.has_report(REPORT::DEBUG, "   HPF: hp2/6.000000, rate=  2000.0 Hz"));
    }
}

// A filter that cannot be designed names its table line and the text as the table gives it.
TEST(FilterStage, AFilterThatCannotBeDesignedIsRefusedNamingItsLineAndText)
{
    STAGE_SPEC spec = spec_of(256, 20000.0);
    spec.name = "Segment table line 7 (seg)";
    spec.decimation = 10;
    const std::string long_text = std::string(250, ' ') + "LP4/80%";
    struct CASE {
        std::string lpf, hpf, refusal;
    };
    const CASE cases[] = {
        {"LP10/1e308%", "",
         "Segment table line 7 (seg): Error creating LPF \"LP10/1e308%\" (corner inf Hz): Corner frequency must lie "
         "between 0 Hz and the Nyquist frequency (10000 Hz)"},
        {"None", "HP2/1e-300%",
         "Segment table line 7 (seg): Error creating HPF \"HP2/1e-300%\" (corner 0.000000 Hz): Corner frequency must "
         "lie between 0 Hz and the Nyquist frequency (1000 Hz)"},
        {"BP3/100", "", "Segment table line 7 (seg): Error creating LPF \"BP3/100\": Filter type must be LP or HP"},
        {long_text, "",
         "Segment table line 7 (seg): Error creating LPF \"" + long_text +
             "\" (corner 800.000000 Hz): Filter text is longer than 255 characters"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.lpf + " " + c.hpf);
        RECORDING_HOST host;
        spec.lpf = c.lpf;
        spec.hpf = c.hpf;
        FILTER_STAGE stage(host, spec);
        EXPECT_FALSE(stage.is_ready());
        ASSERT_EQ(host.reports.empty() ? REPORT::DEBUG : host.reports.back().first, REPORT::FAILURE);
        EXPECT_EQ(host.reports.back().second, c.refusal);
    }
}

TEST(FilterStage, BinsLieAtTheirShiftedFrequencyAndOnlyPositiveOnesShow)
{
    RECORDING_HOST host;
    STAGE_SPEC spec = spec_of(16, 160.0);   // 10 Hz bins, bin 8 at 0 Hz
    spec.f_lo = 0.0;
    spec.f_hi = 1e6;
    FILTER_STAGE stage(host, spec);
    ASSERT_TRUE(stage.is_ready());
    EXPECT_EQ(stage.first_visible(), 9);
    EXPECT_EQ(stage.last_visible(), 15);
    EXPECT_EQ(host.stages[0].offsets[9], 10.0);     // a whole bin from the segment's edge
    EXPECT_EQ(host.stages[0].offsets[15], 70.0);    // its highest bin, far below 1 MHz
    EXPECT_EQ(host.stages[0].offsets[10], 20.0);
    EXPECT_EQ(host.stages[0].offsets[0], -80.0);

    RECORDING_HOST inner;
    spec.f_lo = 25.0;
    spec.f_hi = 55.0;
    FILTER_STAGE narrow(inner, spec);
    EXPECT_EQ(narrow.first_visible(), 11);
    EXPECT_EQ(narrow.last_visible(), 13);
    EXPECT_EQ(inner.stages[0].offsets[11], 30.0);   // half a bin inside each edge
    EXPECT_EQ(inner.stages[0].offsets[13], 50.0);

    // A range without a bin above 0 Hz fails, naming the table line, instead of showing negative
    // offsets.
    spec.name = "Segment table line 3 (seg)";
    for (auto [lo, hi] : {std::pair{12.0, 18.0}, std::pair{-50.0, -1.0}, std::pair{90.0, 1e6}, std::pair{0.0, 0.0},
                          std::pair{-5000.0, 0.0}}) {
        RECORDING_HOST empty;
        spec.f_lo = lo;
        spec.f_hi = hi;
        FILTER_STAGE none(empty, spec);
        EXPECT_FALSE(none.is_ready()) << lo;
        char refusal[128];
        std::snprintf(refusal, sizeof refusal,
                      "Segment table line 3 (seg) shows no bin above 0 Hz between %.1f and %.1f Hz", lo, hi);
        EXPECT_TRUE(empty.has_report(REPORT::FAILURE, refusal)) << refusal;
    }
}

TEST(FilterStage, OverlapFramesStartWithThePreviousFramesLastSamples)
{
    const int n = 256, m = 64;
    RECORDING_HOST host, reference_host;
    FILTER_STAGE stage(host, spec_of(n, 1000.0, DSP_WINDOW_HANN, m));
    FILTER_STAGE reference(reference_host, spec_of(n, 1000.0, DSP_WINDOW_HANN, 0));
    std::mt19937_64 random(3);
    std::normal_distribution<double> noise;
    std::vector<double> samples(2 * n);
    for (double& x : samples)
        x = noise(random);
    size_t k = 0;
    for (int frame = 0; frame < 2; ++frame) {
        do {
            double v[2] = {samples[k], samples[k]};
            ++k;
            stage.input(v, nullptr);
        } while (!stage.frame_full());
        if (frame == 0)
            stage.reload_overlap();
    }
    stage.transform(nullptr);
    for (size_t j = n - m; j < 2 * n - m; ++j) {
        double v[2] = {samples[j], samples[j]};
        reference.input(v, nullptr);
    }
    ASSERT_TRUE(reference.frame_full());
    reference.transform(nullptr);
    for (int j = 0; j < n; ++j)
        EXPECT_NEAR(stage.power(0)[j], reference.power(0)[j], 1e-12 * (1 + reference.power(0)[j]));
}

TEST(FilterStage, SegmentRatesChain)
{
    SEGMENT_TABLE table;
    std::string error;
    ASSERT_TRUE(parse_segment_table("seg 10 1000 1024 10\nseg 1 100 1024 10\n", table, error));
    std::vector<double> rates = segment_input_rates(table, 240000.0);
    ASSERT_EQ(rates.size(), 2u);
    EXPECT_EQ(rates[0], 240000.0);
    EXPECT_EQ(rates[1], 24000.0);
    EXPECT_EQ(rates[1] / table.segments[1].decimation, 2400.0);
}

namespace {

// Ctrl and Tab pressed or released together in the program's window, as the user would.
void hold_ctrl_tab(bool down)
{
    const QEvent::Type type = down ? QEvent::KeyPress : QEvent::KeyRelease;
    QKeyEvent ctrl(type, Qt::Key_Control, down ? Qt::ControlModifier : Qt::NoModifier);
    QKeyEvent tab(type, Qt::Key_Tab, down ? Qt::ControlModifier : Qt::NoModifier);
    QApplication::sendEvent(ui::top_window_widget(), down ? &ctrl : &tab);
    QApplication::sendEvent(ui::top_window_widget(), down ? &tab : &ctrl);
}

class FilterStageKeys : public TopWindowTest {};

}  // namespace

TEST_F(FilterStageKeys, QuadratureSpursAreSuppressedUnlessCtrlTabIsHeld)
{
    // A tone in quadrature between the channels (an instrument spur, uncorrelated with the
    // signal) over common noise (the signal): its cross spectrum is imaginary.
    const double rate = 1024.0, f = 200.0, amplitude = 0.05;
    STAGE_SPEC spec = spec_of(256, rate, DSP_WINDOW_HANN);
    spec.attenuate_spurs = true;
    spec.f_lo = 10.0;
    spec.f_hi = 500.0;
    RECORDING_HOST host;
    host.lifted = &ui::ctrl_tab_held();
    FILTER_STAGE stage(host, spec);
    ASSERT_TRUE(stage.is_ready());
    std::mt19937_64 random(11);
    std::normal_distribution<double> noise(0.0, 0.01);
    std::vector<double> lifted(256);
    auto& record = host.stages[0];
    for (long k = 0; stage.average_count() < 40; ++k) {
        double common = noise(random), phase = 2 * M_PI * f * k / rate;
        double v[2] = {common + amplitude * std::cos(phase), common + amplitude * std::sin(phase)};
        if (stage.input(v, nullptr) && stage.frame_full()) {
            stage.transform(nullptr);
            stage.accumulate();
            stage.result_db(record.pn.data(), record.pn_floor.data());
            hold_ctrl_tab(true);
            stage.result_db(lifted.data(), nullptr);
            hold_ctrl_tab(false);
            stage.reload_overlap();
        }
    }
    const int tone = 128 + 50;   // 200 Hz at 4 Hz bins
    const double noise_db = 10.0 * std::log10(0.01 * 0.01 / rate);
    const double tone_db = 20.0 * std::log10(amplitude / 2) - stage.neqbw_db();
    EXPECT_NEAR(lifted[tone], tone_db, 1.0);
    EXPECT_LT(record.pn[tone], noise_db + 3.0);
    EXPECT_GT(record.pn[tone], noise_db - 3.0);
    // Away from the tone nothing changes.
    EXPECT_DOUBLE_EQ(record.pn[tone + 20], lifted[tone + 20]);
}
