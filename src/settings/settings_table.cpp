// The settings variables with their defaults, and the tables that name them in registration
// order.
#include "settings/settings_table.h"

#include <cfloat>
#include <utility>

char INI_window_placement[SETTING_TEXT_SIZE] = "";
double INI_max_FPS = 20;
double INI_font_points = 10;
double INI_spot_tau = 1;
double INI_spot_freq = 10;
double INI_spot_offset = 10;
double INI_spot_time = 10;
bool INI_time_from_mouse = false;
double INI_lower_int_offset = 300;
double INI_upper_int_offset = 3000;
double INI_avg_secs = 0;
char INI_save_directory[SETTING_TEXT_SIZE] = "";
char INI_load_directory[SETTING_TEXT_SIZE] = "";
char INI_import_directory[SETTING_TEXT_SIZE] = "";
char INI_script_directory[SETTING_TEXT_SIZE] = "";
char INI_export_directory[SETTING_TEXT_SIZE] = "";
char INI_last_driver[SETTING_TEXT_SIZE] = "";
char INI_last_script[SETTING_TEXT_SIZE] = "";
char INI_selected_mask[SETTING_TEXT_SIZE] = "";
char INI_selected_mask_1[SETTING_TEXT_SIZE] = "";
char INI_selected_mask_2[SETTING_TEXT_SIZE] = "";
char INI_selected_mask_3[SETTING_TEXT_SIZE] = "";
char INI_selected_mask_4[SETTING_TEXT_SIZE] = "";
int32_t INI_high_contrast = 0;
int32_t INI_cursor_meas = 'h';
int32_t INI_linear_X_labels = 's';
int32_t INI_interp = 0;
int32_t INI_show_segs = 0;
bool INI_show_slopes = false;
bool INI_suppress_spurs = false;
bool INI_smooth_PAM_noise = true;
bool INI_mark_spurs = false;
bool INI_show_floor = true;
bool INI_show_imag = false;
int32_t INI_show_raw_opts = 0;
bool INI_show_AM_overlay = false;
bool INI_N_cornered_hat = false;
bool INI_show_comp_sources = false;
bool INI_show_cross_xDEV = true;
bool INI_QY_headers = false;
int32_t INI_tick_marks = 0;
uint32_t INI_trace_thickness = 0x600FF;
int32_t INI_table = 1;
int32_t INI_selected_source = 0;
uint32_t INI_view_mode = 0x0;
bool INI_zero_freq_traces = false;
bool INI_zero_phase_traces = true;
bool INI_zoom_unlock_Y = false;
int32_t INI_linear_trend = 0;
int32_t INI_linear_resid = 0;
bool INI_clip_xDEV = true;
bool INI_trunc_xDEV = true;
int32_t INI_xDEV_bars = 0;
int32_t INI_tau_label_exp = 0;
int32_t INI_freq_Y_Hz = 0;
int32_t INI_defer_start = 0;
double INI_defer_secs = 0;
double INI_autosave_mins = 0;
bool INI_resize_dialogs = false;
bool INI_confirm_defaults = false;
bool INI_warn_unsaved = true;
bool INI_warn_retrigger = true;
bool INI_MTIE_10K = true;
int32_t INI_delete_attrs = 0;
uint32_t INI_check_for_updates = 0x1;
uint32_t INI_TS_mode = 0x0;
bool INI_export_both = false;
double INI_last_update_check = 0;
bool INI_debug_mode = false;
bool INI_monkey_lives = false;
char INI_utility_path[SETTING_TEXT_SIZE] = "";   // asked for at the first export
char INI_utility_CLI[SETTING_TEXT_SIZE] = "-t %tau -p %filename -o skip";
int32_t INI_measurement = 'a';
double INI_notch_CF = 60;
double INI_notch_Q = 50;
double INI_notch_range_f0 = -2147483647;
double INI_notch_range_f1 = 2147483647;
bool INI_legend_sort_alpha = true;
char INI_service_string[SETTING_TEXT_SIZE] = "";
char INI_hat_placeholder[SETTING_TEXT_SIZE] = "NaN";
bool INI_test_flag = true;
bool INI_show_int_traces = false;
bool INI_show_aux_chans = true;
bool INI_show_FPS = false;

