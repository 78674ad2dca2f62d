#include "shell/window_messages.h"

#include "core/message_boxes.h"
#include "core/reporting.h"
#include "model/aux_traces.h"
#include "model/host/aux_sources.h"
#include "platform/sys/clocks.h"
#include "platform/sys/close_signals.h"
#include "model/view_letters.h"
#include "render/plot/plot_state.h"
#include "render/layout/main_layout.h"
#include "shell/menu_commands.h"
#include "settings/settings.h"
#include "shell/view_commands.h"
#include "script/script_events.h"
#include "script/script_runtime.h"
#include "shell/shell_flags.h"
#include "shell/startup.h"

void frame_timer_tick()
{
    const int64_t tick_us = script_timing.now_us();
    const int64_t now = monotonic_us();
    if (redraw_on_next_tick) {
        redraw_on_next_tick = 0;
        next_frame_us = now;
    }
    if (now < next_frame_us)
        return;
    const int64_t t0 = monotonic_us();
    const int64_t draw_start_us = script_timing.now_us();
    redraw_now(FULL_FRAME);
    const int64_t t1 = monotonic_us();
    next_frame_us = now + 3 * (t1 - t0);
    deliver_script_timer_events(tick_us, draw_start_us);
}

namespace {

void resized(const KWL_MESSAGE& message)
{
    if (kwl_minimized || !menus_built || message.state < 0 || message.state > 2)
        return;
    if (message.x == client_width && message.y == client_height)
        return;
    layout_main_window_for_client(message.x, message.y);
    redraw_now(FULL_FRAME);
}

bool in_current_family(int view)
{
    return view != '0' && measurement_family(view) == measurement_family(INI_measurement);
}

void wheel(const KWL_MESSAGE& message)
{
    redraw_request = 1;
    // A sideways scroll has no turn forward or back.
    if (message.wheel_delta == 0)
        return;
    const int turn = message.wheel_delta > 0 ? 1 : -1;
    if (message.modifiers & ui::MOD_CONTROL) {
        font_size_step(turn);
        return;
    }
    if (hovered_aux_trace != nullptr) {
        hovered_aux_trace->step_alpha_or_span(message.wheel_delta, (message.modifiers & ui::MOD_SHIFT) != 0);
        return;
    }
    const int view = INI_measurement;
    if (!in_current_family(plot_state.select_view) && !in_current_family(plot_state.zoom_view))
        return;
    if (measurement_x_axis(view) != 1)
        return;
    const bool y_fixed = view == 'F' || (measurement_family(view) == FAMILY_PHASE_FREQUENCY && !INI_zoom_unlock_Y);
    const double y_step = y_fixed ? 0 : 50;
    zoom_view_step(50.0 * turn, y_step * turn);
}

}  // namespace

int main_window_proc(const KWL_MESSAGE& message)
{
    switch (message.kind) {
    case KWL_MESSAGE_KIND::size:
        resized(message);
        break;
    case KWL_MESSAGE_KIND::paint:
        if (main_pane)
            pane_blit(*main_pane);
        break;
    case KWL_MESSAGE_KIND::key_down:
        redraw_request = 1;
        if (message.modifiers & ui::MOD_CONTROL)
            ctrl_key_command(message.key);
        else
            plain_key_command(message.key, message.modifiers);
        break;
    case KWL_MESSAGE_KIND::character:
        redraw_request = 1;
        if (!(message.modifiers & ui::MOD_CONTROL))
            character_command(message.character, message.modifiers);
        break;
    case KWL_MESSAGE_KIND::timer:
        if (drawing_suspended != 0)
            break;
        if (message.timer_id == FRAME_TIMER_ID)
            frame_timer_tick();
        else if (message.timer_id == AUX_TIMER_ID)
            poll_aux_sources();
        break;
    case KWL_MESSAGE_KIND::mouse_move:
        redraw_request = 1;
        break;
    case KWL_MESSAGE_KIND::left_button_down:
        lclick_seen = 1;
        break;
    case KWL_MESSAGE_KIND::right_button_down:
        rclick_seen = 1;
        break;
    case KWL_MESSAGE_KIND::mouse_wheel:
        wheel(message);
        break;
    case KWL_MESSAGE_KIND::close:
        if (exit_application() != 0)
            break;
        // A close signal while the question was open asks for the end without it, which the main
        // loop's next pass takes: the scripts stopped for the close stay stopped, their runs kept.
        if (unasked_end_noted())
            VX_status_printf("Asked again to close while the question was open: the program ends without a question, "
                             "as on SIGTERM");
        else  // the program stays: the scripts stopped so that it could ask are let go now
            release_scripts_stopped_for_close();
        break;
    case KWL_MESSAGE_KIND::command:
        menu_command(message.command_id);
        redraw_request = 1;
        break;
    default:
        break;
    }
    return 0;
}
