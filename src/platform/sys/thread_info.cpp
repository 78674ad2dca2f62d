#include "platform/sys/thread_info.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

int set_thread_name(const char* name, int thread_id)
{
    if (name == nullptr)
        return EINVAL;
    // The main thread's name is the process's: ps, top and pgrep find the program by it.
    const pid_t tid = thread_id == CALLING_THREAD ? gettid() : thread_id;
    if (tid == getpid())
        return 0;
    char short_name[16];
    std::snprintf(short_name, sizeof short_name, "%s", name);
    if (thread_id == CALLING_THREAD)
        return pthread_setname_np(pthread_self(), short_name);
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/comm", thread_id);
    FILE* file = std::fopen(path, "w");
    if (file == nullptr)
        return errno;
    const bool written = std::fputs(short_name, file) >= 0;
    return std::fclose(file) != 0 || !written ? EIO : 0;
}

size_t stack_headroom()
{
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return 0;
    void* low = nullptr;
    size_t size = 0;
    const int error = pthread_attr_getstack(&attr, &low, &size);
    pthread_attr_destroy(&attr);
    const char marker = 0;
    const char* here = &marker;
    const char* bottom = static_cast<const char*>(low);
    if (error != 0 || here < bottom || here >= bottom + size)
        return 0;
    return static_cast<size_t>(here - bottom);
}
