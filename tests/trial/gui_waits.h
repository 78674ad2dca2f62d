// Waiting on the wall clock for the whole program's GUI thread, from a test's own thread.
#pragma once

#include "platform/ui/ui_app.h"

#include <chrono>
#include <functional>
#include <thread>

// Waits on the wall clock until the test holds on the GUI thread, at most `seconds`. While the
// GUI thread takes no calls (the program has not started yet, or its run has ended), the test
// counts as not holding.
inline bool wait_on_gui(const std::function<bool()>& test, int seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        bool holds = false;
        if (run_on_gui_thread([&] { holds = test(); }) && holds)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}
