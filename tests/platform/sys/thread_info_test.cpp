#include "platform/sys/system_error.h"
#include "platform/sys/thread_info.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

std::string thread_name(pthread_t thread)
{
    char name[32] = {};
    pthread_getname_np(thread, name, sizeof name);
    return name;
}

__attribute__((noinline)) size_t headroom_one_frame_deeper()
{
    volatile char pad[4096];
    pad[0] = 1;
    return stack_headroom() + pad[0] - 1;
}

}  // namespace

TEST(ThreadInfo, NamesTheCallingOrAnotherThread)
{
    std::thread worker([] {
        EXPECT_EQ(set_thread_name("VXL acquisition thread", CALLING_THREAD), 0);
        EXPECT_EQ(thread_name(pthread_self()), "VXL acquisition");
        const int tid = static_cast<int>(syscall(SYS_gettid));
        EXPECT_EQ(set_thread_name("Refresh thread", tid), 0);
        EXPECT_EQ(thread_name(pthread_self()), "Refresh thread");
    });
    worker.join();
    EXPECT_NE(set_thread_name("nobody", 999999999), 0);
    EXPECT_EQ(set_thread_name(nullptr, CALLING_THREAD), EINVAL);
}

TEST(ThreadInfo, TheMainThreadKeepsTheProgramsName)
{
    // The program names its main thread too; the process must still be found by its own name.
    const std::string program = thread_name(pthread_self());
    ASSERT_EQ(static_cast<pid_t>(syscall(SYS_gettid)), getpid());
    EXPECT_EQ(set_thread_name("WinMain thread", CALLING_THREAD), 0);
    EXPECT_EQ(set_thread_name("WinMain thread", getpid()), 0);
    EXPECT_EQ(thread_name(pthread_self()), program);
    char comm[32] = {};
    FILE* file = std::fopen("/proc/self/comm", "r");
    ASSERT_NE(file, nullptr);
    ASSERT_NE(std::fgets(comm, sizeof comm, file), nullptr);
    std::fclose(file);
    EXPECT_EQ(std::string(comm), program + "\n");
}

TEST(ThreadInfo, StackHeadroomShrinksWithDepth)
{
    const size_t here = stack_headroom();
    EXPECT_GT(here, 16384u);
    EXPECT_LT(headroom_one_frame_deeper(), here - 4000);
}

TEST(SystemError, TextsForCodes)
{
    char buffer[64];
    EXPECT_STREQ(format_system_error(buffer, sizeof buffer, ENOENT), std::strerror(ENOENT));
    EXPECT_STREQ(format_system_error(buffer, sizeof buffer, 99999), "Hosed");
    char small[5];
    EXPECT_STREQ(format_system_error(small, sizeof small, 99999), "Hose");
    errno = EACCES;
    EXPECT_STREQ(format_system_error(nullptr, 0, 0), std::strerror(EACCES));
}
