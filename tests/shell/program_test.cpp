// The whole program under the offscreen platform: started with a measurement file, asked to
// close by SIGTERM, it exits with 0, saves the file into its settings and opens it again on the
// next start. Started with a script and its parameters, it exits with the script's code. Its debug console reaches a UDP listener in datagrams of at most 511 bytes.
// Started without settings beside a masks.txt it may not read, it puts the default masks there.
#include "core/udp_transceiver.h"

#include "file_text.h"
#include "program_run.h"
#include "tree_paths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// In the child before the program starts: the program runs without root's right to read and
// write any file, as a user's program does. Refused to a process that is not root, which has
// neither right anyway.
void without_rights_to_every_file()
{
    for (const int right : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
        if (::prctl(PR_CAPBSET_DROP, right) != 0 && ::geteuid() == 0) {
            std::perror("PR_CAPBSET_DROP");
            ::_exit(126);
        }
}

class ProgramTest : public testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("varnex_program_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "config");
        fs::create_directories(dir / "state");
        fs::create_directories(dir / "My Runs");
        sample = dir / "My Runs" / "noise floor.vxm";
        fs::copy_file(fs::path(VARNEX_SOURCE_DIR) / "data/samples/tic_noise_floor.vxm", sample);
        environment = {{"QT_QPA_PLATFORM", "offscreen"},
                       {"XDG_CONFIG_HOME", (dir / "config").string()},
                       {"XDG_STATE_HOME", (dir / "state").string()},
                       {"VARNEX_LOG", (dir / "log.txt").string()}};
    }
    void TearDown() override { fs::remove_all(dir); }

    // A start-up script whose EventRunScript runs the statements.
    fs::path script_running(const std::string& statements) const
    {
        const fs::path script = dir / "My Runs" / "t.js";
        std::ofstream(script) << "function EventRunScript() {\n" << statements << "}\n";
        return script;
    }

    fs::path dir;
    fs::path sample;
    std::map<std::string, std::string> environment;
};

TEST_F(ProgramTest, ClosesCleanlyOnSigtermSavesTheOpenFileAndReopensItOnTheNextStart)
{
    const std::string loaded = "thread ended in state 5: " + sample.string();
    {
        ProgramRun run({sample.string()}, environment);
        ASSERT_TRUE(wait_for_text(dir / "log.txt", loaded)) << read_all(dir / "log.txt");
        // Process lists find the program by its name, whatever its threads are called.
        EXPECT_EQ(read_all(fs::path("/proc") / std::to_string(run.pid) / "comm"), "varnex64\n");
        EXPECT_EQ(run.terminate(), 0);
    }
    const std::string settings = read_all(dir / "config/varnex/varnex.ini");
    EXPECT_NE(settings.find("\"VXM_source\" " + sample.string() + "\n"), std::string::npos) << settings;
    EXPECT_NE(read_all(dir / "log.txt").find("Final exit OK"), std::string::npos);

    fs::remove(dir / "log.txt");
    ProgramRun again({}, environment);
    EXPECT_TRUE(wait_for_text(dir / "log.txt", loaded)) << read_all(dir / "log.txt");
    EXPECT_EQ(again.terminate(), 0);
}

TEST_F(ProgramTest, ACommandLineScriptReadsItsParametersAndEndsTheProgramWithItsCode)
{
    const fs::path script = script_running("  Print('parameters: ' + ScriptParamCount());\n"
                                           "  FileExitApplication(3);\n");
    ProgramRun run({script.string(), "a", "b"}, environment);
    EXPECT_EQ(run.wait_for_exit(), 3);
    const std::string log = read_all(dir / "log.txt");
    EXPECT_NE(log.find("parameters: 2"), std::string::npos) << log;
    EXPECT_NE(log.find("Final exit OK"), std::string::npos) << log;
}

TEST_F(ProgramTest, TheDebugConsoleSendsWhatTheProgramPrintsToTheListener)
{
    UDPXCVR listener(0);
    ASSERT_TRUE(listener.set_receive_timeout(200));
    environment["DEBUG_UCON"] = "1";
    environment["VARNEX_DEBUG"] = "127.0.0.1";
    environment["VARNEX_DEBUGPORT"] = std::to_string(listener.bound_port());

    ProgramRun run({sample.string()}, environment);
    ASSERT_TRUE(wait_for_text(dir / "log.txt", "thread ended in state 5"));
    EXPECT_EQ(run.terminate(), 0);

    std::string received;
    size_t largest = 0;
    char buffer[4096];
    for (long n; (n = listener.receive(buffer, sizeof buffer, nullptr)) > 0;) {
        largest = std::max(largest, static_cast<size_t>(n));
        received.append(buffer, static_cast<size_t>(n));
    }
    EXPECT_LE(largest, 511u);
    EXPECT_GT(largest, 0u);
    EXPECT_NE(received.find("Varnex"), std::string::npos) << "the console's banner";
    EXPECT_NE(received.find("thread ended in state 5"), std::string::npos) << received;
}

