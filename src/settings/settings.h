// The program's persistent options: process-wide variables bound to the settings store
// app_settings (settings_store.h), read from varnex.ini at start-up and written back at exit.
// Code reads and writes the variables directly; the store converts them to and from text only
// when the file is read or written. Text settings are buffers of SETTING_TEXT_SIZE bytes,
// colours are 0xAARRGGBB words.
#pragma once

#include <cstdint>

inline constexpr int SETTING_TEXT_SIZE = 1024;

extern char INI_window_placement[SETTING_TEXT_SIZE];
extern double INI_max_FPS;
extern double INI_font_points;
extern double INI_spot_tau;
extern double INI_spot_freq;
extern double INI_spot_offset;
extern double INI_spot_time;
extern bool INI_time_from_mouse;
extern double INI_lower_int_offset;
extern double INI_upper_int_offset;
extern double INI_avg_secs;
extern char INI_save_directory[SETTING_TEXT_SIZE];
extern char INI_load_directory[SETTING_TEXT_SIZE];
extern char INI_import_directory[SETTING_TEXT_SIZE];
extern char INI_script_directory[SETTING_TEXT_SIZE];
extern char INI_export_directory[SETTING_TEXT_SIZE];
extern char INI_last_driver[SETTING_TEXT_SIZE];
extern char INI_last_script[SETTING_TEXT_SIZE];
extern char INI_selected_mask[SETTING_TEXT_SIZE];
extern char INI_selected_mask_1[SETTING_TEXT_SIZE];
extern char INI_selected_mask_2[SETTING_TEXT_SIZE];
extern char INI_selected_mask_3[SETTING_TEXT_SIZE];
extern char INI_selected_mask_4[SETTING_TEXT_SIZE];
extern int32_t INI_high_contrast;
extern int32_t INI_cursor_meas;        // 's', 'h', 'm' or '0'
extern int32_t INI_linear_X_labels;    // 's', 'h', 'm' or 'H'
extern int32_t INI_interp;
extern int32_t INI_show_segs;
extern bool INI_show_slopes;
extern bool INI_suppress_spurs;
extern bool INI_smooth_PAM_noise;
extern bool INI_mark_spurs;
extern bool INI_show_floor;
extern bool INI_show_imag;
extern int32_t INI_show_raw_opts;
extern bool INI_show_AM_overlay;
extern bool INI_N_cornered_hat;
extern bool INI_show_comp_sources;
extern bool INI_show_cross_xDEV;
extern bool INI_QY_headers;
extern int32_t INI_tick_marks;
extern uint32_t INI_trace_thickness;   // an OR of measurement_flag bits
extern int32_t INI_table;
extern int32_t INI_selected_source;
extern uint32_t INI_view_mode;
extern bool INI_zero_freq_traces;
extern bool INI_zero_phase_traces;
extern bool INI_zoom_unlock_Y;
extern int32_t INI_linear_trend;
extern int32_t INI_linear_resid;
extern bool INI_clip_xDEV;
extern bool INI_trunc_xDEV;
extern int32_t INI_xDEV_bars;
extern int32_t INI_tau_label_exp;
extern int32_t INI_freq_Y_Hz;
extern int32_t INI_defer_start;
extern double INI_defer_secs;
extern double INI_autosave_mins;
extern bool INI_resize_dialogs;
extern bool INI_confirm_defaults;
extern bool INI_warn_unsaved;
extern bool INI_warn_retrigger;
extern bool INI_MTIE_10K;
extern int32_t INI_delete_attrs;
extern uint32_t INI_check_for_updates;
extern uint32_t INI_TS_mode;
extern bool INI_export_both;
extern double INI_last_update_check;
extern bool INI_debug_mode;
extern bool INI_monkey_lives;
extern char INI_utility_path[SETTING_TEXT_SIZE];
extern char INI_utility_CLI[SETTING_TEXT_SIZE];
extern int32_t INI_measurement;        // current view letter
extern double INI_notch_CF;
extern double INI_notch_Q;
extern double INI_notch_range_f0;
extern double INI_notch_range_f1;
extern bool INI_legend_sort_alpha;
extern char INI_service_string[SETTING_TEXT_SIZE];
extern char INI_hat_placeholder[SETTING_TEXT_SIZE];
extern bool INI_test_flag;
extern bool INI_show_int_traces;
extern bool INI_show_aux_chans;
extern bool INI_show_FPS;

// Colours, in the index order of color_settings (settings_table.h).
extern uint32_t COLOR_TRACE_1;
extern uint32_t COLOR_TRACE_2;
extern uint32_t COLOR_TRACE_3;
extern uint32_t COLOR_TRACE_4;
extern uint32_t COLOR_TRACE_5;
extern uint32_t COLOR_TRACE_6;
extern uint32_t COLOR_TRACE_7;
extern uint32_t COLOR_TRACE_8;
extern uint32_t COLOR_TRACE_9;
extern uint32_t COLOR_WINDOW_BKGND;
extern uint32_t COLOR_CHART_LIGHT_LINE;
extern uint32_t COLOR_CHART_DARK_LINE;
extern uint32_t COLOR_TRACE_BKGND;
extern uint32_t COLOR_LIN_TRACE_BKGND;
extern uint32_t COLOR_MAJOR_LOG_SCALE;
extern uint32_t COLOR_MINOR_LOG_SCALE;
extern uint32_t COLOR_STATUS_LINE_BKGND;
extern uint32_t COLOR_CURSOR_QUERY;
extern uint32_t COLOR_TABLE_HEADER_BKGND;
extern uint32_t COLOR_TABLE_BKGND;
extern uint32_t COLOR_TABLE_INNER_BORDER;
extern uint32_t COLOR_TABLE_BORDER;
extern uint32_t COLOR_TABLE_HEADER_BORDER;
extern uint32_t COLOR_TAG_FRAME;
extern uint32_t COLOR_SPOT_CURSOR;
extern uint32_t COLOR_INTEGRATE_CURSOR;
extern uint32_t COLOR_STATUS_LINE_BORDER;
extern uint32_t COLOR_OUTER_GRAT_FRAME;
extern uint32_t COLOR_TRIANGLE_CURSOR;
extern uint32_t COLOR_SELECTION_1;
extern uint32_t COLOR_SELECTION_2;
extern uint32_t COLOR_BLACK_TEXT;
extern uint32_t COLOR_WHITE_TEXT;
extern uint32_t COLOR_STATUS_TEXT;
extern uint32_t COLOR_PROMPT_LABEL;
extern uint32_t COLOR_LABEL_TEXT;
extern uint32_t COLOR_ALERT_TEXT;
extern uint32_t COLOR_MASKS_BKGND;
extern uint32_t COLOR_MASK_1_FGND;
extern uint32_t COLOR_MASK_2_FGND;
extern uint32_t COLOR_MASK_3_FGND;
extern uint32_t COLOR_MASK_4_FGND;
extern uint32_t COLOR_MASK_5_FGND;
extern uint32_t COLOR_AUX_1;
extern uint32_t COLOR_AUX_2;
extern uint32_t COLOR_AUX_3;
extern uint32_t COLOR_AUX_4;
extern uint32_t COLOR_AUX_5;
extern uint32_t COLOR_AUX_6;
extern uint32_t COLOR_AUX_7;
extern uint32_t COLOR_AUX_8;
