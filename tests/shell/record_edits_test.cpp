// The record edits against closed forms: detrends leave the part orthogonal to the fitted
// terms, the notch removes its tone and keeps the rest to the record's ends, deletions keep the
// records consistent, and undo restores the record bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "core/reporting.h"
#include "render/plot/plot_state.h"
#include "settings/settings.h"
#include "shell/menu_commands.h"
#include "shell/plot_management.h"
#include "shell/record_edits.h"
#include "shell/shell_test_support.h"

namespace {

constexpr double PI = std::numbers::pi;

std::vector<double> stored(SOURCE& plot)
{
    plot.stop_thread();
    const PHASE_RECORD& r = *plot.P[0];
    return std::vector<double>(r.x.begin(), r.x.begin() + r.count);
}

// r made orthogonal, over the indexes first .. first + n - 1, to the powers 0 .. degree of the index.
std::vector<double> orthogonal_part(std::vector<double> r, int first, int degree)
{
    std::vector<std::vector<double>> basis;
    for (int p = 0; p <= degree; p++) {
        std::vector<double> b(r.size());
        for (size_t i = 0; i < r.size(); i++)
            b[i] = std::pow(static_cast<double>(first + i), p);
        for (const auto& q : basis) {
            double dot = 0, norm = 0;
            for (size_t i = 0; i < b.size(); i++) {
                dot += b[i] * q[i];
                norm += q[i] * q[i];
            }
            for (size_t i = 0; i < b.size(); i++)
                b[i] -= dot / norm * q[i];
        }
        basis.push_back(b);
    }
    for (const auto& q : basis) {
        double dot = 0, norm = 0;
        for (size_t i = 0; i < r.size(); i++) {
            dot += r[i] * q[i];
            norm += q[i] * q[i];
        }
        for (size_t i = 0; i < r.size(); i++)
            r[i] -= dot / norm * q[i];
    }
    return r;
}

void expect_close(const std::vector<double>& got, const std::vector<double>& want, double scale)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); i++)
        EXPECT_NEAR(got[i], want[i], 1e-12 * scale) << i;
}

class RecordEdits : public ShellTest {
protected:
    // A plot whose record holds the values, sampled every t0 seconds, with room for capacity points.
    static SOURCE& phase_plot(int slot, const std::vector<double>& x, double t0 = 1, int capacity = 0)
    {
        SOURCE& plot = add_plot(slot);
        plot.tau0 = t0;
        plot.n_records = 1;
        plot.record_length = capacity > 0 ? capacity : static_cast<int>(x.size());
        plot.attributes.adddbl("Sample Interval", t0, 0, 0);
        EXPECT_TRUE(plot.create_phase_records());
        for (const double v : x)
            plot.P[0]->add_sample(v, FullMode::refuse, false);
        return plot;
    }

    void SetUp() override
    {
        ShellTest::SetUp();
        INI_measurement = 'p';
        plot_state.select_view = '0';
    }
    static void select_points(int first, int last)
    {
        plot_state.select_view = 'p';
        plot_state.selection.x0 = first + 1;
        plot_state.selection.x1 = last + 1;
    }
};

TEST_F(RecordEdits, PhaseTrendLeavesTheOrthogonalPart)
{
    const int n = 101;
    std::vector<double> wiggle(n);
    for (int i = 0; i < n; i++)
        wiggle[i] = std::sin(0.37 * i) + 0.01 * i * i;
    const std::vector<double> r = orthogonal_part(wiggle, 0, 1);
    std::vector<double> x(n);
    for (int i = 0; i < n; i++)
        x[i] = 5e-6 + 3e-7 * i + r[i];
    SOURCE& plot = phase_plot(0, x);
    menu_command(102);
    EXPECT_STREQ(status_text, "Linear phase trend removed");
    expect_close(stored(plot), r, 100);
    EXPECT_EQ(plot.unsaved, 1);
    menu_command(110);
    EXPECT_EQ(stored(plot), x) << "undo restores the record bit for bit";
}

// The frequency detrends fit y over indexes 1 .. n-1 and integrate the rest from the record's
// first value.
TEST_F(RecordEdits, FrequencyTrendsLeaveTheRunningSumOfTheOrthogonalPart)
{
    for (const int degree : {1, 2}) {
        const int n = 80;
        const double t0 = 0.5;
        const double x0 = 2e-9;
        std::vector<double> wiggle(n - 1);
        for (int i = 0; i < n - 1; i++)
            wiggle[i] = std::cos(0.9 * i) * 1e-9 + 1e-12 * std::pow(i, 3);
        const std::vector<double> r = orthogonal_part(wiggle, 1, degree);
        std::vector<double> x(n), want(n);
        x[0] = want[0] = x0;
        for (int i = 1; i < n; i++) {
            const double drift = 1e-9 + 2e-11 * i + (degree == 2 ? 3e-13 * i * i : 0);
            x[i] = x[i - 1] + (drift + r[i - 1]) * t0;
            want[i] = want[i - 1] + r[i - 1] * t0;
        }
        SOURCE& plot = phase_plot(0, x, t0);
        menu_command(degree == 1 ? 103 : 104);
        EXPECT_STREQ(status_text, degree == 1 ? "Linear frequency trend removed" : "Quadratic frequency trend removed");
        expect_close(stored(plot), want, 1e-7);
        empty_slots();
    }
}

