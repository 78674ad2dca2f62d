// A run's raised priority is best effort and leaves the thread as it found it.
#include "platform/sys/run_priority.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

int thread_nice() { return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid))); }

TEST(RunPriority, RestoresTheThreadsPriority)
{
    const int before = thread_nice();
    {
        RUN_PRIORITY raised;
        EXPECT_LE(thread_nice(), before);   // raised when allowed, else unchanged
    }
    EXPECT_EQ(thread_nice(), before);
}

}  // namespace
