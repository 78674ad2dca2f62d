// A second program started from a test: it reports what it is asked to, in the test's
// environment, and a child that ends or falls silent fails the waiting test at once or at the
// bound, never holding it.
#include "child_program.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace {

const CHILD_ROLE says_its_folders("say its folders", [](int report_fd) -> int {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* set_by_test = std::getenv("VARNEX_TEST_SET_LATE");
    report_line(report_fd, runtime ? runtime : "(none)");
    report_line(report_fd, set_by_test ? set_by_test : "(none)");
    const std::string scratch = (std::filesystem::temp_directory_path() / "made-by-child").string();
    std::ofstream(scratch) << "x";
    report_line(report_fd, scratch);
    for (;;)
        ::pause();
});
const CHILD_ROLE ends_silent("end without a word", [](int) -> int { return 7; });
const CHILD_ROLE crashes("crash", [](int) -> int { std::abort(); });
const CHILD_ROLE stays_silent("stay silent", [](int) -> int {
    for (;;)
        ::pause();
});

TEST(ChildProgram, PlaysItsRoleInTheTestsEnvironmentAndLeavesNoFiles)
{
    ::setenv("VARNEX_TEST_SET_LATE", "after the start", 1);
    std::string scratch;
    {
        CHILD_PROGRAM child("say its folders");
        EXPECT_EQ(child.next_line(), std::getenv("XDG_RUNTIME_DIR"));
        EXPECT_EQ(child.next_line(), "after the start");
        scratch = child.next_line();
        EXPECT_TRUE(std::filesystem::exists(scratch)) << scratch;
    }
    ::unsetenv("VARNEX_TEST_SET_LATE");
    EXPECT_FALSE(std::filesystem::exists(scratch)) << scratch;
}

TEST(ChildProgram, AChildThatEndsOrFallsSilentFailsTheWaitSayingWhy)
{
    struct CASE {
        const char* role;
        std::chrono::milliseconds bound;
        const char* said;
    };
    const CASE cases[] = {
        {"end without a word", CHILD_PROGRAM::REPORT_BOUND, "ended without reporting: it exited with code 7"},
        {"crash", CHILD_PROGRAM::REPORT_BOUND, "ended without reporting: it was ended by Aborted"},
        {"stay silent", std::chrono::milliseconds(200), "reported nothing within 200 ms: it is killed"},
        {"no such role", CHILD_PROGRAM::REPORT_BOUND, "ended without reporting: it exited with code 2"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.role);
        CHILD_PROGRAM child(c.role);
        std::string line = "unset";
        EXPECT_NONFATAL_FAILURE(line = child.next_line(c.bound), c.said);
        EXPECT_EQ(line, "");
        EXPECT_EQ(child.pid, -1) << "the child is reaped";
    }
}

}  // namespace