// Each colour: its variable, its default and its label, in registration order.
#define VARNEX_COLOR_SETTINGS(X)                                                \
    X(COLOR_TRACE_1, 0xFF0000FF, "Trace 1")                                     \
    X(COLOR_TRACE_2, 0xFFF000E0, "Trace 2")                                     \
    X(COLOR_TRACE_3, 0xFF108210, "Trace 3")                                     \
    X(COLOR_TRACE_4, 0xFFFF0000, "Trace 4")                                     \
    X(COLOR_TRACE_5, 0xFF04BAE2, "Trace 5")                                     \
    X(COLOR_TRACE_6, 0xFFBB8300, "Trace 6")                                     \
    X(COLOR_TRACE_7, 0xFF00C800, "Trace 7")                                     \
    X(COLOR_TRACE_8, 0xFFA817BA, "Trace 8")                                     \
    X(COLOR_TRACE_9, 0xFF1A8AA2, "Trace 9")                                     \
    X(COLOR_WINDOW_BKGND, 0xFFFFFFFF, "Window background")                      \
    X(COLOR_CHART_LIGHT_LINE, 0xFFE4EAF6, "Chart light lines")                  \
    X(COLOR_CHART_DARK_LINE, 0xFFD4DAE6, "Chart heavy lines")                   \
    X(COLOR_TRACE_BKGND, 0xFFF4F7FB, "Log trace background")                    \
    X(COLOR_LIN_TRACE_BKGND, 0xFFF4F7FB, "Lin trace background")                \
    X(COLOR_MAJOR_LOG_SCALE, 0xFF323232, "Log scale major divisions")           \
    X(COLOR_MINOR_LOG_SCALE, 0xFFB2BCC7, "Log scale minor divisions")           \
    X(COLOR_STATUS_LINE_BKGND, 0xFFF0F0F0, "Status line background")            \
    X(COLOR_CURSOR_QUERY, 0xFFAAAAAA, "Cursor query text")                      \
    X(COLOR_TABLE_HEADER_BKGND, 0xFFF4F7FB, "Table header background")          \
    X(COLOR_TABLE_BKGND, 0xFFF4F7FB, "Table background")                        \
    X(COLOR_TABLE_INNER_BORDER, 0xFF000000, "Table border (inner)")             \
    X(COLOR_TABLE_BORDER, 0xFF000000, "Table border")                           \
    X(COLOR_TABLE_HEADER_BORDER, 0xFF000000, "Table border (header)")           \
    X(COLOR_TAG_FRAME, 0xFFFFFFFF, "Banner frame")                              \
    X(COLOR_SPOT_CURSOR, 0xFFFF0000, "Spot cursor")                             \
    X(COLOR_INTEGRATE_CURSOR, 0xFF0000FF, "Noise integration cursors")          \
    X(COLOR_STATUS_LINE_BORDER, 0xFFA0A0A0, "Status line border")               \
    X(COLOR_OUTER_GRAT_FRAME, 0xFF000000, "Outer graticule frame")              \
    X(COLOR_TRIANGLE_CURSOR, 0xFF000000, "Table selection cursor")              \
    X(COLOR_SELECTION_1, 0xFFFF00FF, "Selection area (dash color)")             \
    X(COLOR_SELECTION_2, 0xFFFFFFFF, "Selection area (gap color)")              \
    X(COLOR_BLACK_TEXT, 0xFF000000, "Monochrome text (dark)")                   \
    X(COLOR_WHITE_TEXT, 0xFFFFFFFF, "Monochrome text (light)")                  \
    X(COLOR_STATUS_TEXT, 0xFF787878, "Status text")                             \
    X(COLOR_PROMPT_LABEL, 0xFF6400C8, "Prompt label")                           \
    X(COLOR_LABEL_TEXT, 0xFF0000FF, "Alternate label text")                     \
    X(COLOR_ALERT_TEXT, 0xFFFF0000, "Alert text")                               \
    X(COLOR_MASKS_BKGND, 0xFFAAFFFF, "Mask limit lines (background)")           \
    X(COLOR_MASK_1_FGND, 0xFF1D73B1, "Mask 1 limit line (foreground)")          \
    X(COLOR_MASK_2_FGND, 0xFFBD00BD, "Mask 2 limit line (foreground)")          \
    X(COLOR_MASK_3_FGND, 0xFF219C58, "Mask 3 limit line (foreground)")          \
    X(COLOR_MASK_4_FGND, 0xFFCA8D00, "Mask 4 limit line (foreground)")          \
    X(COLOR_MASK_5_FGND, 0xFF04BAF7, "Mask 5 limit line (foreground)")          \
    X(COLOR_AUX_1, 0xFFF02400, "Auxiliary trace 1")                             \
    X(COLOR_AUX_2, 0xFF6D07AB, "Auxiliary trace 2")                             \
    X(COLOR_AUX_3, 0xFF27B713, "Auxiliary trace 3")                             \
    X(COLOR_AUX_4, 0xFF20699F, "Auxiliary trace 4")                             \
    X(COLOR_AUX_5, 0xFFAD3458, "Auxiliary trace 5")                             \
    X(COLOR_AUX_6, 0xFF4BADFE, "Auxiliary trace 6")                             \
    X(COLOR_AUX_7, 0xFF006400, "Auxiliary trace 7")                             \
    X(COLOR_AUX_8, 0xFF787878, "Auxiliary trace 8")