// A start without varnex.ini meets a masks.txt that its user may not read: the default masks take
// its place, readable again, and the start never calls the old one found. The program runs
// without root's right to read any file, as a user's program does.
TEST_F(ProgramTest, AStartWithoutSettingsCopiesTheDefaultMasksOverAnUnreadableMasksFile)
{
    const fs::path masks = dir / "config/varnex/masks.txt";
    fs::create_directories(masks.parent_path());
    std::ofstream(masks) << "mask Mine\nt (1,-90) (1000,-140)\n";
    fs::permissions(masks, fs::perms::none);
    ASSERT_FALSE(fs::exists(dir / "config/varnex/varnex.ini"));

    ProgramRun run({}, environment, without_rights_to_every_file);
    // The start's line on masks.txt, whichever it is.
    ASSERT_TRUE(wait_for_text(dir / "log.txt", masks.string() + " ")) << read_all(dir / "log.txt");
    EXPECT_EQ(run.terminate(), 0);
    const std::string log = read_all(dir / "log.txt");
    EXPECT_NE(log.find(masks.string() + " not found, copying from "), std::string::npos) << log;
    EXPECT_EQ(log.find(masks.string() + " found"), std::string::npos) << log;
    EXPECT_EQ(read_all(masks), read_all(fs::path(VARNEX_SOURCE_DIR) / "data/default_masks.txt"));
    EXPECT_EQ(fs::status(masks).permissions() & fs::perms::owner_read, fs::perms::owner_read);
}

// A start that runs a script while its settings file cannot be read: no box holds the script, which
// runs at once; the start says which file and why on the console and in the log, and so does the
// save at the script's end when it fails, which turns the script's code 0 into 1.
TEST_F(ProgramTest, AScriptedStartWhoseSettingsFileCannotBeReadRunsAndSaysWhy)
{
    const fs::path script = script_running("  Print('script ran');\n"
                                           "  FileExitApplication(0);\n");
    const fs::path settings = dir / "config/varnex/varnex.ini";
    const std::string saved_in = "Couldn't save the settings in " + (dir / "config/varnex/").string() + ": ";
    struct CASE {
        const char* what;
        std::function<void()> plant;
        std::string read_reason;
        std::string save_failure;   // empty when the save replaces what was planted
    };
    const CASE cases[] = {
        {"a folder", [&] { fs::create_directory(settings); }, "it is a folder",
         "File '" + settings.string() + "' could not be opened for writing: Is a directory"},
        {"a FIFO", [&] { ::mkfifo(settings.c_str(), 0600); }, "it is a FIFO, not a regular file", ""},
        {"a link to nothing", [&] { fs::create_symlink(dir / "gone.ini", settings); },
         "it is a link to " + (dir / "gone.ini").string() + ", which does not exist", ""},
        {"a file its user may not read",
         [&] {
             std::ofstream(settings) << "\"INI_max_FPS\" 20\n";
             fs::permissions(settings, fs::perms::none);
         },
         "Permission denied", "File '" + settings.string() + "' could not be opened for writing: Permission denied"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir / "config/varnex");
        fs::create_directories(dir / "config/varnex");
        fs::remove(dir / "log.txt");
        c.plant();
        ProgramRun run({script.string()}, environment, without_rights_to_every_file);
        const int code = run.wait_for_exit();
        const std::string log = read_all(dir / "log.txt");
        // A start held by a box is held alike whatever was planted: one wait for it is enough.
        ASSERT_NE(code, -1) << "the start or the end was held:\n" << log;
        EXPECT_EQ(code, c.save_failure.empty() ? 0 : 1);
        EXPECT_NE(log.find("File '" + settings.string() + "' could not be opened for reading: " + c.read_reason),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("script ran"), std::string::npos) << log;
        if (c.save_failure.empty()) {
            EXPECT_EQ(log.find(saved_in), std::string::npos) << log;
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(settings)));
        } else {
            EXPECT_NE(log.find(saved_in + c.save_failure), std::string::npos) << log;
        }
    }
}

}  // namespace
