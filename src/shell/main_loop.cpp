#include "shell/main_loop.h"

#include "core/microsecond_timer.h"
#include "core/reporting.h"
#include "core/time_text.h"
#include "model/plot_table.h"
#include "model/script_slot.h"
#include "platform/sys/close_signals.h"
#include "platform/ui/close_requests.h"
#include "platform/ui/dialog.h"
#include "platform/ui/top_window.h"
#include "platform/ui/virtual_keys.h"
#include "render/plot/graph_interaction.h"
#include "render/plot/legend_fields.h"
#include "render/plot/plot_slots.h"
#include "render/plot/plot_state.h"
#include "render/window_layer.h"
#include "script/script_engine.h"
#include "script/script_events.h"
#include "script/script_runtime.h"
#include "shell/mask_files.h"
#include "shell/cross_merge.h"
#include "shell/menu_bar.h"
#include "shell/output_services.h"
#include "shell/plugin_host_services.h"
#include "shell/plot_management.h"
#include "settings/settings.h"
#include "shell/shell_flags.h"
#include "shell/update_check.h"
#include "shell/view_selection.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

int mouse_x = 0;
int mouse_y = 0;

namespace {

constexpr int64_t HOUSEKEEPING_US = 2'000'000;
constexpr int64_t MONKEY_BASE_US = 12'000'000;

int64_t monkey_interval_us(int random_value)
{
    return MONKEY_BASE_US + static_cast<int64_t>(random_value % 20) * 1'000'000;
}

bool inside_hit_rect(const PLOT_STATE& graph, int x, int y)
{
    return x >= graph.hit_rect.x0 && x <= graph.hit_rect.x1 && y >= graph.hit_rect.y0 && y <= graph.hit_rect.y1;
}

bool plot_in_use(const SOURCE* plot) { return plot != nullptr && plot->in_use; }

}  // namespace

MAIN_LOOP_TIMING default_main_loop_timing()
{
    return {
        [] { return host_timer.elapsed_us(); },
        [](int ms) {
            if (ms <= 0)
                std::this_thread::yield();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        },
        [] { return std::rand(); },
        [] { kwl_pump_messages(); },
    };
}

MAIN_LOOP::MAIN_LOOP(int frame_period_ms, const std::string& masks, const std::string& standard_masks,
                     const MAIN_LOOP_TIMING& loop_timing)
    : timing(loop_timing), frame_period(frame_period_ms), sleep(frame_period_ms), masks_path(masks),
      standard_masks_path(standard_masks)
{
    const int64_t now = timing.now_us();
    monkey_next_us = now + monkey_interval_us(timing.random());
    keep_awake_last_us = now;
    masks_time = file_times_us(masks_path.c_str(), nullptr);
    standard_masks_time = file_times_us(standard_masks_path.c_str(), nullptr);
}

void MAIN_LOOP::run()
{
    do {
        pass();
    } while (!quit_requested);
}

void MAIN_LOOP::pass()
{
    // Back in the loop: a cursor that long work handed over has done its job.
    ui::release_held_cursor();
    if (menu_rebuild_request) {
        build_menu_bar();
        menu_rebuild_request = 0;
    }
    if (redraw_request) {
        redraw_on_next_tick = 1;
        sleep = 0;
        if (!dev_mode)
            redraw_request = 0;
    }
    timing.sleep_ms(sleep);
    if (sleep < frame_period)
        ++sleep;

    lclick_seen = 0;
    rclick_seen = 0;
    timing.pump();
    pump_script_engine_tasks();
    // Both taken: a signal whose descriptor woke no loop yet, and the close requests noted since the
    // last pass (the window manager's, and signals that a modal window's loop woke to). A request
    // that nobody may be asked about stays so until the program ends.
    const bool signalled = take_close_signal();
    if (ui::take_close_request() || signalled) {
        if (take_unasked_end())
            end_unasked = true;
        KWL_MESSAGE close;
        close.kind = KWL_MESSAGE_KIND::close;
        kwl_window_proc(close);
    }
    poll_pointer();

    bool any_thread = false;
    int running_threads = 0;
    reap_slots(&any_thread, &running_threads);

    bool any_script_in_use = false;
    const int live_scripts = release_scripts(&any_script_in_use);
    if (any_thread) {
        if (any_script_in_use)
            transient_status_printf("Active threads: %d (Scripts: %d)", running_threads, live_scripts);
        else
            transient_status_printf("Active threads: %d", running_threads);
    } else if (any_script_in_use) {
        transient_status_printf("Active scripts: %d", live_scripts);
    }

    if (INI_autosave_mins >= 1)
        autosave();
    const int64_t now = timing.now_us();
    monkey_test(now);
    housekeeping(now);
    update_check_policy(live_scripts);
    apply_deferred_view();
    if (!startup_script.empty()) {
        const std::string script = startup_script;
        startup_script.clear();
        run_script(script.c_str());
    }
}

