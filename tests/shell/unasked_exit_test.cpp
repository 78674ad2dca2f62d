// The end that nobody answers (SIGTERM): no question; every run stopped as the user's stop
// stops it, within seconds even when its thread does not answer; every plot with unsaved points
// kept in a new file of its own in Recovered/ of the settings folder, which loads back with its
// points and never replaces an earlier file; the settings saved whatever the keys; a plot that
// could not be kept reported with its reason and the end going on with exit code 1; the plots
// written side by side; the next start naming the folder once. A second close signal at the exit
// question asks for that end.
#include "shell/plot_loading.h"
#include "shell/recovery_files.h"
#include "shell/startup.h"

#include "core/console_capture.h"
#include "platform/sys/close_signals.h"
#include "platform/ui/ui_app.h"
#include "platform/ui/virtual_keys.h"
#include "settings/settings.h"
#include "shell/shell_flags.h"

#include "file_text.h"
#include "progress_wait.h"
#include "shell_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

class UnaskedExitTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        std::snprintf(app_folders.LOCDATA, sizeof app_folders.LOCDATA, "%s/", folder.folder.c_str());
        // Shift held: an exit asked by the keys would keep the settings as they were.
        ui::set_key_state_source([](int key) { return key == vk::shift; });
        quit_requested = false;
        exit_code = 0;
        end_unasked = true;
        INI_delete_attrs = 1;
        install_plot_path_source();
        ui_test_arm();
    }
    void TearDown() override
    {
        release_runs = true;
        worker_wait = worker_wait_real;
        for (SOURCE& s : sources) {
            while (s.worker_lingering())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        end_unasked = false;
        exit_code = 0;
        INI_delete_attrs = 0;
        ui::set_key_state_source(nullptr);
        ShellTest::TearDown();
    }

    // An unsaved plot at the slot named `name` with n phase samples.
    static SOURCE& unsaved_plot(int slot, const char* name, int n)
    {
        sources[slot].close();
        sources[slot].reset();
        SOURCE& s = add_plot(slot, "", true);
        s.attributes.addstr("Trace", nullptr, name, 0x05000001, 0);
        s.tau0 = 0.1;
        s.record_length = std::max(n, 1);
        s.n_records = 1;
        EXPECT_TRUE(s.create_phase_records());
        for (int i = 0; i < n; ++i)
            s.add_phase(i * 1e-9);
        return s;
    }

    // The .VXM files of the recovery folder, with the points each loads back with.
    std::multiset<int> recovered_points(std::vector<std::string>* names = nullptr) const
    {
        std::multiset<int> points;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(recovery_folder(), ec)) {
            if (entry.path().extension() != ".vxm")
                continue;
            SOURCE& reader = sources[MAX_SOURCES - 1];
            EXPECT_EQ(load_now(reader, entry.path().string(), false), STATE_COMPLETE) << entry.path();
            points.insert(reader.P[0] ? reader.P[0]->count : -1);
            reader.close();
            reader.reset();
            if (names)
                names->push_back(entry.path().filename().string());
        }
        return points;
    }

    bool asked_anything() const { return !ui_test_messages().empty() || !ui_test_unexpected_modals().empty(); }

    ScratchFolder folder;
    static inline std::atomic<bool> release_runs{false};
};

