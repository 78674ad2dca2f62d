// The exit request in the running process: the settings are saved, unless Shift is held,
// which leaves the settings file as it was, byte for byte; runs still going are all told to stop
// before the exit waits for any of them, and the window says meanwhile that the program ends.
#include "shell/startup.h"

#include "model/host/temp_files.h"
#include "platform/ui/top_window.h"
#include "platform/ui/ui_app.h"
#include "platform/ui/virtual_keys.h"
#include "settings/settings.h"
#include "shell/shell_flags.h"

#include "file_text.h"
#include "shell_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class ExitRequestTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        dir = fs::temp_directory_path() / ("exit_request_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        std::snprintf(app_folders.LOCDATA, sizeof app_folders.LOCDATA, "%s/", dir.c_str());
        std::ofstream(dir / "varnex.ini", std::ios::binary) << "; kept as it is\r\n\"INI_max_FPS\" 33\r\n";
        quit_requested = true;   // no unsaved-data question
    }
    void TearDown() override
    {
        ui::set_key_state_source(nullptr);
        quit_requested = false;
        INI_delete_attrs = 0;
        fs::remove_all(dir);
        UiTest::TearDown();
    }
    fs::path dir;
};

TEST_F(ExitRequestTest, ShiftHeldLeavesTheSettingsFileByteIdentical)
{
    const std::string before = read_all(dir / "varnex.ini");
    ui::set_key_state_source([](int key) { return key == vk::shift; });
    EXPECT_EQ(exit_application(), 1);
    EXPECT_EQ(read_all(dir / "varnex.ini"), before);
}

TEST_F(ExitRequestTest, WithoutShiftTheSettingsAreSaved)
{
    ui::set_key_state_source([](int) { return false; });
    INI_max_FPS = 42;
    EXPECT_EQ(exit_application(), 1);
    const std::string saved = read_all(dir / "varnex.ini");
    EXPECT_NE(saved.find("\"INI_max_FPS\" 42"), std::string::npos) << saved;
}

TEST_F(ExitRequestTest, TheResetQuestionDeletesEverySettingsFileOnlyOnYes)
{
    ui::set_key_state_source([](int) { return false; });
    std::ofstream(dir / "acqopts.ini") << "\"Bins\" 29\n";
    std::ofstream(dir / "Plugin.INI") << "x\n";
    std::ofstream(dir / "masks.txt") << "kept\n";
    INI_delete_attrs = 1;

    ShownMessage seen;
    answer_next(id_no, &seen);
    EXPECT_EQ(exit_application(), 1);
    EXPECT_EQ(seen.caption, "Exiting from Varnex");
    EXPECT_TRUE(fs::exists(dir / "varnex.ini"));
    EXPECT_TRUE(fs::exists(dir / "Plugin.INI"));

    answer_next(id_yes);
    EXPECT_EQ(exit_application(), 1);
    for (const char* name : {"varnex.ini", "acqopts.ini", "Plugin.INI"})
        EXPECT_FALSE(fs::exists(dir / name)) << name;
    EXPECT_TRUE(fs::exists(dir / "masks.txt"));
}

}  // namespace

TEST_F(ExitRequestTest, TheHostsTemporaryFilesAreDeletedUnlessShiftIsHeld)
{
    const VXTEMPFN* kept = VX_tempfile_name(".txt");
    ASSERT_NE(kept, nullptr);
    const std::string kept_name = kept->name();
    ASSERT_TRUE(fs::exists(kept_name));
    ui::set_key_state_source([](int key) { return key == vk::shift; });
    EXPECT_EQ(exit_application(), 1);
    EXPECT_TRUE(fs::exists(kept_name));
    EXPECT_EQ(temp_file_count(), 1);

    const VXTEMPFN* second = VX_tempfile_name(nullptr);
    ASSERT_NE(second, nullptr);
    const std::string second_name = second->name();
    ui::set_key_state_source([](int) { return false; });
    EXPECT_EQ(exit_application(), 1);
    EXPECT_FALSE(fs::exists(kept_name));
    EXPECT_FALSE(fs::exists(second_name));
    EXPECT_EQ(temp_file_count(), 0);
}

namespace {

constexpr int RUNS = 3;

// Whether every run of the test has been told to stop, kept once seen: the exit lets a stopped
// run's slot go, and a run whose thread had not yet looked must still see that all were told.
std::atomic<bool> runs_told{false};
bool all_runs_told()
{
    if (!runs_told && std::all_of(sources, sources + RUNS, [](const SOURCE& s) { return s.command == CMD_STOP; }))
        runs_told = true;
    return runs_told;
}

// A stop that the runs take together: a run's thread ends only once every run has been told to
// stop, so an exit that waited for one run before telling the next would wait each time out.
std::unique_ptr<WORKER_THREAD> run_ending_with_the_others(SOURCE& owner)
{
    auto worker = std::make_unique<WORKER_THREAD>();
    std::string error;
    EXPECT_TRUE(worker->create(
        [o = &owner] {
            while (!all_runs_told())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            o->state = STATE_COMPLETE;
        },
        error));
    worker->start();
    owner.command = CMD_ACQUIRE;
    return worker;
}

// The stop's waits: one that cannot be met before the other runs are told gives up at once, as
// its time-out would; the frames drawn before the first wait keep the status line they showed.
int waits = 0;
std::vector<std::string> frames_before_waiting;
bool wait_with_the_others(WORKER_THREAD& worker, uint32_t timeout_ms)
{
    ++waits;
    return all_runs_told() ? worker.wait(timeout_ms) : worker.ended();
}
void record_frame(int)
{
    if (waits == 0)
        frames_before_waiting.push_back(status_text);
}

class ExitWithRunsTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        std::snprintf(app_folders.LOCDATA, sizeof app_folders.LOCDATA, "%s/", folder.folder.c_str());
        ui::set_key_state_source([](int) { return false; });
        quit_requested = true;   // no unsaved-data question
        runs_told = false;
        waits = 0;
        frames_before_waiting.clear();
        worker_wait = wait_with_the_others;
        frame_drawer = record_frame;
    }
    void TearDown() override
    {
        frame_drawer = nullptr;
        worker_wait = worker_wait_real;
        // A run the exit gave up on ends once the others are told; its slot is let go then.
        for (SOURCE& s : sources)
            s.command = CMD_STOP;
        for (SOURCE& s : sources) {
            while (s.worker_lingering())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ui::set_key_state_source(nullptr);
        quit_requested = false;
        ShellTest::TearDown();
    }
    ScratchFolder folder;
};

}  // namespace

TEST_F(ExitWithRunsTest, RunsAreAllToldToStopBeforeTheExitWaitsForOneAndTheWindowSaysItEnds)
{
    for (int i = 0; i < RUNS; i++)
        add_plot(i, "", true).hSourceThread = run_ending_with_the_others(sources[i]);
    EXPECT_EQ(exit_application(), 1);
    EXPECT_EQ(count_loaded_sources(), 0);
    for (SOURCE& s : sources)
        EXPECT_FALSE(s.worker_lingering()) << "a run was given up: the exit waited for it before telling the others";
    EXPECT_EQ(frames_before_waiting, std::vector<std::string>{"Terminating, please wait . . ."});
}

TEST_F(ExitWithRunsTest, WithoutARunningThreadTheExitDrawsNothingMore)
{
    add_plot(0, "loaded.vxm");
    EXPECT_EQ(exit_application(), 1);
    EXPECT_TRUE(frames_before_waiting.empty());
}
