// The main loop's passes on a fake clock: pacing, reaping of ended threads, release of
// finished scripts, autosaves, the update-check policy, deferred views, mask reloads, and
// signals as close requests.
#include "shell/main_loop.h"
#include "shell/plugin_host_services.h"

#include "core/console_capture.h"
#include "core/fake_clocks.h"
#include "core/reporting.h"
#include "core/time_text.h"
#include "model/host/host_hooks.h"
#include "model/host/run_services.h"
#include "model/limit_masks.h"
#include "model/script_slot.h"
#include "model/import_attributes.h"
#include "model/source.h"
#include "model/vxm_test_support.h"
#include "platform/sys/close_signals.h"
#include "platform/ui/close_requests.h"
#include "platform/ui/top_window.h"
#include "platform/ui/ui_app.h"
#include "platform/ui/ui_test.h"
#include "render/plot/plot_slots.h"
#include "render/plot/plot_state.h"
#include "render/window_layer.h"
#include "settings/settings.h"
#include "shell/shell_flags.h"
#include "shell/update_check.h"
#include "tree_paths.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdlib>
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

// The pointer's position in the client area is a difference of screen coordinates: one at the
// far end of the int range gives the nearest int, not a position wrapped around.
TEST_F(MainLoopTest, APointerFarFromTheClientAreaGivesTheNearestPosition)
{
    kwl_set_option(KWL_OPT_MENU_SPACE, 1);   // the client area starts below a menu band
    KWL_RECT client;
    kwl_client_screen_rect(&client);
    ASSERT_EQ(client.left, 0);
    ASSERT_GT(client.top, 0);
    MAIN_LOOP loop(50, "", "", fake_timing());
    ui_test_set_cursor(INT_MIN, INT_MIN);
    loop.pass();
    EXPECT_EQ(mouse_x, INT_MIN);
    EXPECT_EQ(mouse_y, INT_MIN);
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
    ConsoleCapture console;
    loop.pass();
    EXPECT_EQ(idle.in_use, 0);
    EXPECT_EQ(timed.in_use, 1);
    EXPECT_STREQ(transient_text, "Active scripts: 1");
    char released[96];
    std::snprintf(released, sizeof released, "Releasing script instance 3 (%p) (0 left)", static_cast<void*>(&idle));
    const std::string printed = console.take();
    EXPECT_NE(printed.find("No sources or timers bound to script instance 3"), std::string::npos) << printed;
    EXPECT_NE(printed.find(released), std::string::npos) << printed;
    EXPECT_EQ(printed.find("0x0x"), std::string::npos) << printed;
}

// Makes the loaded plot look like a run that acquires now and began at the wall clock's now.
void pose_as_running_acquisition(SOURCE& plot)
{
    plot.in_use = 1;
    plot.command = CMD_ACQUIRE;
    plot.state = STATE_WORKING;
    plot.hSourceThread = std::make_unique<WORKER_THREAD>();
    set_or_add_number(plot.attributes, "MJD", mjd_now(nullptr), 0);
}

void end_posing(SOURCE& plot)
{
    plot.hSourceThread.reset();
    plot.command = CMD_IDLE;
    plot.state = STATE_COMPLETE;
}

TEST_F(MainLoopTest, RunningAcquisitionsAreAutosavedEveryPeriodOfRunAge)
{
    FakeClocks clocks;
    ScratchFolder dir;
    const std::string path = dir.path("run.vxm");
    write_bytes(path, "TIC 3 1\n   1.0E-9\n   2.0E-9\n   3.0E-9\n");
    SOURCE& plot = sources[0];
    ASSERT_EQ(load_now(plot, path), STATE_COMPLETE);
    pose_as_running_acquisition(plot);
    SOURCE& pathless = sources[1];
    pose_as_running_acquisition(pathless);
    INI_autosave_mins = 2;
    MAIN_LOOP loop(50, "", "", fake_timing());

    const auto saved_after = [&](int64_t seconds) {
        fs::remove(path);
        clocks.advance_us(seconds * 1'000'000);
        loop.pass();
        return fs::exists(path);
    };
    EXPECT_FALSE(saved_after(0)) << "the first pass only schedules the first autosave";
    EXPECT_FALSE(saved_after(110));
    EXPECT_TRUE(saved_after(11));   // run age 2 min 1 s
    EXPECT_EQ(std::string(status_text).rfind("Autosaved " + path + " at ", 0), 0u) << status_text;
    EXPECT_FALSE(saved_after(60));
    EXPECT_TRUE(saved_after(61));   // about 4 minutes
    EXPECT_EQ(plot.autosave_due, 0);
    EXPECT_EQ(pathless.next_autosave_min, 0) << "a run without a file is never autosaved";

    end_posing(plot);
    plot.autosave_due = 2;   // the run ended with its record full
    EXPECT_TRUE(saved_after(0));
    EXPECT_STREQ(status_text, ("Acquisition complete: saved " + path).c_str());

    INI_autosave_mins = 0.5;   // below a minute not even a completed run is saved
    plot.autosave_due = 2;
    EXPECT_FALSE(saved_after(0));
    end_posing(pathless);
}

// An update page that fails at once without any traffic.
class UpdatePage {
public:
    explicit UpdatePage(const char* url) { ::setenv("VARNEX_UPDATE_URL", url, 1); }
    ~UpdatePage() { ::unsetenv("VARNEX_UPDATE_URL"); }
    UpdatePage(const UpdatePage&) = delete;
    UpdatePage& operator=(const UpdatePage&) = delete;
};

