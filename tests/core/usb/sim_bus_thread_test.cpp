// The simulator's bus thread carries a name of its own, so that a process list (and the live
// figure in bench/calvaro_live.sh) tells the simulated instruments' processor time from the
// program's.
#include "usb_test_support.h"

#include "core/wait_until.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

TEST(SimulatorBus, ItsThreadIsNamedApartFromTheProgramsThreads)
{
    PLUGGED plugged("NAMED1");
    // The thread names itself once it runs.
    const auto named = [] {
        int count = 0;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
            std::string name;
            std::getline(std::ifstream(task.path() / "comm"), name);
            count += name == "usbsim bus";
        }
        return count;
    };
    EXPECT_TRUE(wait_until([&] { return named() == 1; }));
    EXPECT_EQ(named(), 1);
}

}  // namespace
