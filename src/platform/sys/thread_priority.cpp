#include "platform/sys/thread_priority.h"

#include <cerrno>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int STREAMING_NICE = -10;

id_t this_thread()
{
    return static_cast<id_t>(syscall(SYS_gettid));
}

}  // namespace

bool raise_thread_priority(int& previous)
{
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, this_thread());
    if (errno != 0)
        return false;
    if (setpriority(PRIO_PROCESS, this_thread(), STREAMING_NICE) != 0)
        return false;
    previous = nice;
    return true;
}

void restore_thread_priority(int previous)
{
    setpriority(PRIO_PROCESS, this_thread(), previous);
}
