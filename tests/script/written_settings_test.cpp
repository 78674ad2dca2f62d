// Every value that one of the program's own writers stores comes back from varnex.ini as it was,
// without a warning: the script functions, the keys and menu toggles, and the quantiser of a
// click at the ends of a graph.
#include "script_test_support.h"

#include "platform/dsp/number_text.h"
#include "render/layout/main_layout.h"
#include "render/panes.h"
#include "render/plot/frame_layout.h"
#include "render/views/axis_transforms.h"
#include "settings/settings.h"
#include "settings/settings_store.h"
#include "settings/settings_table.h"
#include "shell/toggle_commands.h"

#include <cmath>
#include <cstring>
#include <functional>

namespace {

using WrittenSettings = ScriptTest;

const VALUE_SETTING& setting_named(const char* key)
{
    for (const VALUE_SETTING& s : value_settings) {
        if (std::strcmp(s.name, key) == 0)
            return s;
    }
    ADD_FAILURE() << key;
    return value_settings[0];
}

double value_of(const VALUE_SETTING& s)
{
    switch (s.type) {
    case KV_S32: return *static_cast<const int32_t*>(s.variable);
    case KV_HEX: return *static_cast<const uint32_t*>(s.variable);
    case KV_DBL: return *static_cast<const double*>(s.variable);
    default: return std::nan("");
    }
}

void set_value(const VALUE_SETTING& s, double value)
{
    switch (s.type) {
    case KV_S32: *static_cast<int32_t*>(s.variable) = static_cast<int32_t>(value); break;
    case KV_HEX: *static_cast<uint32_t*>(s.variable) = static_cast<uint32_t>(value); break;
    case KV_DBL: *static_cast<double*>(s.variable) = value; break;
    default: break;
    }
}

// A graph 400 pixels wide whose logarithmic X axis spans the decades: the offset or tau that a
// click at the column stores, to a step of its decade. The noise views take the column inside
// the graph, the deviation views as it is, up to the hit margin beside the graph.
double clicked(int lo_decade, int hi_decade, double column, bool inside)
{
    KWL_PANE pane;
    pane.x0 = 0;
    pane.x1 = 400;
    axis_pane = &pane;
    graph_width = 401;
    axis_x_lo_decade = lo_decade;
    axis_x_hi_decade = hi_decade;
    const double value = quantize_to_decile(inside ? pixel_to_log_x(column) : pixel_to_log_x_raw(column));
    axis_pane = nullptr;
    return value;
}

// The noise views' X axis: 0.1 mHz to 100 MHz; the deviation views': 1 ns to 1e9 s.
double noise_click(double column) { return clicked(-4, 8, column, true); }
double deviation_click(double column) { return clicked(-9, 9, column, false); }
constexpr double LEFT_MARGIN = -GRAPH_HIT_MARGIN, RIGHT_MARGIN = 400 + GRAPH_HIT_MARGIN;

TEST_F(WrittenSettings, ComeBackFromTheFileWithoutAWarning)
{
    SCRIPT_SLOT& slot = live_script();
    for (int i = 0; i < MAX_SOURCES; ++i)
        add_plot(i);
    const auto script = [&slot](const char* js) { return [&slot, js] { eval(slot, js); }; };
    const struct {
        const char* key;
        const char* writer;
        std::function<void()> write;
    } cases[] = {
        {"INI_font_points", "DisplayFontSize(200)", script("DisplayFontSize(200)")},
        {"INI_font_points", "DisplayFontSize(-1e300)", script("DisplayFontSize(-1e300)")},
        {"INI_font_points", "DisplayFontSize(1e300)", script("DisplayFontSize(1e300)")},
        {"INI_font_points", "key (", [] { font_size_step(-20); }},
        {"INI_font_points", "key )", [] { font_size_step(20); }},
        {"INI_avg_secs", "TraceAvgWindow(1e9)", script("TraceAvgWindow(1e9)")},
        {"INI_avg_secs", "TraceAvgWindow(1e-9)", script("TraceAvgWindow(1e-9)")},
        // Drawing raises the window to the smallest sample interval of the drawn plots.
        {"INI_avg_secs", "a daily record drawn", [] { INI_avg_secs = 86400; }},
        {"INI_spot_tau", "click left of a deviation graph", [] { INI_spot_tau = deviation_click(LEFT_MARGIN); }},
        {"INI_spot_tau", "click right of a deviation graph", [] { INI_spot_tau = deviation_click(RIGHT_MARGIN); }},
        {"INI_spot_tau", "DisplaySpotTau(0)", script("DisplaySpotTau(0)")},
        {"INI_spot_tau", "DisplaySpotTau(1e300)", script("DisplaySpotTau(1e300)")},
        {"INI_spot_offset", "click at the left of a noise graph", [] { INI_spot_offset = noise_click(LEFT_MARGIN); }},
        {"INI_spot_offset", "click at the right of a noise graph", [] { INI_spot_offset = noise_click(RIGHT_MARGIN); }},
        {"INI_spot_offset", "DisplaySpotOffset(0)", script("DisplaySpotOffset(0)")},
        {"INI_lower_int_offset", "Ctrl-click at the left of a noise graph",
         [] { INI_lower_int_offset = noise_click(LEFT_MARGIN); }},
        {"INI_upper_int_offset", "Ctrl-right-click at the right of a noise graph",
         [] { INI_upper_int_offset = noise_click(RIGHT_MARGIN); }},
        {"INI_spot_time", "DisplaySpotTime(1e300)", script("DisplaySpotTime(1e300)")},
        {"INI_spot_time", "DisplaySpotTime(-1)", script("DisplaySpotTime(-1)")},
        {"INI_measurement", "MeasurementSelectView('\xC3\xA9')", script("MeasurementSelectView('\xC3\xA9')")},
        {"INI_measurement", "MeasurementSelectView('')", script("MeasurementSelectView('')")},
        {"INI_view_mode", "DisplayOverlayMode(false)", script("DisplayOverlayMode(false)")},
        {"INI_selected_source", "the last of nine plots selected", [] { select_source_position(MAX_SOURCES); }},
        {"INI_cursor_meas", "Cursor readout: none", [] { set_cursor_readout('0'); }},
        {"INI_linear_X_labels", "X labels: hours", [] { set_x_label_format('H'); }},
        {"INI_high_contrast", "C", toggle_high_contrast},
        {"INI_interp", "TraceXDEVSpline(true)", script("TraceXDEVSpline(true)")},
        {"INI_show_segs", "TraceShowCorrGain(true)", script("TraceShowCorrGain(true)")},
        {"INI_tick_marks", "TraceTickMarks(true)", script("TraceTickMarks(true)")},
        {"INI_table", "DisplayShowNumTab(false)", script("DisplayShowNumTab(false)")},
        {"INI_linear_trend", "TracePhaseFreqTrend(true)", script("TracePhaseFreqTrend(true)")},
        {"INI_linear_resid", "TracePhaseFreqResid(true)", script("TracePhaseFreqResid(true)")},
        {"INI_xDEV_bars", "TraceXDEVBars(true)", script("TraceXDEVBars(true)")},
        {"INI_tau_label_exp", "tau labels toggled", toggle_tau_label_notation},
        {"INI_freq_Y_Hz", "DisplayYAxisHz(true)", script("DisplayYAxisHz(true)")},
        {"INI_defer_start", "deferred acquisition toggled", toggle_deferred_acquisition},
    };
    const std::string dir = folder.path("config") + "/";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " from " + c.writer);
        const VALUE_SETTING& s = setting_named(c.key);
        const double before = value_of(s);
        c.write();
        const double written = value_of(s);
        ASSERT_TRUE(save_settings(dir.c_str()));
        set_value(s, 12345);   // no writer stores it: the load must bring the saved value back
        ConsoleCapture console;
        load_settings(dir.c_str());
        EXPECT_STREQ(last_warning_text, "");
        EXPECT_EQ(value_of(s), written);
        set_value(s, before);
    }
}

}  // namespace
