// The view and acquisition commands: the averaging ladder, heavy lines, refresh and unzoom, and
// the stop/repeat key with fake runs.
#include <gtest/gtest.h>

#include "core/reporting.h"
#include "model/view_letters.h"
#include "render/plot/axis_ranges.h"
#include "render/plot/plot_state.h"
#include "settings/settings.h"
#include "shell/shell_test_support.h"
#include "shell/view_commands.h"

namespace {

class ViewCommands : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        INI_defer_start = 0;
        INI_last_driver[0] = '\0';
    }
    void TearDown() override
    {
        for (SOURCE& s : sources)
            s.command = CMD_IDLE;
        INI_defer_start = 0;
        ShellTest::TearDown();
    }
};

TEST_F(ViewCommands, TheAveragingLadder)
{
    struct CASE {
        double from;
        bool increase;
        double min_interval;
        double to;
        const char* status;
    };
    const CASE cases[] = {
        {10000, true, 0.1, 10000, "Phase/frequency trace averaging incremented"},
        {9000, true, 0.1, 10000, "Phase/frequency trace averaging incremented"},
        {0.02, true, 0.1, 0.05, "Phase/frequency trace averaging incremented"},
        {0, true, 0.1, 0.001, "Phase/frequency trace averaging incremented"},
        {0.001, false, 1e-6, 0, "Phase/frequency trace averaging: Per-pixel"},
        {0.0005, false, 1e-6, 0, "Phase/frequency trace averaging: Per-pixel"},
        {0, false, 1e-6, 0, "Phase/frequency trace averaging: Per-pixel"},
        {2, false, 0.1, 1, "Phase/frequency trace averaging decremented"},
        {2.5, false, 0.1, 1, "Phase/frequency trace averaging decremented"},
        {0.5, false, 1, 0, "Phase/frequency trace averaging: Per-pixel"},
        {10000, false, 0.1, 9000, "Phase/frequency trace averaging decremented"},
    };
    for (const CASE& c : cases) {
        INI_avg_secs = c.from;
        min_sample_interval = c.min_interval;
        if (c.increase)
            increase_averaging_window();
        else
            decrease_averaging_window();
        EXPECT_DOUBLE_EQ(INI_avg_secs, c.to) << c.from << (c.increase ? " up" : " down");
        EXPECT_STREQ(status_text, c.status) << c.from;
    }
    for (const double value : {20000.0, 0.0005, -3.0}) {
        INI_avg_secs = value;
        clamp_averaging_window();
        EXPECT_DOUBLE_EQ(INI_avg_secs, value > 10000 ? 10000 : 0);
    }
}

TEST_F(ViewCommands, HeavyLinesOfTheCurrentView)
{
    INI_measurement = 'F';
    INI_trace_thickness = 0x600FF;
    toggle_heavy_lines();
    EXPECT_EQ(INI_trace_thickness, 0x600FFu | static_cast<uint32_t>(measurement_flag('F')));
    EXPECT_STREQ(status_text, "Traces for current measurement will be rendered with heavy lines");
    toggle_heavy_lines();
    EXPECT_EQ(INI_trace_thickness, 0x600FFu);
    EXPECT_STREQ(status_text, "Traces for current measurement will be rendered with thin lines");
}

TEST_F(ViewCommands, RefreshInAPhaseViewClearsItsZoomAndTheStatus)
{
    INI_measurement = 'p';
    plot_state.zoom_view = 'f';
    std::snprintf(status_text, sizeof status_text, "%s", "old");
    refresh_extents(0);
    EXPECT_EQ(plot_state.zoom_view, '0');
    EXPECT_STREQ(status_text, "");
    plot_state.zoom_view = 'a';
    refresh_extents(0);
    EXPECT_EQ(plot_state.zoom_view, 'a') << "another family's zoom stays";
    plot_state.select_view = 'p';
    unzoom();
    EXPECT_EQ(plot_state.zoom_view, '0');
    EXPECT_EQ(plot_state.select_view, '0');
}

TEST_F(ViewCommands, ZoomStepsNeedALinearViewAndARegion)
{
    INI_measurement = 'a';
    zoom_view_step(50, 0);
    EXPECT_STREQ(alert_text, "Phase/frequency/spectrum views only");
    INI_measurement = 'p';
    plot_state.zoom_view = plot_state.select_view = '0';
    scroll_zoomed_view(1, 0);
    EXPECT_STREQ(alert_text, "No selected or magnified region");
    plot_state.zoom_view = 'p';
    INI_zoom_unlock_Y = false;
    last_warning_ms = 0;
    zoom_view_step(0, 50);
    EXPECT_STREQ(last_warning_text, "Y-axis is automatically scaled - use 'y' to unlock");
    plot_state.zoom_view = '0';
}

TEST_F(ViewCommands, StopAsksOnceForEveryRunWhileDeferredAcquisitionIsArmed)
{
    add_plot(0).command = CMD_ACQUIRE;
    add_plot(1).command = CMD_ACQUIRE;
    INI_defer_start = 1;
    ShownMessage seen;
    answer_next(id_yes, &seen);
    stop_or_repeat_acquisition();
    EXPECT_EQ(seen.text, "Terminate all active acquisitions (2 total)?");
    EXPECT_EQ(sources[0].command, CMD_IDLE);
    EXPECT_EQ(sources[1].command, CMD_IDLE);
}

TEST_F(ViewCommands, StopChoosesTheSelectedRunElseTheLatestAndNoKeepsItGoing)
{
    SOURCE& early = add_plot(0);
    SOURCE& late = add_plot(1);
    SOURCE& idle = add_plot(2);
    early.command = late.command = CMD_ACQUIRE;
    early.mjd = 60000;
    late.mjd = 60001;
    late.P[0] = std::make_unique<PHASE_RECORD>(1.0, 100);
    late.P[0]->add_sample(1, FullMode::refuse, false);
    INI_selected_source = display_position_of_source(&idle);
    ShownMessage seen;
    answer_next(id_no, &seen);
    stop_or_repeat_acquisition();
    EXPECT_EQ(seen.text, "Terminate 100-point acquisition (currently 1 points)?");
    EXPECT_EQ(late.command, CMD_ACQUIRE);
    INI_selected_source = display_position_of_source(&early);
    answer_next(id_yes, &seen);
    stop_or_repeat_acquisition();
    EXPECT_EQ(seen.text, "Terminate acquisition?");
    EXPECT_EQ(early.command, CMD_IDLE);
    EXPECT_EQ(late.command, CMD_ACQUIRE);
}

TEST_F(ViewCommands, RepeatWithoutAPreviousDriver)
{
    stop_or_repeat_acquisition();
    EXPECT_STREQ(alert_text, "No previous acquisition");
    trigger_deferred_acquisitions();
    EXPECT_STREQ(alert_text, "Triggered acquisition has not been armed (Acquire->Enable deferred acquisition)");
}

}  // namespace
