// The main window's handler driven by synthetic window events: view keys, the plot-list keys,
// the tweak value, triggers, frame pacing and resizing.
#include <gtest/gtest.h>

#include "core/fake_clocks.h"
#include "core/message_boxes.h"
#include "render/plot/plot_state.h"
#include "platform/ui/virtual_keys.h"
#include "render/layout/main_layout.h"
#include "shell/help_commands.h"
#include "shell/main_loop.h"
#include "shell/shell_flags.h"
#include "shell/shell_test_support.h"
#include "shell/update_check.h"
#include "render/views/axis_transforms.h"
#include "shell/window_messages.h"

namespace {

using ui::WindowEvent;
using ui::WindowEventKind;

void key(int virtual_key, unsigned modifiers = 0)
{
    WindowEvent e;
    e.kind = WindowEventKind::key_down;
    e.key = virtual_key;
    e.modifiers = modifiers;
    main_window_proc(e);
}

void type(char32_t character, unsigned modifiers = 0)
{
    WindowEvent e;
    e.kind = WindowEventKind::character;
    e.character = character;
    e.modifiers = modifiers;
    main_window_proc(e);
}

void tick(int timer_id = FRAME_TIMER_ID)
{
    WindowEvent e;
    e.kind = WindowEventKind::timer;
    e.timer_id = timer_id;
    main_window_proc(e);
}

class WindowMessages : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        INI_measurement = 'a';
        INI_debug_mode = false;
        INI_show_raw_opts = 0;
        INI_defer_start = 0;
        tweak_value = 0;
        menus_built = true;
    }
};

TEST_F(WindowMessages, ViewKeysSwitchViews)
{
    for (char letter : std::string("amhtMwpfPA")) {
        type(static_cast<char32_t>(letter));
        EXPECT_EQ(INI_measurement, letter);
    }
    type(U'a', ui::MOD_CONTROL);   // characters with Ctrl held do nothing
    EXPECT_EQ(INI_measurement, 'A');
}

TEST_F(WindowMessages, TheSpectrumViewNeedsDebugMode)
{
    type(U'F');
    EXPECT_EQ(INI_measurement, 'a');
    EXPECT_STREQ(status_text, "Frequency spectrum available in debug mode only (Help->Enable debug mode)");
    INI_debug_mode = true;
    type(U'F');
    EXPECT_EQ(INI_measurement, 'F');
}

TEST_F(WindowMessages, TweakValueStaysWithinItsRange)
{
    const struct {
        int key;
        double before, after;
    } cases[] = {{vk::page_up, 100, 100}, {vk::page_up, 3, 4}, {vk::page_down, -100, -100}, {'5', -40, 5},
                 {'0', 7, 0}};
    for (const auto& c : cases) {
        tweak_value = c.before;
        key(c.key, ui::MOD_CONTROL);
        EXPECT_EQ(tweak_value, c.after);
    }
}

TEST_F(WindowMessages, CtrlRStepsTheRawNoiseDisplayThroughThreeStates)
{
    for (int expected : {1, 2, 0}) {
        key('R', ui::MOD_CONTROL);
        EXPECT_EQ(INI_show_raw_opts, expected);
        EXPECT_STREQ(status_text, expected ? "Raw channel data for noise traces visible"
                                           : "Raw channel data for noise traces hidden");
    }
}

TEST_F(WindowMessages, EnterCountsTriggersOnlyWhenArmed)
{
    const int before = trigger_count;
    key(vk::enter);
    EXPECT_STREQ(alert_text, "Triggered acquisition has not been armed (Acquire->Enable deferred acquisition)");
    EXPECT_EQ(trigger_count, before);
    INI_defer_start = 1;
    alert_text[0] = '\0';
    key(vk::enter);
    EXPECT_EQ(trigger_count, before + 1);
    EXPECT_STREQ(alert_text, "");
}

