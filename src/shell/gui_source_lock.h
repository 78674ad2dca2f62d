// A slot's lock with its nesting counter, taken on the GUI thread: while a worker holds the lock
// the GUI thread keeps answering the worker's queued calls (message boxes), so neither waits for
// ever (platform/ui/ui_app.h).
#pragma once

#include "model/source.h"
#include "platform/ui/ui_app.h"

class GUI_SOURCE_LOCK {
public:
    explicit GUI_SOURCE_LOCK(SOURCE& s) : source_(s)
    {
        ui_lock(source_.lock);
        source_.lock_count++;
    }
    ~GUI_SOURCE_LOCK()
    {
        source_.lock_count--;
        source_.lock.unlock();
    }
    GUI_SOURCE_LOCK(const GUI_SOURCE_LOCK&) = delete;
    GUI_SOURCE_LOCK& operator=(const GUI_SOURCE_LOCK&) = delete;

private:
    SOURCE& source_;
};
