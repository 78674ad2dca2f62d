// The script functions with bodies, by family.
#pragma once

class SCRIPT_CALL;

// Print and the Script* functions.
void script_print(SCRIPT_CALL& call);
void script_host_filename(SCRIPT_CALL& call);
void script_str_param(SCRIPT_CALL& call);
void script_num_param(SCRIPT_CALL& call);
void script_param_count(SCRIPT_CALL& call);
void script_filename(SCRIPT_CALL& call);
void script_show_tty(SCRIPT_CALL& call);
void script_clear_tty(SCRIPT_CALL& call);
void script_set_tty_header(SCRIPT_CALL& call);
void script_alert_box(SCRIPT_CALL& call);
void script_play_sound(SCRIPT_CALL& call);
void script_message_box(SCRIPT_CALL& call);
void script_set_window_pos(SCRIPT_CALL& call);
void script_set_window_title(SCRIPT_CALL& call);
void script_get_string(SCRIPT_CALL& call);
void script_mins_to_hms(SCRIPT_CALL& call);
void script_num_val(SCRIPT_CALL& call);
void script_last_status_msg(SCRIPT_CALL& call);
void script_bound_to_plot(SCRIPT_CALL& call);
void script_bind_to_plot(SCRIPT_CALL& call);
void script_unbind(SCRIPT_CALL& call);
void script_end(SCRIPT_CALL& call);

// The Time* functions.
void time_sleep(SCRIPT_CALL& call);
void time_set_timer(SCRIPT_CALL& call);
void time_secs_since_trigger(SCRIPT_CALL& call);
void time_mins_since_trigger(SCRIPT_CALL& call);
void time_hours_since_trigger(SCRIPT_CALL& call);

// File, measurement-view and mask functions.
void file_exit_application(SCRIPT_CALL& call);
void measurement_select_view(SCRIPT_CALL& call);
void measurement_defer_select_view(SCRIPT_CALL& call);
void measurement_view(SCRIPT_CALL& call);
void mask_select(SCRIPT_CALL& call);
void mask_result_margin(SCRIPT_CALL& call);
void mask_result_valid(SCRIPT_CALL& call);
void file_num_loaded_plots(SCRIPT_CALL& call);
void file_num_unsaved_plots(SCRIPT_CALL& call);
void file_save_text(SCRIPT_CALL& call);
void file_exists(SCRIPT_CALL& call);
void file_save(SCRIPT_CALL& call);
void file_load(SCRIPT_CALL& call);
void file_export_ascii_data(SCRIPT_CALL& call);
void file_execute(SCRIPT_CALL& call);
void file_execute_wait(SCRIPT_CALL& call);
void file_image_uri(SCRIPT_CALL& call);
void file_close_plot(SCRIPT_CALL& call);
void file_close_all_plots(SCRIPT_CALL& call);
void file_close_all_channels(SCRIPT_CALL& call);
void mask_load_file(SCRIPT_CALL& call);

// The Acq* functions.
void acq_clear_params(SCRIPT_CALL& call);
void acq_set_param(SCRIPT_CALL& call);
void acq_param(SCRIPT_CALL& call);
void acq_num_param(SCRIPT_CALL& call);
void acq_num_acquired_points(SCRIPT_CALL& call);
void acq_start_acquisition(SCRIPT_CALL& call);
void acq_stop_acquisition(SCRIPT_CALL& call);
void acq_setup_end(SCRIPT_CALL& call);
void acq_get_pm_spur_table(SCRIPT_CALL& call);
void acq_get_am_spur_table(SCRIPT_CALL& call);
void acq_get_xdev_chart(SCRIPT_CALL& call);
void acq_get_xdev_bins(SCRIPT_CALL& call);
void acq_freq_mhz(SCRIPT_CALL& call);
void acq_freq_err(SCRIPT_CALL& call);
void acq_read_pm_noise_trace(SCRIPT_CALL& call);
void acq_read_am_noise_trace(SCRIPT_CALL& call);
void acq_read_pm_noise_floor(SCRIPT_CALL& call);
void acq_read_am_noise_floor(SCRIPT_CALL& call);
void acq_check_options(SCRIPT_CALL& call);
void acq_num_channels(SCRIPT_CALL& call);
void acq_channel(SCRIPT_CALL& call);