void MAIN_LOOP::poll_pointer()
{
    const bool was_left = left_down, was_right = right_down, was_middle = middle_down;
    left_down = kwl_key_held(vk::lbutton) || lclick_seen;
    right_down = kwl_key_held(vk::rbutton) || rclick_seen;
    middle_down = kwl_key_held(vk::mbutton);
    int x = 0, y = 0;
    ui_cursor_position(&x, &y);
    KWL_RECT client;
    kwl_client_screen_rect(&client);
    // Wide differences: a client area far off the screen must not wrap the position around.
    const auto offset = [](int screen, int origin) {
        return static_cast<int>(std::clamp<int64_t>(int64_t{screen} - origin, INT_MIN, INT_MAX));
    };
    mouse_x = offset(x, client.left);
    mouse_y = offset(y, client.top);

    PLOT_STATE* graph = &plot_state;
    if (!kwl_active) {
        drop_rectangle_drag();
        return;
    }
    if (left_down && !was_left)
        redraw_request |= plot_mouse_down(graph, mouse_x, mouse_y);
    else if (left_down)
        redraw_request |= plot_mouse_move(graph, mouse_x, mouse_y);
    else if (was_left)
        redraw_request |= plot_click(graph, mouse_x, mouse_y);
    if (right_down && !was_right)
        redraw_request |= plot_right_press(graph, mouse_x, mouse_y);
    else if (!right_down && was_right)
        redraw_request |= plot_place_integration_limit(graph, mouse_x, mouse_y);
    if (middle_down) {
        if (!was_middle) {
            if (!drop_rectangle_drag()) {
                drag_x = mouse_x;
                drag_y = mouse_y;
            }
        } else if (inside_hit_rect(*graph, mouse_x, mouse_y)) {
            plot_drag_view(graph, mouse_x - drag_x, mouse_y - drag_y);
            drag_x = mouse_x;
            drag_y = mouse_y;
        }
        redraw_request |= 1;
    }
}

void MAIN_LOOP::reap_slots(bool* any_thread, int* running_threads)
{
    SOURCE* ended[MAX_SOURCES];
    int n_ended = 0;
    for (SOURCE& plot : sources) {
        // A run whose detached thread has returned lets go of its context and request here.
        plot.worker_lingering();
        if (!plot.in_use)
            continue;
        if (plot.hSourceThread) {
            *any_thread = true;
            if (state_is_final(plot.state))
                ended[n_ended++] = &plot;
            else
                ++*running_threads;
        } else if (plot.cross_id != 0 && plot.channel == 0 && plot.n_records == 1) {
            merge_cross_records(&plot);
        }
    }
    for (int i = 0; i < n_ended; ++i) {
        SOURCE& owner = *ended[i]->owner;
        const std::string path = owner.path;
        const int final_state = query_acquisition_state(owner, true);
        VX_debug_printf("Plot %d thread ended in state %d: %s\n", slot_index(owner), final_state, path.c_str());
        redraw_request = 1;
    }
}

int MAIN_LOOP::release_scripts(bool* any_script_in_use)
{
    int live = 0;
    for (int i = 0; i < MAX_SCRIPT_SLOTS; ++i) {
        SCRIPT_SLOT& slot = script_slots[i];
        if (!slot.in_use)
            continue;
        *any_script_in_use = true;
        ++live;
        if (!plot_in_use(slot.bound_plot) && slot.timer_period_us == 0) {
            VX_debug_printf("No sources or timers bound to script instance %d\n", i);
            slot.terminated = 1;
        }
        if (slot.terminated) {
            --live;
            // %p writes its own 0x prefix here.
            VX_debug_printf("Releasing script instance %d (%p) (%d left)\n", i, static_cast<void*>(&slot), live);
            release_script_slot(&slot);
        }
    }
    if (live > 0)
        dispatch_script_events();
    return live;
}

