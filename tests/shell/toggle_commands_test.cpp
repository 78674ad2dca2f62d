// Every toggle, chosen from the menu: the setting it flips from a given state and view, the
// text it reports at its level, and the mark it leaves; guards that refuse change nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/reporting.h"
#include "platform/ui/menu_model.h"
#include "platform/ui/top_window.h"
#include "settings/program_lists.h"
#include "settings/settings.h"
#include "shell/menu_bar.h"
#include "shell/menu_commands.h"
#include "shell/shell_flags.h"
#include "shell/shell_test_support.h"

namespace {

enum class Level { status, user_error, warning, none };

struct TOGGLE_CASE {
    int id;
    int view;
    std::function<void()> before;
    std::function<bool()> after;   // the settings as the command leaves them
    const char* text;
    Level level;
    int mark_id;                   // 0: no mark to check
    bool marked;
};

class ToggleCommands : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        INI_debug_mode = true;   // every entry exists
        build_menu_bar();
    }
    void TearDown() override
    {
        INI_debug_mode = false;
        ShellTest::TearDown();
    }
};

void run_case(const TOGGLE_CASE& c)
{
    INI_measurement = c.view;
    c.before();
    refresh_menu_state();
    alert_text[0] = status_text[0] = last_warning_text[0] = '\0';
    last_warning_ms = 0;
    redraw_request = 0;
    menu_command(c.id);
    EXPECT_TRUE(c.after()) << c.id << " " << c.text;
    switch (c.level) {
    case Level::status:
        EXPECT_STREQ(status_text, c.text) << c.id;
        EXPECT_STREQ(alert_text, "") << c.id;
        break;
    case Level::user_error:
        EXPECT_STREQ(alert_text, c.text) << c.id;
        break;
    case Level::warning:
        EXPECT_STREQ(last_warning_text, c.text) << c.id;
        break;
    case Level::none:
        EXPECT_STREQ(status_text, "") << c.id;
        EXPECT_STREQ(alert_text, "") << c.id;
        break;
    }
    if (c.mark_id != 0) {
        const ui::MenuEntry* entry = ui::find_menu_entry(*menu_bar, c.mark_id);
        ASSERT_NE(entry, nullptr) << c.mark_id;
        EXPECT_EQ(entry->checked, c.marked) << c.id << " " << c.text;
    }
}