// The Setup* functions.
void setup_str_query(SCRIPT_CALL& call);
void setup_num_query(SCRIPT_CALL& call);
void setup_detect_signals(SCRIPT_CALL& call);
void setup_detected_valid(SCRIPT_CALL& call);
void setup_detected_freq_hz(SCRIPT_CALL& call);
void setup_detected_ampld_dbfs(SCRIPT_CALL& call);
void setup_measure_signals(SCRIPT_CALL& call);
void setup_measured_freq_hz(SCRIPT_CALL& call);
void setup_measured_ampld_dbm(SCRIPT_CALL& call);
void setup_set_default_attenuation(SCRIPT_CALL& call);
void setup_num_write(SCRIPT_CALL& call);

// The Trace*, Display* and LegendSelect functions.
void legend_select(SCRIPT_CALL& call);
void trace_mark_spurs(SCRIPT_CALL& call);
void trace_suppress_spurs(SCRIPT_CALL& call);
void trace_smooth_noise(SCRIPT_CALL& call);
void trace_phase_zero(SCRIPT_CALL& call);
void trace_freq_zero(SCRIPT_CALL& call);
void trace_phase_freq_zero(SCRIPT_CALL& call);
void trace_phase_freq_trend(SCRIPT_CALL& call);
void trace_phase_freq_resid(SCRIPT_CALL& call);
void trace_phase_freq_auto_y(SCRIPT_CALL& call);
void trace_xdev_spline(SCRIPT_CALL& call);
void trace_xdev_bars(SCRIPT_CALL& call);
void trace_xdev_clip_bw(SCRIPT_CALL& call);
void trace_xdev_clip_confidence(SCRIPT_CALL& call);
void trace_avg_window(SCRIPT_CALL& call);
void trace_show_corr_gain(SCRIPT_CALL& call);
void trace_show_slopes(SCRIPT_CALL& call);
void trace_show_imag(SCRIPT_CALL& call);
void trace_show_noise_floor(SCRIPT_CALL& call);
void trace_show_raw(SCRIPT_CALL& call);
void trace_show_original(SCRIPT_CALL& call);
void trace_show_hat_statistics(SCRIPT_CALL& call);
void trace_show_cross_statistics(SCRIPT_CALL& call);
void trace_overlay_am_pm(SCRIPT_CALL& call);
void trace_tick_marks(SCRIPT_CALL& call);
void trace_thickness(SCRIPT_CALL& call);
void display_y_axis_hz(SCRIPT_CALL& call);
void display_show_num_tab(SCRIPT_CALL& call);
void display_show_int_traces(SCRIPT_CALL& call);
void display_overlay_mode(SCRIPT_CALL& call);
void display_refresh(SCRIPT_CALL& call);
void display_font_size(SCRIPT_CALL& call);
void display_spot_tau(SCRIPT_CALL& call);
void display_spot_time(SCRIPT_CALL& call);
void display_spot_offset(SCRIPT_CALL& call);
void display_spot_lower_offset(SCRIPT_CALL& call);
void display_spot_upper_offset(SCRIPT_CALL& call);
void display_select_plot(SCRIPT_CALL& call);
void display_plot_visibility(SCRIPT_CALL& call);
void display_noise_markers(SCRIPT_CALL& call);

// The helper-program calls.
void synth_write(SCRIPT_CALL& call);
void synth_query(SCRIPT_CALL& call);
void switch_write(SCRIPT_CALL& call);
void switch_query(SCRIPT_CALL& call);

// The instrument locks and serial devices.
void cv_lock_device(SCRIPT_CALL& call);
void cv_release_device_lock(SCRIPT_CALL& call);
void cv_clear_device_list(SCRIPT_CALL& call);
void cv_contended_locks(SCRIPT_CALL& call);
void cv_alarm(SCRIPT_CALL& call);
void device_find_by_id(SCRIPT_CALL& call);
void device_tx(SCRIPT_CALL& call);
