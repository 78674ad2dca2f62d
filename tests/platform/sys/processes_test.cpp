#include "platform/sys/processes.h"

#include "core/wait_until.h"
#include "platform/sys/scoped_env.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <poll.h>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(SysProcesses, SpawnWaitsAndReportsTheExitStatus)
{
    int status = -1;
    EXPECT_EQ(spawn_process({"sh", "-c", "exit 7"}, true, &status), 0);
    EXPECT_EQ(status, 7);
    EXPECT_EQ(spawn_process({"sh", "-c", "kill -TERM $$"}, true, &status), 0);
    EXPECT_EQ(status, 128 + 15);
    EXPECT_EQ(spawn_process({"varnex-no-such-program"}, true, &status), ENOENT);
    EXPECT_EQ(spawn_process({}, true, &status), EINVAL);
}

TEST(SysProcesses, AStartedProgramsDescriptorTurnsReadableAtItsEnd)
{
    STARTED_PROGRAM program;
    int watch_error = -1;
    ASSERT_EQ(program.start({"sh", "-c", "exit 3"}, &watch_error), 0);
    ASSERT_EQ(watch_error, 0);
    pollfd ended = {program.descriptor(), POLLIN, 0};
    EXPECT_EQ(::poll(&ended, 1, 20'000), 1);
    int status = -1;
    EXPECT_EQ(program.wait(&status), 0);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(STARTED_PROGRAM().start({"varnex-no-such-program"}, &watch_error), ENOENT);
}

TEST(SysProcesses, OpenDocumentHandsThePathToXdgOpen)
{
    // A stand-in xdg-open early in PATH writes its argument where the test can see it.
    const fs::path bin = fs::temp_directory_path() / ("varnex-bin-" + std::to_string(getpid()));
    fs::create_directories(bin);
    const fs::path seen = bin / "seen";
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s' \"$1\" > " << (bin / "partial").string() << " && mv "
                                    << (bin / "partial").string() << " " << seen.string() << "\n";
    fs::permissions(bin / "xdg-open", fs::perms(0755));
    ScopedEnv path("PATH", (bin.string() + ":" + std::getenv("PATH")).c_str());

    ASSERT_EQ(open_document("/some where/readme.htm"), 0);
    EXPECT_TRUE(wait_until([&] { return fs::exists(seen); }));
    std::ifstream in(seen);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "/some where/readme.htm");
    EXPECT_EQ(open_document(""), EINVAL);
    fs::remove_all(bin);
}
