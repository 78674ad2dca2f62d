// The toggle commands of the menus and keys: each flips one setting, says on the status line
// what it did (unless noted), and refreshes the menu marks. A refused guard reports a user
// error and changes nothing. Main thread.
#pragma once

void toggle_deferred_acquisition();
void toggle_high_contrast();
void toggle_MTIE_10K();
void toggle_tau_label_notation();
void toggle_freq_axis_Hz();
void toggle_spline_interpolation();
void toggle_segment_boundaries();
void toggle_filter_slopes();
void toggle_traces_begin_at_zero();
void toggle_zoom_unlock_Y();
void toggle_linear_residual();
void toggle_linear_trend();
// With Shift held, Monkey mode instead of debug mode.
void toggle_debug_mode();
void toggle_tick_marks();
void toggle_imaginary_part();
void toggle_aux_traces();
void toggle_FPS_counter();
void toggle_noise_floor();
void toggle_spur_suppression();
void toggle_noise_smoothing();
void toggle_spur_marks();
void clear_noise_markers();
void toggle_AM_overlay();
void toggle_N_cornered_hat();
void toggle_original_traces();
void toggle_cross_statistics();
void toggle_export_headers();
void toggle_numeric_tables();
void toggle_integrated_PN_traces();
void toggle_plot_visibility();
void toggle_clip_by_bandwidth();
void toggle_clip_by_confidence();
void toggle_error_bars();
void clear_mask_selection();

// Flip their setting without a message.
void toggle_resize_dialogs();
void toggle_confirm_defaults();
void toggle_warn_unsaved();
void toggle_warn_retrigger();
void toggle_reset_at_exit();
// The cursor read-out ('s', 'h', 'm', '0') and the X-label format ('s', 'h', 'm', 'H').
void set_cursor_readout(int letter);
void set_x_label_format(int letter);
// Raw noise traces: with cycle, hidden -> 1 -> 2 -> hidden; without, between hidden and 1.
void cycle_raw_noise_traces(bool cycle);
