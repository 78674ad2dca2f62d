// The Trace*, Display* and LegendSelect functions: the option toggles as one table, the
// settings with their own limits, the noise-marker list and the legend fields.
#include "script_test_support.h"

#include "render/plot/legend_fields.h"
#include "render/plot/plot_state.h"
#include "script/script_host.h"
#include "settings/program_lists.h"
#include "settings/settings.h"

#include <algorithm>
#include <cstring>

namespace {

using DisplayFunctions = ScriptTest;

struct TOGGLE {
    const char* name;
    bool (*get)();
    void (*clear)();
};

#define BOOL_TOGGLE(fn, var) {fn, [] { return static_cast<bool>(var); }, [] { var = false; }}
#define INT_TOGGLE(fn, var) {fn, [] { return var != 0; }, [] { var = 0; }}

const TOGGLE toggles[] = {
    BOOL_TOGGLE("TraceMarkSpurs", INI_mark_spurs),
    BOOL_TOGGLE("TraceSuppressSpurs", INI_suppress_spurs),
    BOOL_TOGGLE("TraceSmoothNoise", INI_smooth_PAM_noise),
    BOOL_TOGGLE("TracePhaseZero", INI_zero_phase_traces),
    BOOL_TOGGLE("TraceFreqZero", INI_zero_freq_traces),
    INT_TOGGLE("TracePhaseFreqTrend", INI_linear_trend),
    INT_TOGGLE("TracePhaseFreqResid", INI_linear_resid),
    BOOL_TOGGLE("TracePhaseFreqAutoY", INI_zoom_unlock_Y),
    INT_TOGGLE("TraceXDEVSpline", INI_interp),
    INT_TOGGLE("TraceXDEVBars", INI_xDEV_bars),
    BOOL_TOGGLE("TraceXDEVClipBW", INI_clip_xDEV),
    BOOL_TOGGLE("TraceXDEVClipConfidence", INI_trunc_xDEV),
    INT_TOGGLE("TraceShowCorrGain", INI_show_segs),
    BOOL_TOGGLE("TraceShowSlopes", INI_show_slopes),
    BOOL_TOGGLE("TraceShowImag", INI_show_imag),
    BOOL_TOGGLE("TraceShowNoiseFloor", INI_show_floor),
    INT_TOGGLE("TraceShowRaw", INI_show_raw_opts),
    BOOL_TOGGLE("TraceShowOriginal", INI_show_comp_sources),
    BOOL_TOGGLE("TraceShowHatStatistics", INI_N_cornered_hat),
    BOOL_TOGGLE("TraceNCorneredHat", INI_N_cornered_hat),
    BOOL_TOGGLE("TraceShowCrossStatistics", INI_show_cross_xDEV),
    BOOL_TOGGLE("TraceOverlayAMPM", INI_show_AM_overlay),
    INT_TOGGLE("TraceTickMarks", INI_tick_marks),
    INT_TOGGLE("DisplayYAxisHz", INI_freq_Y_Hz),
    INT_TOGGLE("DisplayShowNumTab", INI_table),
    BOOL_TOGGLE("DisplayShowIntTraces", INI_show_int_traces),
};

// A boolean-or-number argument: a boolean as it is, anything else as a number, rounded, true when
// not 0; a text that is no number converts to NaN, which is not 0.
TEST_F(DisplayFunctions, ABooleanOrNumberIsTrueWhenItsNumberIsNot0)
{
    SCRIPT_SLOT& slot = live_script();
    const bool was = INI_mark_spurs;
    const struct {
        const char* value;
        const char* counts_as;
    } cases[] = {
        {"'yes'", "true"}, {"'false'", "true"}, {"undefined", "true"}, {"'2'", "true"}, {"-0.5", "true"},
        {"''", "false"},   {"'0'", "false"},    {"0.49", "false"},     {"null", "false"}, {"false", "false"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(eval(slot, std::string("TraceMarkSpurs(") + c.value + "); TraceMarkSpurs(false)"), c.counts_as) << c.value;
    INI_mark_spurs = was;
}

TEST_F(DisplayFunctions, TogglesReturnTheOldOptionAndSetFromTheArgument)
{
    SCRIPT_SLOT& slot = live_script();
    for (const TOGGLE& t : toggles) {
        const std::string f = t.name;
        const bool was = t.get();
        t.clear();
        EXPECT_EQ(eval(slot, f + "()"), "false") << f;
        EXPECT_FALSE(t.get()) << f << ": no argument only reads";
        EXPECT_EQ(eval(slot, f + "(true)"), "false") << f;
        EXPECT_TRUE(t.get()) << f;
        EXPECT_EQ(eval(slot, f + "(0)"), "true") << f;
        EXPECT_FALSE(t.get()) << f;
        EXPECT_EQ(eval(slot, f + "(1)"), "false") << f;
        EXPECT_TRUE(t.get()) << f;
        EXPECT_EQ(eval(slot, f + "()"), "true") << f;
        const std::string usage = f == "TraceNCorneredHat" ? "TraceShowHatStatistics"
                                  : f == "TraceShowCrossStatistics" ? "TraceShowCross"
                                                                    : f;
        EXPECT_EQ(eval(slot, f + "(1, 2)"), "throw: Usage: " + usage + "([boolean])") << f;
        eval(slot, f + (was ? "(true)" : "(false)"));   // later tests in this process see the setting as it was
    }
    INI_smooth_PAM_noise = true;
    eval(slot, "TraceSuppressSpurs(true)");
    EXPECT_FALSE(INI_smooth_PAM_noise) << "suppressing spurs ends smoothing";
    INI_show_raw_opts = 2;
    EXPECT_EQ(eval(slot, "TraceShowRaw(true)"), "true");
    EXPECT_EQ(INI_show_raw_opts, 1);

    INI_view_mode = 1;
    EXPECT_EQ(eval(slot, "DisplayOverlayMode(true)"), "false");
    EXPECT_EQ(INI_view_mode, 0u);
    EXPECT_EQ(eval(slot, "DisplayOverlayMode(false)"), "true");
    EXPECT_EQ(INI_view_mode, 1u);
}

TEST_F(DisplayFunctions, SettingsWithTheirOwnRules)
{
    SCRIPT_SLOT& slot = live_script();
    INI_measurement = 'P';
    INI_zero_phase_traces = false;
    INI_zero_freq_traces = false;
    EXPECT_EQ(eval(slot, "TracePhaseFreqZero(true)"), "false");
    EXPECT_FALSE(INI_zero_phase_traces || INI_zero_freq_traces) << "a deviation or noise view sets nothing";
    INI_measurement = 'f';
    eval(slot, "TracePhaseFreqZero(true)");
    EXPECT_TRUE(INI_zero_freq_traces);
    INI_measurement = 'p';
    eval(slot, "TracePhaseFreqZero(true)");
    EXPECT_TRUE(INI_zero_phase_traces);

    INI_avg_secs = 5;
    EXPECT_EQ(eval(slot, "TraceAvgWindow(20000)"), "5");
    EXPECT_EQ(INI_avg_secs, 10000);
    eval(slot, "TraceAvgWindow(0.0005)");
    EXPECT_EQ(INI_avg_secs, 0);
    eval(slot, "TraceAvgWindow('x')");
    EXPECT_EQ(INI_avg_secs, 0);

    INI_measurement = 'a';
    INI_trace_thickness = 0;
    EXPECT_EQ(eval(slot, "TraceThickness(1)"), "false");
    EXPECT_NE(INI_trace_thickness, 0u);
    EXPECT_EQ(eval(slot, "TraceThickness(false)"), "true");
    EXPECT_EQ(INI_trace_thickness, 0u);
    eval(slot, "TraceThickness(2)");
    EXPECT_EQ(INI_trace_thickness, 0x000600FFu);

    INI_spot_time = 10;
    INI_time_from_mouse = true;
    EXPECT_EQ(eval(slot, "DisplaySpotTime()"), "10");
    EXPECT_TRUE(INI_time_from_mouse);
    EXPECT_EQ(eval(slot, "DisplaySpotTime(20)"), "10");
    EXPECT_FALSE(INI_time_from_mouse);

    EXPECT_EQ(eval(slot, "DisplaySelectPlot(3)"), "throw: DisplaySelectPlot: selection does not refer to a valid plot");
    add_plot(0);
    SOURCE& second = add_plot(1);
    EXPECT_EQ(eval(slot, "DisplayPlotVisibility(1, false)"), "true");
    EXPECT_EQ(second.visible, 0);
    EXPECT_EQ(eval(slot, "DisplayPlotVisibility(1)"), "false");
    eval(slot, "DisplaySelectPlot(1)");
    EXPECT_EQ(INI_selected_source, 1);
}

TEST_F(DisplayFunctions, LinearResidualsTellAZoomWithOrWithoutAnArgument)
{
    SCRIPT_SLOT& slot = live_script();
    for (const char* js : {"TracePhaseFreqResid()", "TracePhaseFreqResid(true)"}) {
        for (const int zoom : {'p', '0'}) {
            plot_state.zoom_view = zoom;
            plot_state.view_changed = 0;
            eval(slot, js);
            EXPECT_EQ(plot_state.view_changed, zoom != '0' ? 1 : 0) << js << " zoom " << static_cast<char>(zoom);
        }
    }
}

TEST_F(DisplayFunctions, SpotCursorsAreLimitedBeforeTheyAreRead)
{
    SCRIPT_SLOT& slot = live_script();
    const auto saved = script_host.clamp_cursor_settings;
    script_host.clamp_cursor_settings = [] {
        for (double* setting :
             {&INI_spot_tau, &INI_spot_time, &INI_spot_offset, &INI_lower_int_offset, &INI_upper_int_offset})
            *setting = std::clamp(*setting, 1.0, 100.0);
    };
    const struct {
        const char* function;
        double* setting;
    } cursors[] = {
        {"DisplaySpotTau", &INI_spot_tau},
        {"DisplaySpotTime", &INI_spot_time},
        {"DisplaySpotOffset", &INI_spot_offset},
        {"DisplaySpotLowerOffset", &INI_lower_int_offset},
        {"DisplaySpotUpperOffset", &INI_upper_int_offset},
    };
    for (const auto& c : cursors) {
        const std::string f = c.function;
        *c.setting = 1000;
        EXPECT_EQ(eval(slot, f + "()"), "100") << f;
        EXPECT_EQ(*c.setting, 100) << f;
        *c.setting = 1000;
        EXPECT_EQ(eval(slot, f + "(500)"), "100") << f;
        EXPECT_EQ(*c.setting, 100) << f << ": the new value is limited too";
    }
    script_host.clamp_cursor_settings = saved;
}

TEST_F(DisplayFunctions, NoiseMarkerListsCommitOnlyWhenWhole)
{
    SCRIPT_SLOT& slot = live_script();
    std::fill(std::begin(noise_markers), std::end(noise_markers), 0.0);
    noise_markers[0] = 100;
    struct CASE {
        const char* js;
        const char* expected;
        const char* list_after;
    };
    const CASE cases[] = {
        {"DisplayNoiseMarkers('10, 1e3,,100000')", "100", "10,1E+03,1E+05"},
        {"DisplayNoiseMarkers()", "10,1E+03,1E+05", "10,1E+03,1E+05"},
        {"DisplayNoiseMarkers('1,2,3,4,5,6,7,8,9,10')", "10,1E+03,1E+05", "1,2,3,4,5,6,7,8,9,10"},
        {"DisplayNoiseMarkers('1,2,3,4,5,6,7,8,9,10,11')", "throw: More than 10 values passed to DisplayNoiseMarkers()",
         "1,2,3,4,5,6,7,8,9,10"},
        {"DisplayNoiseMarkers('5, 7Hz')", "throw: Invalid offset list (5, 7Hz) passed to DisplayNoiseMarkers()",
         "1,2,3,4,5,6,7,8,9,10"},
        {"DisplayNoiseMarkers('2e9')", "throw: Invalid offset list (2e9) passed to DisplayNoiseMarkers()",
         "1,2,3,4,5,6,7,8,9,10"},
        {"DisplayNoiseMarkers('')", "1,2,3,4,5,6,7,8,9,10", ""},
    };
    for (const CASE& c : cases) {
        EXPECT_EQ(eval(slot, c.js), c.expected) << c.js;
        EXPECT_EQ(eval(slot, "DisplayNoiseMarkers()"), c.list_after) << c.js;
    }
}

TEST_F(DisplayFunctions, LegendFieldsShownHiddenAndReported)
{
    SCRIPT_SLOT& slot = live_script();
    legend_params.clear();
    legend_params.addstr("Trace", nullptr, "", LEGEND_SHOWN, 0);
    legend_params.addstr("Notes", nullptr, "", 0, 0);
    EXPECT_EQ(eval(slot, "LegendSelect('notes')"), "false");
    EXPECT_EQ(eval(slot, "LegendSelect('Notes', true)"), "false");
    EXPECT_EQ(eval(slot, "LegendSelect('NOTES')"), "true");
    EXPECT_EQ(eval(slot, "LegendSelect('false')"), "true");
    EXPECT_EQ(eval(slot, "LegendSelect('Trace')"), "false");
    EXPECT_EQ(eval(slot, "LegendSelect('Notes')"), "false");
    EXPECT_EQ(eval(slot, "LegendSelect('true')"), "true");
    EXPECT_EQ(eval(slot, "LegendSelect('Trace')"), "true");
    EXPECT_EQ(eval(slot, "LegendSelect('Nothing')"), "throw: Invalid/unknown legend field name");
    EXPECT_EQ(eval(slot, "LegendSelect('Nothing', true)"), "throw: Invalid/unknown legend field name");
    legend_params.clear();
}

}  // namespace
