// What the program's status line, and a script's ScriptLastStatusMsg(), would show of a run: the
// last status, warning or failure the plug-in reported while the object lives (debug lines are
// not shown there). Reports still reach the services they had; those come back with the object.
#pragma once

#include "calvaro/host/host_binding.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

class STATUS_LINE {
public:
    STATUS_LINE() : saved_(calvaro_host)
    {
        lines_.clear();
        saved_status_ = calvaro_host.status_printf;
        saved_warning_ = calvaro_host.warning_printf;
        saved_failure_ = calvaro_host.failure_printf;
        calvaro_host.status_printf = status;
        calvaro_host.warning_printf = warning;
        calvaro_host.failure_printf = failure;
    }
    ~STATUS_LINE() { calvaro_host = saved_; }
    STATUS_LINE(const STATUS_LINE&) = delete;
    STATUS_LINE& operator=(const STATUS_LINE&) = delete;

    std::string last() const
    {
        std::lock_guard hold(lock_);
        return lines_.empty() ? std::string() : lines_.back();
    }
    // How many of the lines shown start with `prefix`.
    int shown(const std::string& prefix) const
    {
        std::lock_guard hold(lock_);
        int n = 0;
        for (const std::string& line : lines_)
            n += line.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }

private:
    static void show(VX_printf_fn to, const char* fmt, va_list args)
    {
        char text[2048];
        std::vsnprintf(text, sizeof text, fmt, args);
        {
            std::lock_guard hold(lock_);
            lines_.emplace_back(text);
        }
        to("%s", text);
    }
    static void status(const char* fmt, ...)
    {
        va_list args;
        va_start(args, fmt);
        show(saved_status_, fmt, args);
        va_end(args);
    }
    static void warning(const char* fmt, ...)
    {
        va_list args;
        va_start(args, fmt);
        show(saved_warning_, fmt, args);
        va_end(args);
    }
    static void failure(const char* fmt, ...)
    {
        va_list args;
        va_start(args, fmt);
        show(saved_failure_, fmt, args);
        va_end(args);
    }

    static inline std::mutex lock_;
    static inline std::vector<std::string> lines_;
    static inline VX_printf_fn saved_status_ = nullptr, saved_warning_ = nullptr, saved_failure_ = nullptr;
    const CALVARO_HOST saved_;
};