void MAIN_LOOP::autosave()
{
    for (SOURCE& plot : sources) {
        if (!plot.in_use)
            continue;
        SOURCE_LOCK hold(plot);
        const SOURCE& owner = *plot.owner;
        if (owner.hSourceThread && owner.command == CMD_ACQUIRE && owner.state == STATE_WORKING && plot.path[0]) {
            const double minutes = plot.age_seconds() / 60.0;
            if (plot.next_autosave_min == 0) {
                plot.next_autosave_min = INI_autosave_mins + minutes;
            } else if (minutes >= plot.next_autosave_min) {
                plot.autosave_due = 1;
                plot.next_autosave_min = INI_autosave_mins + minutes;
            }
        }
    }
    for (SOURCE& plot : sources) {
        if (!plot.in_use)
            continue;
        std::string path;
        int due = 0;
        {
            SOURCE_LOCK hold(plot);
            if (!plot.path[0] || plot.autosave_due == 0)
                continue;
            path = plot.path;
            due = plot.autosave_due;
        }
        if (plot.save_vxm(path.c_str(), {.quiet = true})) {
            if (due == 2) {
                VX_status_printf("Acquisition complete: saved %s", path.c_str());
            } else {
                char when[128];
                format_date_time(when, sizeof when, 0, "dd-MMM-yyyy", "HH:mm:ss");
                VX_status_printf("Autosaved %s at %s", path.c_str(), when);
            }
        }
        SOURCE_LOCK hold(plot);
        plot.autosave_due = 0;
    }
}

void MAIN_LOOP::monkey_test(int64_t now)
{
    if (!INI_debug_mode || !INI_monkey_lives || now <= monkey_next_us)
        return;
    monkey_next_us = now + monkey_interval_us(timing.random());
    if (FILE* log = log_path()[0] ? std::fopen(log_path(), "a") : nullptr) {
        char when[128];
        format_date_time(when, sizeof when, 0, nullptr, nullptr);
        std::fprintf(log,
                     "\n-------------------------------------------------\nRetriggering at %s, next trigger in %" PRId64
                     " us\n-------------------------------------------------\n",
                     when, monkey_next_us - now);
        std::fclose(log);
    }
    retrigger_acquisition(INI_selected_source, false);
}

void MAIN_LOOP::housekeeping(int64_t now)
{
    if (now - keep_awake_last_us <= HOUSEKEEPING_US)
        return;
    keep_awake_last_us = now;
    bool changed = false;
    for (auto [path, time] : {std::pair{&masks_path, &masks_time}, std::pair{&standard_masks_path, &standard_masks_time}}) {
        if (*time == -1)
            continue;
        const int64_t written = file_times_us(path->c_str(), nullptr);
        if (written > *time) {
            *time = written;
            changed = true;
        }
    }
    if (!changed)
        return;
    if (reload_masks({masks_path, "", standard_masks_path}, true))
        VX_status_printf("Loaded new mask definitions");
    menu_rebuild_request = 1;
}

void MAIN_LOOP::update_check_policy(int live_scripts)
{
    const uint32_t policy = INI_check_for_updates;
    if (policy == 3 || live_scripts > 0 || (policy == 0 && update_checked_this_run) || !update_page_configured())
        return;
    double interval_days = 7;
    switch (policy) {
    case 0:
        interval_days = 0;
        update_checked_this_run = true;
        break;
    case 2:
        interval_days = 30;
        break;
    case 4:
        interval_days = 0.000115741;
        break;
    default:
        break;
    }
    const double today = mjd_now(nullptr);
    if (INI_last_update_check < 1)
        INI_last_update_check = today - 0.1;
    if (today - INI_last_update_check > interval_days) {
        VX_debug_printf("MJD = %lf (%lf days since last update check at %lf), policy = 0x%.08X\n", today,
                        today - INI_last_update_check, INI_last_update_check, policy);
        check_for_updates(false, true);
    }
}

void MAIN_LOOP::apply_deferred_view()
{
    if (deferred_view == 0)
        return;
    select_measurement_view(deferred_view);
    rebuild_legend_fields(false);
    deferred_view = 0;
}