TEST_F(MainLoopTest, UpdateChecksFollowThePolicy)
{
    FakeClocks clocks;
    const UpdatePage page("varnex-test://no-traffic/readme.htm");
    const double day_us = 86'400e6;
    struct Step {
        double advance_days;
        bool checked;
    };
    const struct {
        uint32_t policy;
        bool script_live;
        std::vector<Step> steps;
    } cases[] = {
        {0, false, {{0, true}, {1, false}}},                    // once per run, at the first pass
        {1, false, {{0, false}, {6.8, false}, {0.2, true}}},    // never checked counts as 0.1 day ago
        {2, false, {{0, false}, {29.85, false}, {0.1, true}}},
        {4, false, {{0, true}, {5 / 86400.0, false}, {6 / 86400.0, true}}},   // every 10 s
        {3, false, {{100, false}}},
        {0, true, {{0, false}}},                                // no check while a script runs
    };
    for (const auto& c : cases) {
        INI_check_for_updates = c.policy;
        INI_last_update_check = 0;
        update_checked_this_run = false;
        script_slots[0].in_use = c.script_live ? 1 : 0;
        script_slots[0].timer_period_us = 1000;
        MAIN_LOOP loop(50, "", "", fake_timing());
        for (const Step& step : c.steps) {
            clocks.advance_us(static_cast<int64_t>(step.advance_days * day_us));
            const double before = INI_last_update_check;
            loop.pass();
            const bool checked = INI_last_update_check == mjd_now(nullptr) && before != INI_last_update_check;
            EXPECT_EQ(checked, step.checked) << "policy " << c.policy << " after " << step.advance_days << " days";
        }
    }
    SCRIPT_SLOT::reset(&script_slots[0]);
}

TEST_F(MainLoopTest, WithoutAnUpdatePageTheWeeklyCheckDoesNotRun)
{
    FakeClocks clocks;
    const UPDATE_ENDPOINTS saved = update_endpoints;
    update_endpoints.page_url = "";
    ::unsetenv("VARNEX_UPDATE_URL");
    INI_check_for_updates = 1;
    update_checked_this_run = false;
    const double due = mjd_now(nullptr) - 8;   // last checked eight days ago
    INI_last_update_check = due;
    alert_text[0] = status_text[0] = '\0';
    MAIN_LOOP loop(50, "", "", fake_timing());
    ConsoleCapture console;
    loop.pass();
    EXPECT_EQ(INI_last_update_check, due);
    EXPECT_STREQ(alert_text, "");
    EXPECT_STREQ(status_text, "");
    EXPECT_EQ(console.take().find("since last update check"), std::string::npos);
    EXPECT_TRUE(ui_test_unexpected_modals().empty());
    update_endpoints = saved;
}

TEST_F(MainLoopTest, ADeferredViewIsShownAndToldToAZoom)
{
    plot_state.zoom_view = 'p';
    plot_state.drag_mode = 4;
    plot_state.view_changed = 0;
    INI_measurement = 'a';
    deferred_view = 'f';
    MAIN_LOOP loop(50, "", "", fake_timing());
    loop.pass();
    EXPECT_EQ(INI_measurement, 'f');
    EXPECT_EQ(plot_state.drag_mode, 0);
    EXPECT_EQ(plot_state.view_changed, 1);
    EXPECT_EQ(deferred_view, 0);
    plot_state.zoom_view = '0';
    plot_state.view_changed = 0;
    INI_measurement = 'a';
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

// A close signal (a terminal's hang-up too) and a close request noted while a modal window's loop
// ran each become one close request of the window; noted together, they are one. The close of
// a SIGTERM is one that nobody is asked about.
TEST_F(MainLoopTest, ASignalOrARequestNotedInAModalLoopBecomesOneCloseRequestOfTheWindow)
{
    ASSERT_TRUE(install_close_signal_handlers());
    int closes = 0;
    bool unasked_at_close = false;
    KWL_HOOK previous = kwl_set_app_window_proc([&](const KWL_MESSAGE& message) {
        closes += message.kind == KWL_MESSAGE_KIND::close;
        unasked_at_close = end_unasked;
        return 0;
    });
    MAIN_LOOP loop(50, "", "", fake_timing());
    const struct {
        const char* what;
        void (*ask)();
        bool unasked;
    } cases[] = {
        {"SIGTERM", [] { std::raise(SIGTERM); }, true},
        {"SIGHUP", [] { std::raise(SIGHUP); }, false},
        {"a request", [] { ui::request_close(); }, false},
        {"both", [] {
             std::raise(SIGTERM);
             ui::request_close();
         }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        closes = 0;
        end_unasked = false;
        c.ask();
        loop.pass();
        loop.pass();
        EXPECT_EQ(closes, 1);
        EXPECT_EQ(unasked_at_close, c.unasked);
    }
    end_unasked = false;
    kwl_set_app_window_proc(previous);
}

}  // namespace

// A cursor that a plug-in's long work hands to the serve service shows until the loop's next pass.
TEST_F(MainLoopTest, ACursorHandedToServeShowsUntilTheNextPass)
{
    const HOST_HOOKS before = host_hooks;
    install_host_hooks();
    MAIN_LOOP loop(50, "", "", fake_timing());
    VX_serve(0, reinterpret_cast<VXL_CURSOR>(const_cast<ui::Cursor*>(ui::wait_cursor())));
    EXPECT_EQ(ui::held_cursor(), ui::wait_cursor());
    VX_serve(0, nullptr);
    EXPECT_EQ(ui::held_cursor(), ui::wait_cursor()) << "no cursor given: the held one stays";
    loop.pass();
    EXPECT_EQ(ui::held_cursor(), nullptr);
    host_hooks = before;
}
