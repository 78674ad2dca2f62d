// A read-until request: while a run's acquisition thread owns the module's link, the UI thread
// asks it to flush until a text arrives, or to read one line, and waits for the answer. The
// acquisition thread feeds received bytes and lines in; the waiter checks the time-outs.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

class INTREF_READ_UNTIL {
public:
    enum class OUTCOME { waiting, done, empty, dropout, timeout, context_lost, gave_up };

    void start_flush(const std::string& match, bool stop_when_silent, int timeout_ms, int max_lines, uint32_t now_ms);
    void start_readln(int timeout_ms, int dropout_ms, uint32_t now_ms);
    bool active();

    // Acquisition side. A byte of the current line; false when no request is active.
    bool take_byte(uint32_t now_ms);
    // A complete, trimmed line; true when it ended the request (the caller stops consuming).
    bool take_line(const std::string& line);
    // A line overflow ends an active request.
    void abandon();

    // Waiter side: one look at the request.
    OUTCOME check(uint32_t now_ms);
    std::string last_line();

    // Waits up to 50 passes of sleep(100 ms); link_alive tells whether the run still owns the link.
    OUTCOME wait(const std::function<uint32_t()>& now_ms, const std::function<void(int)>& sleep_ms,
                 const std::function<bool()>& link_alive);

private:
    std::mutex lock_;
    std::string match_, last_line_;
    bool flush_ = false, stop_when_silent_ = false, active_ = false;
    int timeout_ms_ = 0, dropout_ms_ = 0, chars_ = 0, lines_left_ = 0;
    uint32_t last_activity_ms_ = 0;
};
