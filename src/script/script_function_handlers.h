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

// File functions.
void file_exit_application(SCRIPT_CALL& call);
