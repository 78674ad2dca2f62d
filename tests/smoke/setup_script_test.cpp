// scripts/setup on a machine where another program is using the package manager: it waits for
// the lock, saying so, instead of failing on apt-get's first try. The package manager is apt's
// configuration pointed at a scratch folder, with stand-ins for the commands that would change
// the machine.
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "tree_paths.h"

namespace fs = std::filesystem;

namespace {

void write_command(const fs::path& path, const std::string& body)
{
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path, fs::perms::owner_all);
}

std::string read_all(const fs::path& path)
{
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

TEST(SetupScript, WaitsForThePackageManagersLockAndSaysSo)
{
    const fs::path dir = fs::temp_directory_path() / ("varnex_setup_" + std::to_string(getpid()));
    fs::remove_all(dir);
    for (const char* sub : {"bin", "dpkg", "lists", "archives"})
        fs::create_directories(dir / sub);
    std::ofstream(dir / "dpkg" / "status");
    std::ofstream(dir / "apt.conf") << "Dir::State::status \"" << (dir / "dpkg" / "status").string() << "\";\n"
                                    << "Dir::State::lists \"" << (dir / "lists").string() << "/\";\n"
                                    << "Dir::Cache::archives \"" << (dir / "archives").string() << "/\";\n";
    const fs::path log = dir / "log";
    // Every package missing; apt-get and sudo only leave a line in the log.
    write_command(dir / "bin" / "dpkg-query", "exit 1");
    write_command(dir / "bin" / "apt-get", "echo \"apt-get $*\" >> '" + log.string() + "'");
    write_command(dir / "bin" / "sudo", "exec \"$@\"");
    write_command(dir / "bin" / "locale", "echo de_DE.utf8");

    // The test process holds dpkg's lock as an automatic update would.
    const int lock = ::open((dir / "dpkg" / "lock-frontend").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0640);
    ASSERT_GE(lock, 0);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(lock, F_SETLK, &whole), 0);

    const std::string command = "APT_CONFIG='" + (dir / "apt.conf").string() + "' PATH='" + (dir / "bin").string() +
                                ":'\"$PATH\" bash '" + VARNEX_SOURCE_DIR + "/scripts/setup' 2>&1";
    FILE* setup = ::popen(command.c_str(), "r");
    ASSERT_NE(setup, nullptr);
    std::string output;
    char line[4096];
    while (output.find("waiting for it") == std::string::npos && std::fgets(line, sizeof line, setup) != nullptr)
        output += line;
    std::ofstream(log, std::ios::app) << "released\n";
    ::close(lock);
    while (std::fgets(line, sizeof line, setup) != nullptr)
        output += line;
    EXPECT_EQ(::pclose(setup), 0) << output;

    EXPECT_NE(output.find("setup: the package manager is in use by process " + std::to_string(getpid()) + " ("),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("setup: the package manager is free"), std::string::npos) << output;
    const std::string calls = read_all(log);
    EXPECT_EQ(calls.rfind("released\napt-get ", 0), 0u) << "apt-get ran while the lock was held:\n" << calls;
    EXPECT_NE(calls.find(" update -qq\n"), std::string::npos) << calls;
    EXPECT_NE(calls.find(" install -y -qq --no-install-recommends "), std::string::npos) << calls;
    fs::remove_all(dir);
}

}  // namespace
