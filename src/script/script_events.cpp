#include "script/script_events.h"

#include "core/microsecond_timer.h"
#include "core/reporting.h"
#include "model/plot_table.h"
#include "model/script_slot.h"
#include "platform/sys/system_error.h"
#include "platform/ui/close_requests.h"
#include "script/script_calls.h"
#include "script/script_function_handlers.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

SCRIPT_TIMING script_timing = {
    [] { return host_timer.elapsed_us(); },
    [](int64_t ms) {
        if (const int error = ui::sleep_unless_closing(ms)) {
            char text[256];
            VX_debug_printf("Cannot wake a sleep on a close request, sleeping %lld ms: %s\n", static_cast<long long>(ms),
                            format_system_error(text, sizeof text, error));
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        }
    },
};

bool sleep_unless_close_held(int64_t ms)
{
    const int64_t end_us = script_timing.now_us() + ms * 1000;
    for (;;) {
        const int64_t hold_left_us = close_hold_left_us();
        if (hold_left_us <= 0)
            return false;
        const int64_t left_us = end_us - script_timing.now_us();
        if (left_us <= 0)
            return true;
        script_timing.sleep_ms((std::min(left_us, hold_left_us) + 999) / 1000);
    }
}

namespace {

// The acquisition event of a pending word: what to call and with which success flag.
enum class ACQ_EVENT { none, setup, triggered, done };

ACQ_EVENT event_of(int word)
{
    switch (word) {
    case 2:
        return ACQ_EVENT::setup;
    case 4:
        return ACQ_EVENT::triggered;
    case 5:
    case 6:
    case 7:
    case 8:
        return ACQ_EVENT::done;
    default:
        return ACQ_EVENT::none;   // starting or awaiting the trigger: stays pending
    }
}

void call_event(SCRIPT_SLOT& slot, const char* name, int user_value)
{
    v8::Isolate* isolate = script_isolate();
    v8::Local<v8::Value> argument = v8::Number::New(isolate, user_value);
    call_script_function(slot, name, 1, &argument, true);
}

// The seconds since the bound plot's run was triggered, or its duration once it is not running.
double seconds_since_trigger(SCRIPT_CALL& call)
{
    SOURCE& plot = call.bound_plot(false);
    SOURCE_LOCK hold(plot);
    return plot.owner->command == CMD_ACQUIRE ? plot.age_seconds() : plot.duration_seconds();
}

}  // namespace

void dispatch_script_events()
{
    v8::Isolate* isolate = script_isolate();
    if (isolate == nullptr)
        return;
    v8::HandleScope scope(isolate);
    for (SCRIPT_SLOT& slot : script_slots) {
        if (!slot.is_live())
            continue;
        for (int position = 0; position < MAX_SOURCES && position < count_loaded_sources(); ++position) {
            SOURCE* plot = source_at_display_position(position);
            if (plot == nullptr)
                continue;
            ACQ_EVENT event = ACQ_EVENT::none;
            int user_value = 0;
            bool success = false;
            bool setup_open = false;
            {
                SOURCE_LOCK hold(*plot);
                if (plot->owner != plot || plot->script != &slot || plot->pending_event == 0)
                    continue;
                event = event_of(plot->pending_event);
                if (event == ACQ_EVENT::none)
                    continue;
                success = plot->pending_event == 5;
                plot->pending_event = 0;
                user_value = plot->script_value;
                setup_open = plot->setup_open != 0;
            }
            switch (event) {
            case ACQ_EVENT::done: {
                v8::Local<v8::Value> arguments[] = {v8::Number::New(isolate, user_value), v8::Boolean::New(isolate, success)};
                call_script_function(slot, "EventAcqDone", 2, arguments, true);
                break;
            }
            case ACQ_EVENT::triggered:
                call_event(slot, "EventAcqTriggered", user_value);
                break;
            case ACQ_EVENT::setup:
                if (setup_open && slot.has_setup_handler)
                    call_event(slot, "EventAcqSetup", user_value);
                break;
            case ACQ_EVENT::none:
                break;
            }
        }
    }
}

void deliver_script_timer_events(int64_t tick_us, int64_t draw_start_us)
{
    v8::Isolate* isolate = script_isolate();
    if (isolate == nullptr)
        return;
    v8::HandleScope scope(isolate);
    for (SCRIPT_SLOT& slot : script_slots) {
        if (!slot.is_live() || slot.timer_period_us == 0 || slot.timer_due_us > tick_us)
            continue;
        bool called = false;
        for (int position = 0; position < MAX_SOURCES && position < count_loaded_sources(); ++position) {
            if (slot.timer_period_us == 0 || slot.terminated)
                break;
            SOURCE* plot = source_at_display_position(position);
            if (plot == nullptr)
                continue;
            int user_value = 0;
            {
                SOURCE_LOCK hold(*plot);
                if (plot->primary != plot || plot->script != &slot)
                    continue;
                user_value = plot->script_value;
            }
            call_event(slot, "EventTimer", user_value);
            called = true;
        }
        if (!slot.in_use)
            continue;
        if (!called) {
            if (!slot.keep_timer) {
                slot.timer_period_us = 0;
                continue;
            }
            call_event(slot, "EventTimer", 0);
            if (!slot.in_use)
                continue;
        }
        slot.timer_due_us = draw_start_us + slot.timer_period_us;
    }
}

void time_sleep(SCRIPT_CALL& call)
{
    const int64_t ms = rounded(call.number(0));
    // A negative sleep, or one that would carry the script clock past what its microseconds count.
    if (ms < 0 || ms > (std::numeric_limits<int64_t>::max() - script_timing.now_us()) / 1000)
        call.usage();
    sleep_unless_close_held(ms);
}

void time_set_timer(SCRIPT_CALL& call)
{
    SCRIPT_SLOT& slot = call.slot;
    const double msec = call.number(0);
    slot.keep_timer = 0;
    if (call.count() == 2)
        slot.keep_timer = call.flag(1) ? 1 : 0;
    const int64_t ms = rounded(msec);
    // Limited so that the microseconds fit.
    const int64_t period = ms > 0 ? std::min<int64_t>(ms, INT64_MAX / 1000) * 1000 : 0;
    if (period != 0) {
        for (const SCRIPT_SLOT& other : script_slots) {
            if (&other != &slot && other.is_live() && other.timer_period_us == period) {
                slot.timer_period_us = other.timer_period_us;
                slot.timer_due_us = other.timer_due_us;
                return;
            }
        }
    }
    if (period == slot.timer_period_us)
        return;
    slot.timer_period_us = period;
    slot.timer_due_us = script_timing.now_us();
}

void time_secs_since_trigger(SCRIPT_CALL& call) { call.result(seconds_since_trigger(call)); }

void time_mins_since_trigger(SCRIPT_CALL& call) { call.result(seconds_since_trigger(call) / 60); }

void time_hours_since_trigger(SCRIPT_CALL& call) { call.result(seconds_since_trigger(call) / 3600); }