TEST_F(ToggleCommands, EveryToggleFlipsReportsAndMarks)
{
    const TOGGLE_CASE cases[] = {
        {654, 'a', [] { INI_defer_start = 0; INI_defer_secs = 0; }, [] { return INI_defer_start == 1; },
         "New acquisitions will begin logging data when Enter key is pressed (Acquire->Trigger)", Level::status, 654, true},
        {654, 'a', [] { INI_defer_start = 0; INI_defer_secs = 2.5; }, [] { return INI_defer_start == 1; },
         "New acquisitions will begin logging data when Enter key is pressed or 2.5-second acquisition delay expires",
         Level::status, 654, true},
        {654, 'a', [] { INI_defer_start = 1; }, [] { return INI_defer_start == 0; },
         "New acquisitions will run immediately after 'Start Measurement' button is pressed", Level::status, 654, false},
        {201, 'a', [] { INI_high_contrast = 0; }, [] { return INI_high_contrast == 1; }, "High-contrast mode enabled",
         Level::status, 201, true},
        {37, 'a', [] { INI_MTIE_10K = true; }, [] { return !INI_MTIE_10K; },
         "MTIE support for tau multiples >10K enabled.  Please refresh (F5) or reload ('l') the desired plots to "
         "update their MTIE traces",
         Level::warning, 37, false},
        {37, 'a', [] { INI_MTIE_10K = false; }, [] { return INI_MTIE_10K; },
         "MTIE traces will be limited to 10K tau for maximum performance during data acquisition and file access",
         Level::status, 37, true},
        {251, 'a', [] { INI_tau_label_exp = 0; }, [] { return INI_tau_label_exp == 1; },
         "Tau values in seconds will be displayed in scientific notation", Level::status, 251, true},
        {257, 'a', [] { INI_freq_Y_Hz = 1; }, [] { return INI_freq_Y_Hz == 0; },
         "Frequency-difference measurements will be displayed as fractions of the DUT input frequency", Level::status,
         257, false},
        {202, 'm', [] { INI_interp = 0; }, [] { return INI_interp == 1; }, "Spline interpolation enabled",
         Level::status, 202, true},
        {202, 'p', [] { INI_interp = 0; }, [] { return INI_interp == 0; }, "Deviation traces only", Level::user_error,
         202, false},
        {203, 'P', [] { INI_show_segs = 0; }, [] { return INI_show_segs == 1; },
         "FFT segment boundaries for selected trace will be color-keyed", Level::status, 203, true},
        {203, 'a', [] { INI_show_segs = 0; }, [] { return INI_show_segs == 0; }, "Phase noise/AM noise traces only",
         Level::user_error, 203, false},
        {207, 'A', [] { INI_show_slopes = false; }, [] { return INI_show_slopes; },
         "FFT segment filter diagnostics enabled.  Press SHIFT to hide filter skirts", Level::status, 207, true},
        {207, 'f', [] { INI_show_slopes = false; }, [] { return !INI_show_slopes; }, "Phase noise/AM noise traces only",
         Level::user_error, 207, false},
        {229, 'f', [] { INI_zero_freq_traces = false; }, [] { return INI_zero_freq_traces; },
         "Frequency difference traces begin at zero", Level::status, 229, true},
        {229, 'w', [] { INI_zero_phase_traces = true; }, [] { return !INI_zero_phase_traces; },
         "Phase difference traces begin at original initial values", Level::status, 229, false},
        {229, 'h', [] { INI_zero_phase_traces = true; INI_zero_freq_traces = false; },
         [] { return INI_zero_phase_traces && !INI_zero_freq_traces; },
         "Select phase- or frequency-difference measurement view first", Level::user_error, 229, false},
        {230, 'a', [] { INI_zoom_unlock_Y = false; }, [] { return INI_zoom_unlock_Y; },
         "Phase/frequency Y-axis unlocked in zoomed views", Level::status, 230, true},
        {233, 'a', [] { INI_linear_resid = 1; }, [] { return INI_linear_resid == 0; },
         "Linear-residual mode for phase/frequency plots disabled", Level::status, 233, false},
        {232, 'a', [] { INI_linear_trend = 0; }, [] { return INI_linear_trend == 1; },
         "Linear-trend display for phase/frequency plots enabled", Level::status, 232, true},
        {216, 'a', [] { INI_tick_marks = 0; }, [] { return INI_tick_marks == 1; }, "Tick marks on", Level::status, 216,
         true},
        {208, 'a', [] { INI_show_imag = true; }, [] { return !INI_show_imag; },
         "Real part of cross spectrum selected for rendering", Level::status, 208, false},
        {254, 'a', [] { INI_show_aux_chans = true; }, [] { return !INI_show_aux_chans; },
         "Auxiliary channel traces will not be displayed", Level::status, 254, false},
        {255, 'a', [] { INI_show_FPS = false; }, [] { return INI_show_FPS; }, "FPS count will be displayed",
         Level::status, 255, true},
        {209, 'a', [] { INI_show_floor = true; }, [] { return !INI_show_floor; },
         "Estimated instrument noise floor not shown", Level::status, 209, false},
        {210, 'P', [] { INI_smooth_PAM_noise = true; INI_suppress_spurs = false; },
         [] { return !INI_suppress_spurs && !INI_smooth_PAM_noise; }, "Spurs not attenuated (Smoothing disabled)",
         Level::status, 211, false},
        {210, 'P', [] { INI_smooth_PAM_noise = false; INI_suppress_spurs = false; },
         [] { return INI_suppress_spurs && !INI_smooth_PAM_noise; }, "Spurs attenuated", Level::status, 210, true},
        {210, 'P', [] { INI_smooth_PAM_noise = true; INI_suppress_spurs = true; },
         [] { return !INI_suppress_spurs && !INI_smooth_PAM_noise; }, "Spurs not attenuated (Smoothing disabled)",
         Level::status, 210, false},
        {211, 'P', [] { INI_smooth_PAM_noise = false; INI_suppress_spurs = false; },
         [] { return INI_smooth_PAM_noise; }, "Noise traces smoothed (Spurs attenuated)", Level::status, 211, true},
        {211, 'P', [] { INI_smooth_PAM_noise = false; INI_suppress_spurs = true; },
         [] { return INI_smooth_PAM_noise; }, "Noise traces smoothed", Level::status, 211, true},
        {211, 'P', [] { INI_smooth_PAM_noise = true; }, [] { return !INI_smooth_PAM_noise; },
         "Noise traces not smoothed", Level::status, 211, false},
        {212, 'a', [] { INI_mark_spurs = false; }, [] { return INI_mark_spurs; },
         "Spur table entries will be marked on noise graphs", Level::status, 212, true},
        {219, 'a', [] { noise_markers[3] = 100; }, [] { return noise_markers[3] == 0; }, "Noise marker list cleared",
         Level::status, 0, false},
        {214, 'a', [] { INI_show_AM_overlay = false; }, [] { return INI_show_AM_overlay; },
         "AM noise visible in phase noise traces", Level::status, 214, true},
        {215, 'a', [] { INI_N_cornered_hat = false; }, [] { return INI_N_cornered_hat; },
         "Individual channel variances in xDEV traces will be displayed when possible (N-cornered hat)",
         Level::status, 215, true},
        {249, 'a', [] { INI_show_comp_sources = true; }, [] { return !INI_show_comp_sources; },
         "Traces contributing to cross statistics and N-cornered hat solutions will not be displayed", Level::status,
         249, false},
        {250, 'a', [] { INI_show_cross_xDEV = true; }, [] { return !INI_show_cross_xDEV; },
         "Cross statistics will not be used to compute ADEV results", Level::status, 250, false},
        {250, 'a', [] { INI_show_cross_xDEV = false; }, [] { return INI_show_cross_xDEV; },
         "Cross statistics will be used to compute ADEV traces when available", Level::status, 250, true},
        {30, 'a', [] { INI_QY_headers = false; }, [] { return INI_QY_headers; },
         "Exported ASCII files will include Tallyview-compatible header information", Level::status, 30, true},
        {218, 'a', [] { INI_table = 1; }, [] { return INI_table == 0; }, "Tables off", Level::status, 218, false},
        {256, 'a', [] { INI_show_int_traces = false; }, [] { return INI_show_int_traces; },
         "Integrated phase noise traces will be displayed when SSB measurements are selected in the Legend menu",
         Level::status, 256, true},
        {240, 'a', [] {}, [] { return true; }, "No trace selected", Level::user_error, 0, false},
        {204, 'a', [] { INI_clip_xDEV = true; }, [] { return !INI_clip_xDEV; },
         "Deviation traces will not be constrained by noise bandwidth", Level::status, 204, false},
        {205, 'a', [] { INI_trunc_xDEV = true; }, [] { return !INI_trunc_xDEV; },
         "Deviation traces will not be constrained by statistical confidence", Level::status, 205, false},
        {206, 'a', [] { INI_xDEV_bars = 0; }, [] { return INI_xDEV_bars == 1; },
         "Error bars shown at +/- sigma/sqrt(N/M)", Level::status, 206, true},
        {910, 'a', [] {}, [] { return INI_selected_mask[0] == '\0'; }, "No masks selected", Level::status, 0, false},
        {910, 'a', [] { std::snprintf(INI_selected_mask_3, 8, "m"); }, [] { return INI_selected_mask_3[0] == '\0'; },
         "Mask selection cleared", Level::status, 0, false},
        {213, 'P', [] { INI_show_raw_opts = 0; }, [] { return INI_show_raw_opts == 1; },
         "Raw channel data for noise traces visible", Level::status, 213, true},
        {213, 'P', [] { INI_show_raw_opts = 2; }, [] { return INI_show_raw_opts == 0; },
         "Raw channel data for noise traces hidden", Level::status, 213, false},
        {35, 'a', [] { INI_resize_dialogs = false; }, [] { return INI_resize_dialogs; }, "", Level::none, 35, true},
        {36, 'a', [] { INI_confirm_defaults = false; }, [] { return INI_confirm_defaults; }, "", Level::none, 36, true},
        {38, 'a', [] { INI_warn_unsaved = true; }, [] { return !INI_warn_unsaved; }, "", Level::none, 38, false},
        {39, 'a', [] { INI_warn_retrigger = true; }, [] { return !INI_warn_retrigger; }, "", Level::none, 39, false},
        {40, 'a', [] { INI_delete_attrs = 0; }, [] { return INI_delete_attrs == 1; }, "", Level::none, 40, true},
        {242, 'a', [] { INI_cursor_meas = 'h'; }, [] { return INI_cursor_meas == 'm'; }, "", Level::none, 242, true},
        {244, 'a', [] { INI_cursor_meas = 'h'; }, [] { return INI_cursor_meas == '0'; }, "", Level::none, 243, false},
        {247, 'a', [] { INI_linear_X_labels = 's'; }, [] { return INI_linear_X_labels == 'm'; }, "", Level::none,
         247, true},
        {248, 'a', [] { INI_linear_X_labels = 's'; }, [] { return INI_linear_X_labels == 'H'; }, "", Level::none,
         245, false},
        {505, 'a', [] {}, [] { return INI_measurement == 'w'; }, "", Level::none, 505, true},
    };
    for (const TOGGLE_CASE& c : cases)
        run_case(c);
}

