// USTIMER: elapsed time in microseconds that never runs backwards, with an optional log file of
// time-stamped lines. The precise clock is checked against the millisecond tick at every reading;
// when the two disagree by more than 0.2 s the timer re-bases itself on the tick. When the clock
// sources are replaced by ones that stand behind the timer, it goes on from its last reading
// rather than standing still until they catch up.
// Plug-ins reach a timer through its C operation table (vxl/vxl.h).
#pragma once

#include "vxl/vxl.h"

#include <cstdarg>
#include <cstdint>
#include <memory>
#include <mutex>

class CPU_PIN;

struct USTIMER_STATS {
    int64_t jump_min = 0;       // smallest disagreement that caused a re-base (µs)
    int64_t jump_max = 0;       // largest disagreement that caused a re-base (µs)
    int64_t jump_count = 0;
    int64_t backward_min = 0;   // smallest (most negative) shortfall of a reading held back (µs)
    int64_t backward_count = 0;
};

class USTIMER : public VXL_USTIMER {
public:
    static constexpr int LOG_NAME_SIZE = 260;
    static constexpr int LINE_SIZE = 8192;

    // pin: restrict the calling thread to the first processor while the timer lives.
    // constant_offset_us: added to every result.
    explicit USTIMER(bool pin = false, int64_t constant_offset_us = 0);
    ~USTIMER();
    USTIMER(const USTIMER&) = delete;
    USTIMER& operator=(const USTIMER&) = delete;

    void reset();
    void lock();
    void unlock();
    int64_t elapsed_us();
    int64_t elapsed_ms();
    double elapsed_s();

    // A null name switches the log off; a name of 260 characters or more is refused and also
    // leaves the log off.
    void set_log_name(const char* name);
    // Appends a line to the log file (prefixed with the local date and time when it starts a
    // line) and returns the composed line.
    const char* log_printf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    const char* log_vprintf(const char* fmt, va_list args);

    USTIMER_STATS stats();

private:
    void follow_replaced_clocks();

    std::recursive_mutex mutex;
    std::unique_ptr<CPU_PIN> pin;
    int64_t rebase_offset_us = 0;
    int64_t counter_base = 0;   // microsecond clock at the last reset
    int64_t tick_base = 0;      // millisecond tick at construction
    int64_t last_counter = 0;
    int64_t last_tick = 0;
    int64_t last_result = 0;
    int64_t constant_offset_us;
    uint64_t clock_generation;   // of the clock sources the fields above were read from
    USTIMER_STATS statistics;
    char log_name[LOG_NAME_SIZE] = {};
    bool at_line_start = true;
    char line[LINE_SIZE] = {};
};

// The program's timer, handed to every plug-in.
extern USTIMER host_timer;