TEST_F(UnaskedExitTest, KeepsEveryPlotWithUnsavedPointsInAFileOfItsOwnAsksNothingAndSavesTheSettings)
{
    ConsoleCapture console;
    INI_max_FPS = 43;
    // A run going, an edited plot of the same name, a saved plot, and a run still setting up.
    SOURCE& run = unsaved_plot(0, "Oscillator", 50);
    run.hSourceThread = run_ending_in(run, STATE_COMPLETE);
    unsaved_plot(1, "Oscillator", 30);
    add_plot(2, folder.path("kept.vxm"));
    unsaved_plot(3, "Setting up", 0);

    EXPECT_EQ(exit_application(), 1);
    EXPECT_FALSE(asked_anything());
    EXPECT_EQ(exit_code, 0);
    EXPECT_EQ(count_loaded_sources(), 0);

    struct stat info {};
    ASSERT_EQ(::lstat(recovery_folder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    std::vector<std::string> names;
    EXPECT_EQ(recovered_points(&names), (std::multiset<int>{30, 50}));
    ASSERT_EQ(names.size(), 2u);
    const std::string console_text = console.take();
    const std::string settings = read_all(folder.folder / "varnex.ini");
    EXPECT_NE(settings.find("\"INI_max_FPS\" 43"), std::string::npos) << settings;
    for (const std::string& name : names) {
        EXPECT_NE(name.find("Oscillator"), std::string::npos) << name;
        // Each path is printed, and the next start opens the file.
        EXPECT_NE(console_text.find("Unsaved plot saved as " + recovery_folder() + name), std::string::npos)
            << console_text;
        EXPECT_NE(settings.find("\"VXM_source\" " + recovery_folder() + name + "\n"), std::string::npos) << settings;
    }

    // A second end with a plot of the same name keeps the earlier files as they were.
    const std::string first = read_all(fs::path(recovery_folder()) / names[0]);
    unsaved_plot(0, "Oscillator", 40);
    EXPECT_EQ(exit_application(), 1);
    EXPECT_EQ(recovered_points(), (std::multiset<int>{30, 40, 50}));
    EXPECT_EQ(read_all(fs::path(recovery_folder()) / names[0]), first);
}

// The plots are written side by side, as many at once as there are processors; the files are then
// named in the plots' order.
TEST_F(UnaskedExitTest, ThePlotsAreWrittenSideBySide)
{
    static const int plots = 3;
    static const int together = static_cast<int>(std::min(3u, std::max(1u, std::thread::hardware_concurrency())));
    static std::atomic<int> arrived;
    static std::atomic<bool> gave_up;
    arrived = 0;
    gave_up = false;
    // Each write waits until as many writes as may run at once have begun; written one after
    // another, the first waits in vain while nothing moves.
    save_vxm_write_hook = [](SOURCE&) {
        ++arrived;
        if (!gave_up && !wait_while_progressing([] { return arrived >= together; }, [] { return arrived.load(); },
                                                std::chrono::seconds(10)))
            gave_up = true;
    };
    ConsoleCapture console;
    for (int slot = 0; slot < plots; ++slot)
        unsaved_plot(slot, std::string(1, static_cast<char>('A' + slot)).c_str(), 10 + slot);
    EXPECT_EQ(exit_application(), 1);
    save_vxm_write_hook = nullptr;
    EXPECT_FALSE(gave_up) << "the plots were not written side by side";
    EXPECT_EQ(recovered_points(), (std::multiset<int>{10, 11, 12}));
    const std::string text = console.take();
    const size_t a = text.find(" A.vxm\n");
    const size_t b = text.find(" B.vxm\n");
    const size_t c = text.find(" C.vxm\n");
    EXPECT_TRUE(a != std::string::npos && a < b && b < c && c != std::string::npos) << text;
    EXPECT_EQ(exit_code, 0);
}

TEST_F(UnaskedExitTest, ARunWhoseThreadDoesNotStopIsGivenUpWithinSecondsAndItsPointsAreKept)
{
    static std::vector<uint32_t> waits;
    waits.clear();
    worker_wait = [](WORKER_THREAD&, uint32_t timeout_ms) {
        waits.push_back(timeout_ms);
        return false;
    };
    SOURCE& run = unsaved_plot(0, "Hung", 25);
    auto worker = std::make_unique<WORKER_THREAD>();
    std::string error;
    ASSERT_TRUE(worker->create(
        [] {
            while (!release_runs)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        },
        error));
    worker->start();
    run.command = CMD_ACQUIRE;
    run.hSourceThread = std::move(worker);

    EXPECT_EQ(exit_application(), 1);
    uint64_t waited_ms = 0;
    for (uint32_t ms : waits)
        waited_ms += ms;
    EXPECT_LE(waited_ms, 3000u);
    EXPECT_EQ(recovered_points(), std::multiset<int>{25});
    EXPECT_EQ(exit_code, 0);
}

TEST_F(UnaskedExitTest, APlotThatCannotBeKeptIsReportedWithItsReasonAndTheEndGoesOnWithExitCodeOne)
{
    const fs::path elsewhere = folder.folder / "elsewhere";
    const struct {
        const char* what;
        void (*make)(const fs::path& recovered, const fs::path& elsewhere);
    } cases[] = {
        {"a link to another folder",
         [](const fs::path& recovered, const fs::path& target) { fs::create_directory_symlink(target, recovered); }},
        {"a file", [](const fs::path& recovered, const fs::path&) { write_bytes(recovered.string(), "x"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ConsoleCapture console;
        fs::create_directories(elsewhere);
        const fs::path recovered = fs::path(recovery_folder()).parent_path();
        c.make(recovered, elsewhere);
        exit_code = 0;
        unsaved_plot(0, "Lost", 10);
        EXPECT_EQ(exit_application(), 1);
        EXPECT_EQ(exit_code, 1);
        EXPECT_NE(console.take().find("Couldn't make the folder " + recovery_folder() +
                                      " for the unsaved plots: Not a directory"),
                  std::string::npos);
        EXPECT_TRUE(fs::is_empty(elsewhere));
        EXPECT_TRUE(fs::exists(folder.folder / "varnex.ini"));
        fs::remove(recovered);
        fs::remove(folder.folder / "varnex.ini");
    }
}

TEST_F(UnaskedExitTest, NothingUnsavedWritesNoFile)
{
    add_plot(0, folder.path("kept.vxm"));
    EXPECT_EQ(exit_application(), 1);
    EXPECT_EQ(exit_code, 0);
    EXPECT_FALSE(fs::exists(recovery_folder()));
}

TEST_F(UnaskedExitTest, TheNextStartNamesTheFolderOnce)
{
    unsaved_plot(0, "Oscillator", 20);
    EXPECT_EQ(exit_application(), 1);
    status_text[0] = '\0';
    announce_recovered_plots();
    EXPECT_EQ(std::string(status_text), "Plots left unsaved when Varnex last ended were saved in " + recovery_folder());
    status_text[0] = '\0';
    announce_recovered_plots();
    EXPECT_STREQ(status_text, "");
}

// A close signal that comes while the exit question is open asks for the end without it, as
// SIGTERM does; the question then counts as not answered.
TEST_F(UnaskedExitTest, ASecondCloseSignalAtTheExitQuestionAsksForTheEndWithoutIt)
{
    ASSERT_TRUE(install_close_signal_handlers());
    end_unasked = false;
    unsaved_plot(0, "Oscillator", 20);
    for (const int number : {SIGINT, SIGHUP}) {
        SCOPED_TRACE(number);
        take_unasked_end();
        ShownMessage seen;
        ui_test_expect_modal([&](ModalUnderTest& m) {
            seen = {m.title(), m.text(), m.style()};
            std::raise(number);
            m.press(id_no);
        });
        EXPECT_EQ(exit_application(), 0);
        EXPECT_EQ(seen.text, "Data in 1 unsaved plot(s) will be lost.  Are you sure you want to exit?");
        EXPECT_TRUE(take_unasked_end());
        // Outside the question the signal asks it again.
        std::raise(number);
        EXPECT_FALSE(take_unasked_end());
        take_close_signal();
    }
    EXPECT_FALSE(fs::exists(recovery_folder()));
}

}  // namespace