#define DEFINE_COLOR(name, argb, label) \
    uint32_t name = argb;               \
    static const uint32_t name##_default = argb;
VARNEX_COLOR_SETTINGS(DEFINE_COLOR)
#undef DEFINE_COLOR

namespace {

// The setting's type follows from its variable's type, so the table cannot disagree with the
// declarations. A number setting of a double or a bit word may take any value of its type
// unless a narrower range is given; a signed number always names its range.
constexpr VALUE_SETTING setting(const char* name, char (*text)[SETTING_TEXT_SIZE]) { return {name, KV_STR, text}; }
constexpr VALUE_SETTING setting(const char* name, int32_t* number, double lowest, double highest)
{
    return {name, KV_S32, number, lowest, highest};
}
constexpr VALUE_SETTING setting(const char* name, uint32_t* word, double lowest = 0, double highest = UINT32_MAX)
{
    return {name, KV_HEX, word, lowest, highest};
}
constexpr VALUE_SETTING setting(const char* name, double* number, double lowest = -DBL_MAX, double highest = DBL_MAX)
{
    return {name, KV_DBL, number, lowest, highest};
}
constexpr VALUE_SETTING setting(const char* name, bool* flag) { return {name, KV_BLN, flag, 0, 1}; }

// The codes of a setting whose numbers name choices.
struct CHOICES {
    double lowest;
    double highest;
};
constexpr VALUE_SETTING setting(const char* name, int32_t* code, CHOICES range)
{
    return {name, KV_S32, code, range.lowest, range.highest, true};
}
constexpr VALUE_SETTING setting(const char* name, uint32_t* code, CHOICES range)
{
    return {name, KV_HEX, code, range.lowest, range.highest, true};
}

// Ranges shared by several settings.
constexpr double OFF = 0, ON = 1;           // a switch kept as a number
constexpr CHOICES LETTERS = {0, 127};       // a letter or digit naming a choice
// A click in a noise view stores the offset under the pointer, to a step of its decade, and the
// noise views' X axis runs from 0.1 mHz to 100 MHz.
constexpr double NOISE_AXIS_LOWEST_HZ = 1e-4, NOISE_AXIS_HIGHEST_HZ = 1e8;
constexpr double LONGEST_DELAY = 1e9;   // seconds of the acquisition delay, minutes of the autosave interval

}  // namespace

#define SETTING(name, ...) setting(#name, &name __VA_OPT__(, ) __VA_ARGS__)

