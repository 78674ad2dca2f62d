// The streaming thread's priority: raised where permitted, and always given back.
#include "platform/sys/thread_priority.h"

#include <gtest/gtest.h>

#include <thread>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

int nice_of_this_thread()
{
    return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
}

TEST(ThreadPriority, RaisedWherePermittedAndGivenBack)
{
    std::thread([] {
        const int before = nice_of_this_thread();
        int kept = 12345;
        if (raise_thread_priority(kept)) {
            EXPECT_EQ(nice_of_this_thread(), -10);
            EXPECT_EQ(kept, before);
            restore_thread_priority(kept);
        } else {
            EXPECT_EQ(kept, 12345);   // refused: nothing changed
        }
        EXPECT_EQ(nice_of_this_thread(), before);
    }).join();
}

}  // namespace
