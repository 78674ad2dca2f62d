// The trace properties dialog driven by control ID: record lengths, decimation and rescaling
// keep the records consistent, a failed allocation keeps the plot, a plot closed while the
// dialog is open is left alone, and the dependent controls follow their check boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "core/dialog_store.h"
#include "core/reporting.h"
#include "settings/settings.h"
#include "shell/menu_commands.h"
#include "shell/plot_management.h"
#include "shell/shell_test_support.h"
#include "shell/trace_properties.h"

namespace {

class TraceProperties : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        INI_measurement = 'p';
    }
    void TearDown() override
    {
        make_decimated_record = saved_maker;
        ShellTest::TearDown();
    }
    // A plot of `points` values 0, 1, 2, ... (times ten) with room for `capacity`.
    static SOURCE& plot_of(int points, int capacity, double t0 = 1)
    {
        SOURCE& plot = add_plot(0);
        plot.tau0 = t0;
        plot.n_records = 1;
        plot.record_length = capacity;
        plot.attributes.adddbl("Sample Interval", t0, 0, 0);
        plot.attributes.addnum("Bin Density", nullptr, "29", 0, 0);
        plot.attributes.addnum("Bin Threshold", nullptr, "4", 0, 0);
        plot.attributes.addnum("Trace History", nullptr, "1", 0, 0);
        plot.apply_attributes(false);
        EXPECT_TRUE(plot.create_phase_records());
        for (int i = 0; i < points; i++)
            plot.P[0]->add_sample(10.0 * i, FullMode::refuse, false);
        return plot;
    }
    static std::vector<double> stored(SOURCE& plot)
    {
        plot.stop_thread();
        const PHASE_RECORD& r = *plot.P[0];
        return std::vector<double>(r.x.begin(), r.x.begin() + r.count);
    }
    // Answers the dialog: sets the control's text and presses OK.
    static void answer_dialog(int control, const char* text, std::function<void()> meanwhile = {})
    {
        ui_test_expect_modal([=](ModalUnderTest& m) {
            EXPECT_EQ(m.title(), "Edit trace properties");
            EXPECT_TRUE(dialog_set_text(m.dialog(), control, text));
            if (meanwhile)
                meanwhile();
            EXPECT_TRUE(m.press(id_ok));
        });
    }
    PHASE_RECORD_MAKER saved_maker = make_decimated_record;
};

double sample_interval(SOURCE& plot)
{
    return plot.attributes.find("Sample Interval")->dbl_value();
}

TEST_F(TraceProperties, DecimationKeepsEveryKthStoredPoint)
{
    SOURCE& plot = plot_of(12, 12);
    answer_dialog(1011, "3");
    answer_next(id_yes);
    menu_command(100);
    EXPECT_EQ(stored(plot), (std::vector<double>{0, 30, 60, 90}));
    EXPECT_DOUBLE_EQ(sample_interval(plot), 3);
    EXPECT_DOUBLE_EQ(plot.tau0, 3);
    EXPECT_EQ(plot.record_length, 4);
    EXPECT_STREQ(status_text, "Phase data downsampled by 3:1");
    menu_command(110);
    EXPECT_STREQ(alert_text, "Nothing to undo");
}

// A short file leaves capacity above count: the stored points alone are kept, no zeros.
TEST_F(TraceProperties, DecimationCountsStoredPointsNotCapacity)
{
    SOURCE& plot = plot_of(10, 100);
    answer_dialog(1011, "2");
    answer_next(id_yes);
    menu_command(100);
    EXPECT_EQ(stored(plot), (std::vector<double>{0, 20, 40, 60, 80}));
}

TEST_F(TraceProperties, DecimationRefusals)
{
    struct CASE {
        int points;
        const char* new_t0;
        const char* failure;
    };
    const CASE cases[] = {
        {12, "2.5", "Cannot resample phase record: new t0 must be integer multiple of old t0"},
        {11, "4", "Resampling operation would leave too few data points -- choose a smaller sample interval"},
        {100, "1e-9", "Cannot resample phase record: new t0 must be integer multiple of old t0"},
    };
    for (const CASE& c : cases) {
        SOURCE& plot = plot_of(c.points, c.points);
        const std::vector<double> before = stored(plot);
        answer_dialog(1011, c.new_t0);
        status_text[0] = '\0';
        menu_command(100);
        EXPECT_STREQ(status_text, c.failure) << c.new_t0;
        EXPECT_EQ(stored(plot), before) << c.new_t0;
        EXPECT_DOUBLE_EQ(plot.tau0, 1);
        empty_slots();
    }
}

