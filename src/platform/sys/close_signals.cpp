#include "platform/sys/close_signals.h"

#include <atomic>
#include <csignal>

namespace {

std::atomic<bool> close_signal{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

void note_close_signal(int) { close_signal.store(true); }

}  // namespace

void install_close_signal_handlers()
{
    struct sigaction action = {};
    action.sa_handler = note_close_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

bool take_close_signal() { return close_signal.exchange(false); }