TEST_F(ToggleCommands, DebugModeAsksForARebuildAndShiftSwitchesMonkeyMode)
{
    INI_debug_mode = false;
    menu_rebuild_request = 0;
    menu_command(720);
    EXPECT_TRUE(INI_debug_mode);
    EXPECT_STREQ(status_text, "Debug mode enabled");
    EXPECT_EQ(menu_rebuild_request, 1);
    build_menu_bar();
    EXPECT_NE(ui::find_menu_entry(*menu_bar, 510), nullptr);

    ui::set_key_state_source([](int key) { return key == 0x10; });
    INI_monkey_lives = false;
    menu_command(720);
    ui::set_key_state_source(nullptr);
    EXPECT_TRUE(INI_monkey_lives);
    EXPECT_TRUE(INI_debug_mode);
    EXPECT_STREQ(status_text, "Monkey enabled");
    INI_monkey_lives = false;
}

TEST_F(ToggleCommands, VisibilityOfTheSelectedPlotInOverlayModeOnly)
{
    SOURCE& plot = add_plot(0);
    INI_view_mode = 1;
    menu_command(240);
    EXPECT_STREQ(alert_text, "Switch to overlay mode before toggling visibility");
    EXPECT_EQ(plot.visible, 1);
    INI_view_mode = 0;
    menu_command(240);
    EXPECT_EQ(plot.visible, 0);
}

}  // namespace
