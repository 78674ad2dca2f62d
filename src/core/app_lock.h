// The application-wide recursive lock, and the kind of lock that it and every slot's lock are.
// A slot's lock may be held while app_lock is taken, never the reverse.
#pragma once

#include <mutex>

// A recursive lock that the GUI thread can wait for safely. A worker that holds it may be
// waiting for the GUI thread itself (a message box it asked for); so while the lock is held
// elsewhere the GUI thread keeps running queued calls instead of blocking plainly. Other threads
// take it plainly.
class GUI_SAFE_LOCK {
public:
    void lock();
    bool try_lock() { return mutex_.try_lock(); }
    void unlock() { mutex_.unlock(); }

private:
    std::recursive_mutex mutex_;
};

extern GUI_SAFE_LOCK app_lock;
