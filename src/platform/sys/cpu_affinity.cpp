#include "platform/sys/cpu_affinity.h"

#include <pthread.h>
#include <sched.h>

struct CPU_PIN::SAVED {
    pthread_t thread;
    cpu_set_t mask;
};

CPU_PIN::CPU_PIN() = default;

CPU_PIN::~CPU_PIN() { restore(); }

bool CPU_PIN::pin_to_first_cpu()
{
    restore();
    auto s = std::make_unique<SAVED>();
    s->thread = pthread_self();
    if (pthread_getaffinity_np(s->thread, sizeof s->mask, &s->mask) != 0)
        return false;
    cpu_set_t first;
    CPU_ZERO(&first);
    CPU_SET(0, &first);
    if (pthread_setaffinity_np(s->thread, sizeof first, &first) != 0)
        return false;
    saved = std::move(s);
    return true;
}

void CPU_PIN::restore()
{
    if (!saved)
        return;
    pthread_setaffinity_np(saved->thread, sizeof saved->mask, &saved->mask);
    saved.reset();
}
