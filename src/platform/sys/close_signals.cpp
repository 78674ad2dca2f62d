#include "platform/sys/close_signals.h"

#include <atomic>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::atomic<bool> close_signal{false};
std::atomic<bool> unasked_end{false};
std::atomic<bool> question_open{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

// The pipe that wakes a waiting event loop: read end, write end.
int wake[2] = {-1, -1};

void note_close_signal(int number)
{
    const int saved = errno;
    // Noted before the close signal itself, so that whoever takes the signal finds this too.
    if (number == SIGTERM || question_open.load())
        unasked_end.store(true);
    close_signal.store(true);
    // A full pipe already wakes the reader.
    [[maybe_unused]] const ssize_t written = ::write(wake[1], "x", 1);
    errno = saved;
}

void drain_wake_pipe()
{
    char bytes[64];
    while (::read(wake[0], bytes, sizeof bytes) > 0) {
    }
}

}  // namespace

bool install_close_signal_handlers()
{
    if (wake[0] < 0 && ::pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0)
        wake[0] = wake[1] = -1;
    struct sigaction action = {};
    action.sa_handler = note_close_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigset_t handled;
    sigemptyset(&handled);
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        // A signal ignored from the start stays ignored, as the shell's conventions ask: nohup
        // ignores the hang-up, a non-interactive shell SIGINT in the jobs it starts in the background.
        struct sigaction started = {};
        if (sigaction(number, nullptr, &started) == 0 && started.sa_handler == SIG_IGN)
            continue;
        sigaction(number, &action, nullptr);
        sigaddset(&handled, number);
    }
    // One blocked by whatever started the program (blocked signals pass through exec) would never
    // reach its handler: the program could then be ended by nothing but SIGKILL.
    pthread_sigmask(SIG_UNBLOCK, &handled, nullptr);
    return wake[0] >= 0;
}

bool take_close_signal()
{
    // Drained first: a signal noted after this take leaves its byte to wake the reader again.
    if (wake[0] >= 0)
        drain_wake_pipe();
    return close_signal.exchange(false);
}

int close_signal_descriptor() { return wake[0]; }

bool close_signal_noted() { return close_signal.load(); }

void set_close_question_open(bool open) { question_open.store(open); }

bool take_unasked_end() { return unasked_end.exchange(false); }

bool unasked_end_noted() { return unasked_end.load(); }