TEST_F(RecordEdits, DetrendsNeedTheirLeastPoints)
{
    struct CASE {
        int id;
        int points;
        const char* refusal;   // null: taken
    };
    const CASE cases[] = {
        {102, 2, "At least 3 points required"}, {102, 3, nullptr}, {103, 2, "At least 3 points required"},
        {103, 3, nullptr}, {104, 4, "At least 5 points required"}, {104, 5, nullptr},
    };
    for (const CASE& c : cases) {
        std::vector<double> x(c.points);
        for (int i = 0; i < c.points; i++)
            x[i] = i * i;
        phase_plot(0, x);
        alert_text[0] = status_text[0] = '\0';
        menu_command(c.id);
        if (c.refusal) {
            EXPECT_STREQ(alert_text, c.refusal) << c.id << " " << c.points;
        } else {
            EXPECT_STREQ(alert_text, "") << c.id << " " << c.points;
            EXPECT_NE(status_text[0], '\0');
        }
        empty_slots();
    }
}

// 20,000 points at 1 kHz: a line plus unit tones at 60 Hz and 7 Hz. The notch takes the 60 Hz
// tone at least 40 dB down and leaves every sample within 0.02 of the line plus the 7 Hz tone,
// the ends included (weights of k/n rather than k/(n-1) miss there by about 0.05).
TEST_F(RecordEdits, NotchRemovesItsToneAndKeepsTheRestToTheEnds)
{
    const int n = 20000;
    const double rate = 1000;
    std::vector<double> x(n), rest(n);
    for (int k = 0; k < n; k++) {
        const double t = k / rate;
        rest[k] = 1000 + 10.0 * k / (n - 1) + std::sin(2 * PI * 7 * t);
        x[k] = rest[k] + std::sin(2 * PI * 60 * t);
    }
    DSP_BIQUAD design;
    ASSERT_TRUE(DSP_biquad_notch_design(&design, rate, 60, DSP_Q_to_BW_octaves(50)));
    std::vector<double> out;
    notch_filter_values(x.data(), n, design, out);
    double worst = 0, s = 0, c = 0;
    for (int k = 0; k < n; k++) {
        const double e = out[k] - rest[k];
        worst = std::max(worst, std::fabs(e));
        s += e * std::sin(2 * PI * 60 * k / rate);
        c += e * std::cos(2 * PI * 60 * k / rate);
    }
    EXPECT_LT(worst, 0.02);
    EXPECT_LT(std::fabs(out[0] - rest[0]), 0.02);
    EXPECT_LT(std::fabs(out[n - 1] - rest[n - 1]), 0.02);
    EXPECT_LT(2.0 / n * std::hypot(s, c), 0.01) << "60 Hz at least 40 dB down";
}

void answer_notch_dialog(double centre, double q, std::function<void()> meanwhile = {})
{
    ui_test_expect_modal([=](ModalUnderTest& m) {
        char text[64];
        std::snprintf(text, sizeof text, "%g", centre);
        dialog_set_text(m.dialog(), 1180, text);
        std::snprintf(text, sizeof text, "%g", q);
        dialog_set_text(m.dialog(), 1181, text);
        EXPECT_TRUE(m.press(1670));   // the default search range of this plot
        if (meanwhile)
            meanwhile();
        EXPECT_TRUE(m.press(id_ok));
    });
}

TEST_F(RecordEdits, NotchCommandFiltersEveryRecordAndUndoRestoresIt)
{
    const int n = 2000;
    std::vector<double> x(n);
    for (int k = 0; k < n; k++)
        x[k] = std::sin(2 * PI * 60 * k / 1000.0) + 0.001 * k;
    SOURCE& plot = phase_plot(0, x, 0.001);
    answer_notch_dialog(60, 50);
    menu_command(107);
    EXPECT_STREQ(status_text, "Notch filter applied (Center frequency=60.000 Hz, Q=50.0)");
    EXPECT_EQ(INI_notch_CF, 60);
    const std::vector<double> filtered = stored(plot);
    EXPECT_LT(std::fabs(filtered[n / 2] - 0.001 * (n / 2)), 0.05);
    menu_command(110);
    EXPECT_STREQ(status_text, "Undone");
    EXPECT_EQ(stored(plot), x) << "bit for bit";
}