TEST_F(WindowMessages, PlotListKeys)
{
    add_plot(0);
    add_plot(1);
    add_plot(2);
    INI_selected_source = 0;
    type(U'+');
    EXPECT_EQ(INI_selected_source, 1);
    key(vk::down);
    EXPECT_EQ(INI_selected_source, 2);
    key(vk::up, ui::MOD_SHIFT);   // scrolls a zoomed view instead
    EXPECT_EQ(INI_selected_source, 2);
    type(U'-');
    key(vk::up);
    EXPECT_EQ(INI_selected_source, 0);
    key(vk::down, ui::MOD_CONTROL);
    EXPECT_EQ(order(), (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(INI_selected_source, 1);
    key(vk::up, ui::MOD_CONTROL);
    EXPECT_EQ(order(), (std::vector<int>{0, 1, 2}));
    type(U'b');
    EXPECT_EQ(INI_view_mode, 1u);
    type(U'o');
    EXPECT_EQ(INI_view_mode, 0u);
    key(vk::del);
    EXPECT_EQ(order(), (std::vector<int>{1, 2}));
    key(vk::f1 + 10);
    EXPECT_EQ(sources[1].console_shown, 1);
    EXPECT_STREQ(status_text, "Script console shown for selected plot");
}

TEST_F(WindowMessages, HomeClosesAllPlotsAfterTheQuestion)
{
    add_plot(0, "", true);
    add_plot(1);
    ShownMessage seen;
    answer_next(id_no, &seen);
    key(vk::home);
    EXPECT_EQ(seen.text, "Data in 1 unsaved plot(s) will be lost.  Are you sure you want to close all plots?");
    EXPECT_EQ(count_loaded_sources(), 2);
    answer_next(id_yes);
    key(vk::home);
    EXPECT_EQ(count_loaded_sources(), 0);
}

FakeClocks* clocks;
int frames;
void (*const real_drawer)(int) = frame_drawer;

TEST_F(WindowMessages, FramesWaitThreeDrawingTimesUnlessARedrawIsAsked)
{
    FakeClocks fake;
    clocks = &fake;
    frames = 0;
    frame_drawer = [](int flags) {
        EXPECT_EQ(flags, FULL_FRAME);
        frames++;
        clocks->advance_ms(40);
    };
    redraw_on_next_tick = 1;
    tick();
    EXPECT_EQ(frames, 1);
    for (int t = 50; t < 120; t += 10) {   // ticks every 10 ms after a 40 ms frame
        fake.advance_ms(10);
        tick();
    }
    EXPECT_EQ(frames, 1);
    fake.advance_ms(10);   // 120 ms after the tick that drew
    tick();
    EXPECT_EQ(frames, 2);

    fake.advance_ms(10);
    redraw_on_next_tick = 1;
    drawing_suspended++;
    tick();
    EXPECT_EQ(frames, 2);
    drawing_suspended--;
    tick(AUX_TIMER_ID);
    EXPECT_EQ(frames, 2);
    tick();
    EXPECT_EQ(frames, 3);
    frame_drawer = real_drawer;
}

TEST_F(WindowMessages, ResizingToTheCurrentSizeDoesNothing)
{
    layout_main_window_for_client(800, 500);
    frames = 0;
    frame_drawer = [](int) {
        EXPECT_EQ(drawing_suspended, 1) << "no timer draws inside a frame";
        frames++;
    };
    WindowEvent e;
    e.kind = WindowEventKind::size;
    e.x = 900;
    e.y = 500;
    menus_built = false;
    main_window_proc(e);
    EXPECT_EQ(client_width, 800) << "nothing is laid out before the menus are built";
    menus_built = true;
    e.x = 800;
    main_window_proc(e);
    EXPECT_EQ(frames, 0);
    e.x = 900;
    main_window_proc(e);
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(drawing_suspended, 0);
    EXPECT_EQ(client_width, 900);
    e.x = 300;   // below the minimum the sizes never match, so every resize lays out again
    main_window_proc(e);
    main_window_proc(e);
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(client_width, MIN_CLIENT_WIDTH);
    frame_drawer = real_drawer;
}

TEST_F(WindowMessages, ScrollLockLatchesThePhaseAndFrequencyYRange)
{
    plot_state.latch_view = '0';
    axis_y_min = -3;
    axis_y_max = 5;
    INI_measurement = 'p';
    key(vk::scroll);
    EXPECT_EQ(plot_state.latch_view, 'p');
    EXPECT_EQ(plot_state.latched_y_min, -3);
    EXPECT_EQ(plot_state.latched_y_max, 5);
    key(vk::scroll);
    EXPECT_EQ(plot_state.latch_view, '0');

    INI_measurement = 'a';   // the lock goes on in a deviation view: nothing to latch
    key(vk::scroll);
    EXPECT_EQ(plot_state.latch_view, '0');
    INI_measurement = 'f';   // the next press turns the lock off, so it latches nothing either
    key(vk::scroll);
    EXPECT_EQ(plot_state.latch_view, '0');
}

TEST_F(WindowMessages, KeysOfTheScriptAndUpdateServices)
{
    std::string title;
    ui_test_expect_modal([&](ModalUnderTest& m) {
        title = m.title();
        EXPECT_TRUE(m.press(UPDATE_RETURN));
    });
    ::setenv("VARNEX_UPDATE_URL", "http://127.0.0.1:1/readme.htm", 1);   // an update page, never fetched
    key('U', ui::MOD_CONTROL);
    ::unsetenv("VARNEX_UPDATE_URL");
    EXPECT_EQ(title, "Check for updates") << "Ctrl-U opens the update dialog";

    std::snprintf(INI_last_script, sizeof INI_last_script, "%s", "/s/last.js");
    INI_last_driver[0] = '\0';
    type(U' ');
    EXPECT_STREQ(alert_text, "No previous acquisition") << "blank without Shift repeats an acquisition";
    type(U' ', ui::MOD_SHIFT);
    EXPECT_STREQ(status_text, "Couldn't create V8 context") << "the engine was asked (it is not started here)";
    key(vk::f1 + 11);   // F12
    EXPECT_STREQ(status_text, "0 script(s) stopped");
}

TEST_F(WindowMessages, ClicksAreNotedForTheMainLoop)
{
    lclick_seen = rclick_seen = false;
    WindowEvent e;
    e.kind = WindowEventKind::left_button_down;
    main_window_proc(e);
    e.kind = WindowEventKind::right_button_down;
    main_window_proc(e);
    EXPECT_TRUE(lclick_seen);
    EXPECT_TRUE(rclick_seen);
}

TEST_F(WindowMessages, CtrlWheelStepsTheFontOnlyForTurnsForwardOrBack)
{
    INI_font_points = 10;
    WindowEvent e;
    e.kind = WindowEventKind::mouse_wheel;
    e.modifiers = ui::MOD_CONTROL;
    const struct {
        int delta;
        double points;
    } turns[] = {{120, 11}, {-120, 10}, {0, 10}};   // 0: a sideways scroll
    for (const auto& turn : turns) {
        redraw_request = 0;
        e.wheel_delta = turn.delta;
        main_window_proc(e);
        EXPECT_EQ(INI_font_points, turn.points) << turn.delta;
        EXPECT_EQ(redraw_request, 1);
    }
}

TEST_F(WindowMessages, AboutBoxShowsTheUsage)
{
    ShownMessage seen;
    answer_next(id_ok, &seen);
    type(U'?');
    EXPECT_EQ(seen.caption, about_caption());
    EXPECT_NE(seen.text.find("\n\nUsage: varnex64 [{ <file.vxm> } | <script.js>]"), std::string::npos);
}

}  // namespace
