// scripts/test's groups of sanitized tests: a group is ended as hung once none of its tests has
// started or finished for the stall bound, and never for the time its moving tests add up to. The
// groups here are small shell programs that print a test program's lines, with a bound of seconds.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "tree_paths.h"

namespace fs = std::filesystem;

namespace {

// Runs the script in bash and returns what it printed.
std::string run_bash(const fs::path& script)
{
    FILE* shell = ::popen(("bash '" + script.string() + "' 2>&1").c_str(), "r");
    if (shell == nullptr)
        return "popen failed";
    std::string output;
    char line[4096];
    while (std::fgets(line, sizeof line, shell) != nullptr)
        output += line;
    ::pclose(shell);
    return output;
}

TEST(SanitizedGroups, EndOnlyAGroupWhoseTestsStoppedMoving)
{
    const fs::path dir = fs::temp_directory_path() / ("varnex_groups_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // A stall bound of 3 s, and an overall cap of 20 s that ends the hung group should the stall go
    // unseen. The steady group takes twice the stall bound while a test of it starts or ends every
    // 0.2 s; the hung one stops inside its second test for good.
    std::ofstream(dir / "groups") << "set -euo pipefail\n"
                                     "parallel=2\n"
                                     "VARNEX_GROUP_STALL=3 VARNEX_GROUP_CAP=20\n"
                                     "source '" VARNEX_SOURCE_DIR "/scripts/sanitized_groups'\n"
                                     "sanitized 'Steady group:' '"
                                  << (dir / "steady.log").string()
                                  << "' bash -c 'for i in $(seq 30); do echo \"[ RUN      ] Steady.T$i\"; sleep 0.2; "
                                     "echo \"[       OK ] Steady.T$i\"; done; echo \"[  PASSED  ] 30 tests.\"'\n"
                                     "sanitized 'Hung group:' '"
                                  << (dir / "hung.log").string()
                                  << "' bash -c 'echo \"[ RUN      ] Hung.First\"; echo \"[       OK ] Hung.First\"; "
                                     "echo \"[ RUN      ] Hung.Second\"; exec sleep 600'\n"
                                     "if report_groups; then echo 'all passed'; else echo 'some failed'; fi\n";

    const std::string output = run_bash(dir / "groups");

    // The steady group ran its 30 tests, some 6 s, twice the stall bound, to their end.
    EXPECT_NE(output.find("[  PASSED  ] 30 tests."), std::string::npos) << output;
    // The hung one was ended, named as hung in the test that never finished.
    EXPECT_NE(output.find("HUNG: no test started or finished for "), std::string::npos) << output;
    EXPECT_NE(output.find("Ended during: Hung.Second"), std::string::npos) << output;
    EXPECT_NE(output.find("some failed"), std::string::npos) << output;
    fs::remove_all(dir);
}

}  // namespace
