#include "calvaro/intref/intref_request.h"

void INTREF_READ_UNTIL::start_flush(const std::string& match, bool stop_when_silent, int timeout_ms, int max_lines,
                                    uint32_t now_ms)
{
    std::lock_guard guard(lock_);
    match_ = match.substr(0, 179);
    last_line_.clear();
    flush_ = true;
    stop_when_silent_ = stop_when_silent;
    timeout_ms_ = dropout_ms_ = timeout_ms;
    chars_ = 0;
    last_activity_ms_ = now_ms;
    lines_left_ = max_lines;
    active_ = true;
}

void INTREF_READ_UNTIL::start_readln(int timeout_ms, int dropout_ms, uint32_t now_ms)
{
    std::lock_guard guard(lock_);
    match_.clear();
    last_line_.clear();
    flush_ = false;
    stop_when_silent_ = false;
    timeout_ms_ = timeout_ms;
    dropout_ms_ = dropout_ms;
    chars_ = 0;
    last_activity_ms_ = now_ms;
    lines_left_ = 1;
    active_ = true;
}

bool INTREF_READ_UNTIL::active()
{
    std::lock_guard guard(lock_);
    return active_;
}

bool INTREF_READ_UNTIL::take_byte(uint32_t now_ms)
{
    std::lock_guard guard(lock_);
    if (!active_)
        return false;
    ++chars_;
    last_activity_ms_ = now_ms;
    return true;
}

bool INTREF_READ_UNTIL::take_line(const std::string& line)
{
    std::lock_guard guard(lock_);
    if (!active_)
        return false;
    last_line_ = line.substr(0, 179);
    if ((!match_.empty() && line.find(match_) != std::string::npos) || --lines_left_ <= 0)
        active_ = false;
    return !active_;
}

void INTREF_READ_UNTIL::abandon()
{
    std::lock_guard guard(lock_);
    active_ = false;
}

INTREF_READ_UNTIL::OUTCOME INTREF_READ_UNTIL::check(uint32_t now_ms)
{
    std::lock_guard guard(lock_);
    if (!active_)
        return OUTCOME::done;
    const int64_t quiet = static_cast<int64_t>(now_ms) - static_cast<int64_t>(last_activity_ms_);
    OUTCOME outcome = OUTCOME::waiting;
    if (flush_ && stop_when_silent_ && quiet > timeout_ms_)
        outcome = OUTCOME::empty;
    else if (!flush_ && chars_ > 0 && quiet > dropout_ms_)
        outcome = OUTCOME::dropout;
    else if (!flush_ && quiet > timeout_ms_)
        outcome = OUTCOME::timeout;
    if (outcome != OUTCOME::waiting)
        active_ = false;
    return outcome;
}

std::string INTREF_READ_UNTIL::last_line()
{
    std::lock_guard guard(lock_);
    return last_line_;
}

INTREF_READ_UNTIL::OUTCOME INTREF_READ_UNTIL::wait(const std::function<uint32_t()>& now_ms,
                                                   const std::function<void(int)>& sleep_ms,
                                                   const std::function<bool()>& link_alive)
{
    for (int pass = 0; pass < 50; ++pass) {
        const OUTCOME outcome = check(now_ms());
        if (outcome != OUTCOME::waiting)
            return outcome;
        if (!link_alive()) {
            abandon();
            return OUTCOME::context_lost;
        }
        sleep_ms(100);
    }
    abandon();
    return OUTCOME::gave_up;
}
