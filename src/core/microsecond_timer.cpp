#include "core/microsecond_timer.h"

#include "core/reporting.h"
#include "core/time_text.h"
#include "platform/sys/clocks.h"
#include "platform/sys/cpu_affinity.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int64_t JUMP_LIMIT_US = 200000;

USTIMER* self(VXL_USTIMER* t) { return static_cast<USTIMER*>(t); }

const char* op_log_printf(VXL_USTIMER* t, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    const char* line = self(t)->log_vprintf(fmt, args);
    va_end(args);
    return line;
}

const VXL_USTIMER_OPS timer_ops = {
    [](VXL_USTIMER* t) { self(t)->reset(); },
    [](VXL_USTIMER* t) { self(t)->lock(); },
    [](VXL_USTIMER* t) { self(t)->unlock(); },
    [](VXL_USTIMER* t) { delete self(t); },
    [](VXL_USTIMER* t) { return self(t)->elapsed_us(); },
    [](VXL_USTIMER* t) { return self(t)->elapsed_ms(); },
    [](VXL_USTIMER* t) { return self(t)->elapsed_s(); },
    [](VXL_USTIMER* t, const char* name) { self(t)->set_log_name(name); },
    op_log_printf,
    [](VXL_USTIMER* t, const char* fmt, va_list args) { return self(t)->log_vprintf(fmt, args); },
};

}  // namespace

USTIMER host_timer;

USTIMER::USTIMER(bool pin_thread, int64_t constant_offset)
    : VXL_USTIMER{&timer_ops}, constant_offset_us(constant_offset), clock_generation(clock_sources_generation())
{
    if (pin_thread) {
        pin = std::make_unique<CPU_PIN>();
        pin->pin_to_first_cpu();
    }
    reset();
    tick_base = last_tick = monotonic_ms();
}

USTIMER::~USTIMER() = default;

void USTIMER::reset()
{
    std::lock_guard guard(mutex);
    counter_base = last_counter = monotonic_us();
}

void USTIMER::lock() { mutex.lock(); }

void USTIMER::unlock() { mutex.unlock(); }

void USTIMER::follow_replaced_clocks()
{
    const uint64_t generation = clock_sources_generation();
    if (generation == clock_generation)
        return;
    clock_generation = generation;
    if (monotonic_us() - counter_base + rebase_offset_us >= last_result)
        return;
    // The new clocks stand behind the last reading: they count on from it.
    reset();
    last_tick = monotonic_ms();
    tick_base = last_tick - last_result / 1000;
    rebase_offset_us = last_result;
}

int64_t USTIMER::elapsed_us()
{
    std::lock_guard guard(mutex);
    follow_replaced_clocks();
    const int64_t now = monotonic_us();
    int64_t since = now - counter_base;
    const int64_t step = now - last_counter;
    last_counter = now;

    // Every quantity is 64-bit, so neither a long gap between readings nor a long uptime can
    // wrap into a false jump.
    const int64_t tick = monotonic_ms();
    const int64_t difference = (tick - last_tick) * 1000 - step;
    last_tick = tick;
    if (difference < -JUMP_LIMIT_US || difference > JUMP_LIMIT_US) {
        rebase_offset_us = (tick - tick_base) * 1000;
        if (statistics.jump_count == 0 || difference < statistics.jump_min)
            statistics.jump_min = difference;
        if (statistics.jump_count == 0 || difference > statistics.jump_max)
            statistics.jump_max = difference;
        ++statistics.jump_count;
        reset();
        since = 0;
    }

    int64_t result = since + rebase_offset_us;
    if (result < last_result) {
        const int64_t shortfall = result - last_result;
        if (statistics.backward_count == 0 || shortfall < statistics.backward_min)
            statistics.backward_min = shortfall;
        ++statistics.backward_count;
        result = last_result;
    } else {
        last_result = result;
    }
    return result + constant_offset_us;
}

int64_t USTIMER::elapsed_ms() { return elapsed_us() / 1000; }

double USTIMER::elapsed_s() { return static_cast<double>(elapsed_us()) * 1e-6; }

void USTIMER::set_log_name(const char* name)
{
    const bool too_long = name && std::strlen(name) >= LOG_NAME_SIZE;
    {
        std::lock_guard guard(mutex);
        log_name[0] = 0;
        if (name && !too_long)
            std::strcpy(log_name, name);
    }
    if (too_long)
        VX_warning_printf("Timer log not opened: path longer than %d characters", LOG_NAME_SIZE - 1);
}

const char* USTIMER::log_printf(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    const char* result = log_vprintf(fmt, args);
    va_end(args);
    return result;
}

const char* USTIMER::log_vprintf(const char* fmt, va_list args)
{
    std::lock_guard guard(mutex);
    char text[LINE_SIZE];
    if (fmt)
        std::vsnprintf(text, sizeof text, fmt, args);
    else
        std::snprintf(text, sizeof text, "%s", MISSING_TEXT);

    if (!at_line_start || text[0] == '\n') {
        std::snprintf(line, sizeof line, "%s", text);
    } else {
        char now[128];
        format_date_time(now, sizeof now, 0, nullptr, nullptr);
        cut_printf(line, sizeof line, "[%s] %s", now, text);
    }
    strip_ansi_escapes(line);

    if (log_name[0]) {
        if (FILE* f = std::fopen(log_name, "a")) {
            std::fputs(line, f);
            std::fclose(f);
        }
    }
    const size_t length = std::strlen(line);
    at_line_start = length > 0 && line[length - 1] == '\n';
    return line;
}

USTIMER_STATS USTIMER::stats()
{
    std::lock_guard guard(mutex);
    return statistics;
}