TEST_F(TraceProperties, AFailedAllocationKeepsThePlotAndItsData)
{
    SOURCE& plot = plot_of(12, 12);
    make_decimated_record = [](double t0, int) { return std::make_unique<PHASE_RECORD>(t0, -1); };
    answer_dialog(1011, "3");
    answer_next(id_yes);
    menu_command(100);
    EXPECT_STREQ(status_text, "Insufficient memory for phase-resampling operation");
    EXPECT_TRUE(plot.in_use);
    ASSERT_NE(plot.P[0], nullptr);
    EXPECT_EQ(stored(plot).size(), 12u);
    EXPECT_DOUBLE_EQ(plot.tau0, 1);
}

TEST_F(TraceProperties, TruncationAndItsRefusals)
{
    SOURCE& plot = plot_of(7, 7);
    answer_dialog(1053, "4");
    answer_next(id_yes);
    menu_command(100);
    EXPECT_EQ(stored(plot), (std::vector<double>{0, 10, 20, 30}));
    EXPECT_STREQ(status_text, "Phase record truncated from 7 points to 4 points");
    menu_command(110);
    EXPECT_STREQ(alert_text, "Nothing to undo");
    ui_test_expect_modal([](ModalUnderTest& m) {
        dialog_set_text(m.dialog(), 1053, "2");
        ui_test_expect_modal([](ModalUnderTest& box) { EXPECT_TRUE(box.press(id_ok)); });   // the range error
        EXPECT_TRUE(m.press(id_ok));
        m.cancel();
    });
    menu_command(100);
    EXPECT_EQ(stored(plot).size(), 4u) << "below the range's least 3";
}

TEST_F(TraceProperties, RescaleCanBeUndoneBitForBit)
{
    SOURCE& plot = plot_of(6, 6);
    const std::vector<double> before = stored(plot);
    answer_dialog(1010, "2.5");
    menu_command(100);
    EXPECT_STREQ(status_text, "Phase data rescaled by 2.5:1");
    EXPECT_EQ(stored(plot), (std::vector<double>{0, 25, 50, 75, 100, 125}));
    EXPECT_STREQ(plot.attributes.find("$last_phase_rescale")->str(), "2.5");
    menu_command(110);
    EXPECT_EQ(stored(plot), before);
}

TEST_F(TraceProperties, APlotClosedWhileTheDialogIsOpenIsLeftAlone)
{
    plot_of(12, 12);
    answer_dialog(1011, "3", [] { close_source(&sources[0], nullptr); });
    status_text[0] = '\0';
    menu_command(100);
    EXPECT_FALSE(sources[0].in_use);
    EXPECT_STREQ(status_text, "");
}

TEST_F(TraceProperties, DependentControlsAndABusyPlot)
{
    SOURCE& plot = plot_of(12, 12);
    plot.FPN.flags = 0x08;   // PM data
    plot.attributes.addstr("Source A", nullptr, "DUT", 0, 0);
    KVBASE store;
    store.assign(plot.attributes);
    build_trace_property_store(plot, store, 12, true);
    ui_test_expect_modal([](ModalUnderTest& m) {
        UiDialog* d = m.dialog();
        EXPECT_FALSE(dialog_is_enabled(d, 1010)) << "busy: no record surgery";
        EXPECT_FALSE(dialog_is_enabled(d, 1053));
        EXPECT_TRUE(dialog_is_enabled(d, 1051)) << "source labels stay";
        EXPECT_TRUE(dialog_is_enabled(d, 1153));
        EXPECT_EQ(dialog_check(d, 1151), 1);
        EXPECT_FALSE(dialog_is_enabled(d, 1114)) << "the input frequency is the DUT's";
        dialog_set_check(d, 1151, 0);
        dialog_set_check(d, 1153, 0);
        update_trace_property_controls(d);
        EXPECT_TRUE(dialog_is_enabled(d, 1114));
        EXPECT_TRUE(dialog_is_enabled(d, 1150));
        EXPECT_TRUE(dialog_is_enabled(d, 1028));
        EXPECT_TRUE(dialog_is_enabled(d, 1031));
        m.cancel();
    });
    EXPECT_FALSE(run_trace_properties_dialog(store));
}

}  // namespace
