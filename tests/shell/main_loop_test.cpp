// The main loop's passes on a fake clock: pacing, reaping of ended threads, release of
// finished scripts, mask reloads, and signals as close requests.
#include "shell/main_loop.h"

#include "core/reporting.h"
#include "model/limit_masks.h"
#include "model/script_slot.h"
#include "model/source.h"
#include "platform/sys/close_signals.h"
#include "platform/ui/top_window.h"
#include "platform/ui/ui_app.h"
#include "platform/ui/ui_test.h"
#include "render/plot/plot_slots.h"
#include "render/window_layer.h"
#include "shell/settings/settings.h"
#include "shell/shell_flags.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

int64_t fake_now_us = 0;
std::vector<int> sleeps;
int pumps = 0;

MAIN_LOOP_TIMING fake_timing()
{
    return {
        [] { return fake_now_us; },
        [](int ms) {
            sleeps.push_back(ms);
            fake_now_us += static_cast<int64_t>(ms) * 1000;
        },
        [] { return 7; },
        [] { ++pumps; },
    };
}

class MainLoopTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ui_startup());
        ui::set_key_state_source([](int) { return false; });
        ui_test_set_cursor(0, 0);
        fake_now_us = 1'000'000;
        sleeps.clear();
        pumps = 0;
        redraw_request = 0;
        redraw_on_next_tick = 0;
        dev_mode = false;
        quit_requested = false;
        INI_autosave_mins = 0;
        INI_check_for_updates = 3;
        INI_debug_mode = false;
    }
    void TearDown() override
    {
        ui::set_key_state_source(nullptr);
        ui_test_clear_cursor();
        for (SOURCE& plot : sources) {
            plot.close();
            plot.reset();
        }
        for (SCRIPT_SLOT& slot : script_slots)
            SCRIPT_SLOT::reset(&slot);
    }
};

TEST_F(MainLoopTest, SleepGrowsByOneMillisecondPerPassAfterARedrawUpToTheFramePeriod)
{
    MAIN_LOOP loop(50, "", "", fake_timing());
    loop.pass();
    loop.pass();
    EXPECT_EQ(sleeps, (std::vector<int>{50, 50})) << "nothing happening: one pass per frame period";
    EXPECT_EQ(pumps, 2);

    redraw_request = 1;
    for (int i = 0; i < 4; ++i)
        loop.pass();
    EXPECT_EQ(std::vector<int>(sleeps.begin() + 2, sleeps.end()), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(redraw_on_next_tick, 1);
    EXPECT_EQ(redraw_request, 0);

    for (int i = 0; i < 60; ++i)
        loop.pass();
    EXPECT_EQ(sleeps.back(), 50);
}

TEST_F(MainLoopTest, DevelopmentModeKeepsTheRedrawRequestAndNeverSleeps)
{
    dev_mode = true;
    MAIN_LOOP loop(20, "", "", fake_timing());
    redraw_request = 1;
    for (int i = 0; i < 3; ++i)
        loop.pass();
    EXPECT_EQ(sleeps, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(redraw_request, 1);
}

// Starts a worker on the plot that ends at once in the given state.
void run_ending_in(SOURCE& plot, int final_state)
{
    std::string error;
    plot.in_use = 1;
    plot.hSourceThread = std::make_unique<WORKER_THREAD>();
    ASSERT_TRUE(plot.hSourceThread->create([&plot, final_state] { plot.state = final_state; }, error));
    plot.hSourceThread->start();
    ASSERT_TRUE(plot.hSourceThread->wait(5000));
}

TEST_F(MainLoopTest, AFailedRunLosesItsPlotsAndACompletedOneKeepsThem)
{
    SOURCE& failed = sources[0];
    SOURCE& child = sources[1];
    SOURCE& completed = sources[2];
    run_ending_in(failed, STATE_FAILED);
    child.in_use = 1;
    child.owner = &failed;
    failed.children[0] = &child;
    failed.n_children = 1;
    run_ending_in(completed, STATE_COMPLETE);

    MAIN_LOOP loop(50, "", "", fake_timing());
    loop.pass();
    EXPECT_EQ(failed.in_use, 0);
    EXPECT_EQ(child.in_use, 0) << "the failed run's child plot is closed with it";
    EXPECT_EQ(completed.in_use, 1);
    EXPECT_EQ(completed.hSourceThread, nullptr) << "the completed run's thread is joined";
    EXPECT_EQ(redraw_request, 1);
}

TEST_F(MainLoopTest, AScriptWithoutBindingOrTimerIsReleased)
{
    SCRIPT_SLOT& idle = script_slots[3];
    idle.in_use = 1;
    SCRIPT_SLOT& timed = script_slots[4];
    timed.in_use = 1;
    timed.timer_period_us = 1000;

    MAIN_LOOP loop(50, "", "", fake_timing());
    loop.pass();
    EXPECT_EQ(idle.in_use, 0);
    EXPECT_EQ(timed.in_use, 1);
    EXPECT_STREQ(transient_text, "Active scripts: 1");
}

TEST_F(MainLoopTest, ChangedMaskFilesAreReloadedAtTheTwoSecondHousekeeping)
{
    const fs::path dir = fs::temp_directory_path() / ("main_loop_masks_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path standard = dir / "standard_masks.txt";
    const fs::path user = dir / "masks.txt";
    fs::copy_file(fs::path(VARNEX_SOURCE_DIR) / "data/standard_masks.txt", standard,
                  fs::copy_options::overwrite_existing);
    std::ofstream(user) << "";
    MAIN_LOOP loop(50, user.string(), standard.string(), fake_timing());
    status_text[0] = 0;

    fs::last_write_time(user, fs::last_write_time(user) + std::chrono::seconds(5));
    loop.pass();
    EXPECT_STREQ(status_text, "") << "the files are looked at only every two seconds";
    fake_now_us += 2'500'000;
    menu_rebuild_request = 0;
    loop.pass();
    EXPECT_STREQ(status_text, "Loaded new mask definitions");
    EXPECT_GT(mask_table.count, 0);
    EXPECT_EQ(menu_rebuild_request, 1);
    fs::remove_all(dir);
}

TEST_F(MainLoopTest, ASignalBecomesACloseRequestOfTheWindow)
{
    install_close_signal_handlers();
    int closes = 0;
    KWL_HOOK previous = kwl_set_app_window_proc([&](const KWL_MESSAGE& message) {
        closes += message.kind == KWL_MESSAGE_KIND::close;
        return 0;
    });
    MAIN_LOOP loop(50, "", "", fake_timing());
    std::raise(SIGTERM);
    loop.pass();
    loop.pass();
    EXPECT_EQ(closes, 1);
    kwl_set_app_window_proc(previous);
}

}  // namespace