TEST_F(RecordEdits, NotchRefusesTooShortRecords)
{
    for (const int points : {0, 2}) {
        std::vector<double> x(points, 1.0);
        phase_plot(0, x, 0.01, 10);
        answer_notch_dialog(10, 50);
        alert_text[0] = '\0';
        menu_command(107);
        EXPECT_STREQ(alert_text, "At least 3 points required") << points;
        empty_slots();
    }
}

// A script run while the dialog is open closes the plot: the command leaves the slot alone.
TEST_F(RecordEdits, NotchLeavesAPlotClosedWhileItsDialogWasOpen)
{
    std::vector<double> x(500);
    for (int k = 0; k < 500; k++)
        x[k] = std::sin(0.3 * k);
    phase_plot(0, x, 0.01);
    answer_notch_dialog(10, 50, [] { close_source(&sources[0], nullptr); });
    status_text[0] = '\0';
    menu_command(107);
    EXPECT_STREQ(status_text, "");
    EXPECT_FALSE(sources[0].in_use);
}

TEST_F(RecordEdits, DeleteKeepsTheRecordConsistentWithAndWithoutContinuity)
{
    for (const bool continuity : {true, false}) {
        std::vector<double> x(10);
        for (int i = 0; i < 10; i++)
            x[i] = i * i;
        SOURCE& plot = phase_plot(0, x);
        select_points(3, 5);
        answer_next(id_yes);
        answer_next(continuity ? id_yes : id_no);
        menu_command(111);
        EXPECT_STREQ(status_text, "Points 3-5 deleted");
        const std::vector<double> want = continuity ? std::vector<double>{0, 1, 4, 9, 9 + 49 - 36, 9 + 64 - 36,
                                                                          9 + 81 - 36}
                                                    : std::vector<double>{0, 1, 4, 36 + 0, 49, 64, 81};
        std::vector<double> w = want;
        if (!continuity)
            w[3] = 36;
        EXPECT_EQ(stored(plot), w);
        EXPECT_EQ(plot.P[0]->capacity, 7);
        EXPECT_EQ(plot_state.select_view, '0');
        menu_command(110);
        EXPECT_STREQ(alert_text, "Nothing to undo");
        empty_slots();
    }
}

TEST_F(RecordEdits, DeleteAtTheStartAsksNoContinuityAndRefusesTooFewPoints)
{
    std::vector<double> x = {5, 6, 7, 8, 9, 10};
    SOURCE& plot = phase_plot(0, x);
    select_points(0, 2);
    answer_next(id_no);
    menu_command(111);
    EXPECT_STREQ(status_text, "Aborted");
    select_points(0, 1);
    answer_next(id_yes);
    menu_command(111);
    EXPECT_EQ(stored(plot), (std::vector<double>{7, 8, 9, 10}));
    struct CASE {
        int first, last;
        const char* refusal;
    };
    const CASE cases[] = {
        {0, 0, "Invalid phase/frequency selection region"},
        {2, 2, "Invalid phase/frequency selection region"},
        {1, 2, "Operation would leave fewer than 3 points"},
        {0, 3, "Can't delete all points in record -- select a valid region first"},
    };
    for (const CASE& c : cases) {
        select_points(c.first, c.last);
        alert_text[0] = '\0';
        menu_command(111);
        EXPECT_STREQ(alert_text, c.refusal) << c.first << ".." << c.last;
    }
    EXPECT_EQ(stored(plot), (std::vector<double>{7, 8, 9, 10}));
}

TEST_F(RecordEdits, FlattenDrawsAStraightLineAndUndoRestores)
{
    std::vector<double> x = {0, 3, 1, 4, 1, 5, 9, 2};
    SOURCE& plot = phase_plot(0, x);
    select_points(2, 6);
    menu_command(101);
    EXPECT_STREQ(status_text, "Flattened");
    EXPECT_EQ(stored(plot), (std::vector<double>{0, 3, 1, 3, 5, 7, 9, 2}));
    menu_command(110);
    EXPECT_EQ(stored(plot), x);
    menu_command(110);
    EXPECT_STREQ(status_text, "Undone") << "a second undo swaps back again";
}

TEST_F(RecordEdits, EditsRefuseInvisibleAndMissingRecords)
{
    SOURCE& plot = add_plot(0);
    menu_command(102);
    EXPECT_STREQ(alert_text, "No phase/frequency record");
    empty_slots();
    SOURCE& shown = phase_plot(0, {1, 2, 3, 4});
    shown.visible = 0;
    menu_command(102);
    EXPECT_STREQ(alert_text, "Selected trace is invisible -- use 'v' to toggle visibility or select a different trace");
    (void)plot;
}

}  // namespace