const VALUE_SETTING value_settings[] = {
    SETTING(INI_window_placement),
    SETTING(INI_max_FPS),       // 0 and below give the shortest frame period, as does any high rate
    SETTING(INI_font_points),   // any whole number from a script; the layout picks a font for every size
    // A click beside a deviation graph places the spot beyond the ends of the axis.
    SETTING(INI_spot_tau, DBL_MIN, DBL_MAX),
    SETTING(INI_spot_freq),
    SETTING(INI_spot_offset, NOISE_AXIS_LOWEST_HZ, NOISE_AXIS_HIGHEST_HZ),
    SETTING(INI_spot_time, 0, DBL_MAX),   // a click on a panned zoom may lie far past the record
    SETTING(INI_time_from_mouse),
    SETTING(INI_lower_int_offset, NOISE_AXIS_LOWEST_HZ, NOISE_AXIS_HIGHEST_HZ),
    SETTING(INI_upper_int_offset, NOISE_AXIS_LOWEST_HZ, NOISE_AXIS_HIGHEST_HZ),
    SETTING(INI_avg_secs, 0, DBL_MAX),   // drawing raises the window to the smallest sample interval
    SETTING(INI_save_directory),
    SETTING(INI_load_directory),
    SETTING(INI_import_directory),
    SETTING(INI_script_directory),
    SETTING(INI_export_directory),
    SETTING(INI_last_driver),
    SETTING(INI_last_script),
    SETTING(INI_selected_mask),
    SETTING(INI_selected_mask_1),
    SETTING(INI_selected_mask_2),
    SETTING(INI_selected_mask_3),
    SETTING(INI_selected_mask_4),
    SETTING(INI_high_contrast, OFF, ON),
    SETTING(INI_cursor_meas, LETTERS),
    SETTING(INI_linear_X_labels, LETTERS),
    SETTING(INI_interp, OFF, ON),
    SETTING(INI_show_segs, OFF, ON),
    SETTING(INI_show_slopes),
    SETTING(INI_suppress_spurs),
    SETTING(INI_smooth_PAM_noise),
    SETTING(INI_mark_spurs),
    SETTING(INI_show_floor),
    SETTING(INI_show_imag),
    SETTING(INI_show_raw_opts, CHOICES{0, 2}),
    SETTING(INI_show_AM_overlay),
    SETTING(INI_N_cornered_hat),
    SETTING(INI_show_comp_sources),
    SETTING(INI_show_cross_xDEV),
    SETTING(INI_QY_headers),
    SETTING(INI_tick_marks, OFF, ON),
    SETTING(INI_trace_thickness),
    SETTING(INI_table, OFF, ON),
    SETTING(INI_selected_source, 0, 8),   // a display position of the nine plot slots
    SETTING(INI_view_mode, CHOICES{0, 1}),
    SETTING(INI_zero_freq_traces),
    SETTING(INI_zero_phase_traces),
    SETTING(INI_zoom_unlock_Y),
    SETTING(INI_linear_trend, OFF, ON),
    SETTING(INI_linear_resid, OFF, ON),
    SETTING(INI_clip_xDEV),
    SETTING(INI_trunc_xDEV),
    SETTING(INI_xDEV_bars, OFF, ON),
    SETTING(INI_tau_label_exp, OFF, ON),
    SETTING(INI_freq_Y_Hz, OFF, ON),
    SETTING(INI_defer_start, OFF, ON),
    SETTING(INI_defer_secs, 0, LONGEST_DELAY),
    SETTING(INI_autosave_mins, 0, LONGEST_DELAY),
    SETTING(INI_resize_dialogs),
    SETTING(INI_confirm_defaults),
    SETTING(INI_warn_unsaved),
    SETTING(INI_warn_retrigger),
    SETTING(INI_MTIE_10K),
    SETTING(INI_delete_attrs, OFF, ON),
    SETTING(INI_check_for_updates, CHOICES{0, 4}),
    SETTING(INI_TS_mode, CHOICES{0, 2}),
    SETTING(INI_export_both),
    SETTING(INI_last_update_check),
    SETTING(INI_debug_mode),
    SETTING(INI_monkey_lives),
    SETTING(INI_utility_path),
    SETTING(INI_utility_CLI),
    SETTING(INI_measurement, CHOICES{0, 255}),   // a script's view is the first byte of its text
    SETTING(INI_notch_CF),
    SETTING(INI_notch_Q),
    SETTING(INI_notch_range_f0),
    SETTING(INI_notch_range_f1),
    SETTING(INI_legend_sort_alpha),
    SETTING(INI_service_string),
    SETTING(INI_hat_placeholder),
    SETTING(INI_test_flag),
    SETTING(INI_show_int_traces),
    SETTING(INI_show_aux_chans),
    SETTING(INI_show_FPS),
};

#undef SETTING

void order_integration_offsets()
{
    if (INI_lower_int_offset > INI_upper_int_offset)
        std::swap(INI_lower_int_offset, INI_upper_int_offset);
}

#define COLOR_ROW(name, argb, label) {#name, &name, &name##_default, label},
const COLOR_SETTING color_settings[] = {VARNEX_COLOR_SETTINGS(COLOR_ROW)};
#undef COLOR_ROW
