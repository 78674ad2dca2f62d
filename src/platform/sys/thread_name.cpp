#include "platform/sys/thread_name.h"

#include <cstdio>

#include <pthread.h>

void set_thread_name(const char* name)
{
    char cut[16];
    std::snprintf(cut, sizeof cut, "%s", name ? name : "");
    pthread_setname_np(pthread_self(), cut);
}
