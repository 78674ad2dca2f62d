// Menu entries reach their commands through the window's command event: each fixed identifier
// runs its command and asks for a redraw; masks are added to and removed from the slots; keys
// named in the entries' hints run the same commands as the entries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/reporting.h"
#include "model/host/driver_registry.h"
#include "model/limit_masks.h"
#include "platform/ui/top_window.h"
#include "platform/ui/ui_app.h"
#include "platform/ui/virtual_keys.h"
#include "render/plot/plot_state.h"
#include "settings/settings.h"
#include "shell/help_commands.h"
#include "shell/menu_bar.h"
#include "shell/shell_flags.h"
#include "shell/shell_test_support.h"
#include "shell/window_messages.h"

namespace {

using ui::WindowEvent;
using ui::WindowEventKind;

void command(int id)
{
    WindowEvent e;
    e.kind = WindowEventKind::command;
    e.command_id = id;
    main_window_proc(e);
}

void expect_modal_titled(const char* title)
{
    ui_test_expect_modal([title](ModalUnderTest& m) {
        EXPECT_EQ(m.title(), title);
        m.cancel();
    });
}

class MenuCommands : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        INI_measurement = 'a';
        INI_last_driver[0] = '\0';
        reset_driver_registry();
        mask_table.count = 0;
        build_menu_bar();
    }
    void TearDown() override
    {
        reset_driver_registry();
        mask_table.count = 0;
        for (char* slot : {INI_selected_mask, INI_selected_mask_1, INI_selected_mask_2, INI_selected_mask_3,
                           INI_selected_mask_4})
            slot[0] = '\0';
        ShellTest::TearDown();
    }
};

// Fixed identifiers whose command answers without a plot: by a user error, a modal window, or
// the state it changes.
TEST_F(MenuCommands, FixedIdentifiersRunTheirCommands)
{
    struct CASE {
        int id;
        const char* alert;   // the user error it reports, or null
        const char* modal;   // the title of the window it opens, or null
    };
    const std::string about = about_caption();
    const CASE cases[] = {
        {1, nullptr, "Load Time/Frequency Data File"},
        {2, "No trace selected", nullptr},
        {3, nullptr, nullptr},
        {5, nullptr, "Print"},
        {9, nullptr, "Import data from file"},
        {20, "Select a phase or frequency measurement view first", nullptr},
        {22, "Select a phase or frequency measurement view first", nullptr},
        {24, "Select a phase or frequency measurement view first", nullptr},
        {26, "Select a phase or frequency measurement view first", nullptr},
        {27, "Phase noise / AM noise views only", nullptr},
        {28, "Phase noise / AM noise views only", nullptr},
        {29, "No trace selected", nullptr},
        {31, "Phase noise measurement not selected", nullptr},
        {100, "No trace selected", nullptr},
        {101, "Select a phase or frequency measurement view first", nullptr},
        {102, "No trace selected", nullptr},
        {103, "No trace selected", nullptr},
        {104, "No trace selected", nullptr},
        {107, "No trace selected", nullptr},
        {108, "Phase noise/AM noise traces only", nullptr},
        {109, "Phase noise/AM noise traces only", nullptr},
        {110, "No trace selected", nullptr},
        {111, "Select a phase or frequency measurement view first", nullptr},
        {220, nullptr, "Averaging window"},
        {223, "Phase/frequency/spectrum views only", nullptr},
        {226, "Phase/frequency/spectrum views only", nullptr},
        {252, nullptr, "Spot and integration cursor positions"},
        {400, nullptr, "Select Color"},
        {450, nullptr, "Select Color"},
        {480, nullptr, "Select Color"},
        {650, "No previous acquisition", nullptr},
        {651, "No previous acquisition", nullptr},
        {652, "No previous acquisition", nullptr},
        {653, nullptr, "Acquisition options"},
        {655, "Triggered acquisition has not been armed (Acquire->Enable deferred acquisition)", nullptr},
        {701, nullptr, about.c_str()},
        {710, nullptr, "Check for updates"},
        {800, nullptr, "Show/hide legend table fields"},
        {1110, nullptr, nullptr},
        {1111, nullptr, nullptr},
        {1112, nullptr, nullptr},
        {1115, nullptr, nullptr},
    };
    ::setenv("VARNEX_UPDATE_URL", "http://127.0.0.1:1/readme.htm", 1);   // an update page, never fetched
    for (const CASE& c : cases) {
        alert_text[0] = status_text[0] = '\0';
        redraw_request = 0;
        if (c.modal)
            expect_modal_titled(c.modal);
        command(c.id);
        // The colour chooser stays open beside the main window until its events run.
        for (int i = 0; i < 100 && ui_test_pending_handlers() > 0; ++i)
            ui_process_events();
        EXPECT_EQ(redraw_request, 1) << c.id;
        if (c.alert) {
            EXPECT_STREQ(alert_text, c.alert) << c.id;
        }
        EXPECT_EQ(ui_test_pending_handlers(), 0) << c.id;
    }
    ::unsetenv("VARNEX_UPDATE_URL");
    EXPECT_STREQ(status_text, "0 script(s) stopped") << "1115 stops the scripts";
}

TEST_F(MenuCommands, StateCommandsAndUnknownIdentifiers)
{
    add_plot(0);
    add_plot(1);
    INI_selected_source = 0;
    command(236);
    EXPECT_EQ(INI_selected_source, 1);
    command(237);
    EXPECT_EQ(INI_selected_source, 0);
    command(234);
    EXPECT_EQ(INI_view_mode, 1u);
    command(235);
    EXPECT_EQ(INI_view_mode, 0u);
    INI_font_points = 10;
    command(227);
    EXPECT_GT(INI_font_points, 10);
    INI_avg_secs = 0.02;
    command(222);
    EXPECT_EQ(INI_avg_secs, 0.05);
    COLOR_TRACE_2 = 0xFF123456;
    INI_selected_source = 1;
    command(482);
    EXPECT_EQ(COLOR_TRACE_2, 0xFFF000E0u);
    COLOR_TRACE_3 = COLOR_AUX_8 = 0xFF000001;
    command(481);
    EXPECT_EQ(COLOR_TRACE_3, 0xFF108210u);
    EXPECT_EQ(COLOR_AUX_8, 0xFF787878u);
    EXPECT_STREQ(status_text, "Restored");
    plot_state.zoom_view = 'a';
    command(253);
    EXPECT_EQ(plot_state.zoom_view, '0');
    redraw_request = 0;
    command(9999);
    EXPECT_EQ(redraw_request, 1) << "every identifier asks for a redraw";
}

TEST_F(MenuCommands, MasksAreAddedRemovedFromEverySlotAndASixthIsRefused)
{
    const char* names[] = {"One", "Two", "Three", "Four", "Five", "Six"};
    for (const char* name : names) {
        MASK& mask = mask_table.masks[mask_table.count++];
        std::snprintf(mask.name, sizeof mask.name, "%s", name);
    }
    build_menu_bar();
    INI_measurement = 'p';   // the refresh that follows leaves the status line to the mask's message
    for (int j = 0; j < 5; j++)
        command(FIRST_MASK_ID + j);
    EXPECT_STREQ(INI_selected_mask_4, "Five");
    command(FIRST_MASK_ID + 5);
    EXPECT_STREQ(alert_text, "Maximum number of masks (5) already selected");
    EXPECT_TRUE(ui::find_menu_entry(*menu_bar, FIRST_MASK_ID + 2)->checked);
    EXPECT_FALSE(ui::find_menu_entry(*menu_bar, FIRST_MASK_ID + 5)->checked);

    std::snprintf(INI_selected_mask_2, sizeof INI_selected_mask_2, "%s", "ONE");   // a second slot with it
    command(FIRST_MASK_ID);
    EXPECT_STREQ(INI_selected_mask, "");
    EXPECT_STREQ(INI_selected_mask_2, "");
    EXPECT_FALSE(ui::find_menu_entry(*menu_bar, FIRST_MASK_ID)->checked);
    command(FIRST_MASK_ID + 5);
    EXPECT_STREQ(INI_selected_mask, "Six");
    alert_text[0] = '\0';
    command(FIRST_MASK_ID + 6);   // beyond the table: nothing
    EXPECT_STREQ(alert_text, "");
}

// The key in an entry's hint runs the entry's command: both reach the same effect from the same
// state. Ctrl-r differs on purpose: the key cycles three states, the entry two.
TEST_F(MenuCommands, HintKeysReachTheEntriesCommands)
{
    struct CASE {
        int id;
        int key;            // virtual key, or 0 for a character
        unsigned modifiers;
        char32_t character;
        void (*reset)();
        bool (*effect)();
    };
    const CASE cases[] = {
        {229, 0, 0, U'z', [] { INI_measurement = 'f'; INI_zero_freq_traces = false; }, [] { return INI_zero_freq_traces; }},
        {233, 0, 0, U'r', [] { INI_linear_resid = 0; }, [] { return INI_linear_resid == 1; }},
        {232, 'T', ui::MOD_CONTROL, 0, [] { INI_linear_trend = 0; }, [] { return INI_linear_trend == 1; }},
        {230, 0, 0, U'y', [] { INI_zoom_unlock_Y = false; }, [] { return INI_zoom_unlock_Y; }},
        {222, vk::oem_plus, ui::MOD_CONTROL, 0, [] { INI_avg_secs = 1; }, [] { return INI_avg_secs == 2; }},
        {221, vk::oem_minus, ui::MOD_CONTROL, 0, [] { INI_avg_secs = 1; }, [] { return INI_avg_secs == 0.5; }},
        {202, 0, 0, U'i', [] { INI_measurement = 'a'; INI_interp = 0; }, [] { return INI_interp == 1; }},
        {206, 'E', ui::MOD_CONTROL, 0, [] { INI_xDEV_bars = 0; }, [] { return INI_xDEV_bars == 1; }},
        {204, 'B', ui::MOD_CONTROL, 0, [] { INI_clip_xDEV = true; }, [] { return !INI_clip_xDEV; }},
        {205, 'V', ui::MOD_CONTROL, 0, [] { INI_trunc_xDEV = true; }, [] { return !INI_trunc_xDEV; }},
        {215, 'H', ui::MOD_CONTROL, 0, [] { INI_N_cornered_hat = false; }, [] { return INI_N_cornered_hat; }},
        {250, 'J', ui::MOD_CONTROL, 0, [] { INI_show_cross_xDEV = true; }, [] { return !INI_show_cross_xDEV; }},
        {249, vk::f1 + 5, 0, 0, [] { INI_show_comp_sources = false; }, [] { return INI_show_comp_sources; }},
        {203, 'G', ui::MOD_CONTROL, 0, [] { INI_measurement = 'P'; INI_show_segs = 0; }, [] { return INI_show_segs == 1; }},
        {207, 'I', ui::MOD_CONTROL, 0, [] { INI_measurement = 'P'; INI_show_slopes = false; }, [] { return INI_show_slopes; }},
        {208, vk::f1 + 2, ui::MOD_CONTROL, 0, [] { INI_show_imag = false; }, [] { return INI_show_imag; }},
        {209, vk::f1 + 1, 0, 0, [] { INI_show_floor = true; }, [] { return !INI_show_floor; }},
        {212, 'M', ui::MOD_CONTROL, 0, [] { INI_mark_spurs = false; }, [] { return INI_mark_spurs; }},
        {210, 'S', ui::MOD_CONTROL, 0, [] { INI_smooth_PAM_noise = false; INI_suppress_spurs = false; }, [] { return INI_suppress_spurs; }},
        {211, 'W', ui::MOD_CONTROL, 0, [] { INI_smooth_PAM_noise = false; }, [] { return INI_smooth_PAM_noise; }},
        {214, vk::f1 + 7, 0, 0, [] { INI_show_AM_overlay = false; }, [] { return INI_show_AM_overlay; }},
        {216, 0, 0, U'k', [] { INI_tick_marks = 0; }, [] { return INI_tick_marks == 1; }},
        {217, 0, 0, U'T', [] { INI_measurement = 'a'; INI_trace_thickness = 0; }, [] { return INI_trace_thickness != 0; }},
        {201, 0, 0, U'C', [] { INI_high_contrast = 0; }, [] { return INI_high_contrast == 1; }},
        {218, 'N', ui::MOD_CONTROL, 0, [] { INI_table = 1; }, [] { return INI_table == 0; }},
        {219, vk::f1 + 3, ui::MOD_CONTROL, 0, [] { status_text[0] = '\0'; }, [] { return std::strcmp(status_text, "Noise marker list cleared") == 0; }},
        {257, 0, 0, U'Z', [] { INI_freq_Y_Hz = 0; }, [] { return INI_freq_Y_Hz == 1; }},
        {234, 0, 0, U'b', [] { INI_view_mode = 0; }, [] { return INI_view_mode == 1; }},
        {235, 0, 0, U'o', [] { INI_view_mode = 1; }, [] { return INI_view_mode == 0; }},
        {240, 0, 0, U'v', [] { alert_text[0] = '\0'; }, [] { return std::strcmp(alert_text, "No trace selected") == 0; }},
        {223, 0, 0, U']', [] { INI_measurement = 'a'; alert_text[0] = '\0'; }, [] { return std::strcmp(alert_text, "Phase/frequency/spectrum views only") == 0; }},
        {228, 0, 0, U'(', [] { INI_font_points = 10; }, [] { return INI_font_points < 10; }},
        {227, 0, 0, U')', [] { INI_font_points = 10; }, [] { return INI_font_points > 10; }},
        {200, vk::f1 + 4, 0, 0, [] { INI_measurement = 'p'; plot_state.zoom_view = 'w'; }, [] { return plot_state.zoom_view == '0'; }},
        {501, 0, 0, U'm', [] { INI_measurement = 'a'; }, [] { return INI_measurement == 'm'; }},
        {504, 0, 0, U'M', [] { INI_measurement = 'a'; }, [] { return INI_measurement == 'M'; }},
        {506, 0, 0, U'p', [] { INI_measurement = 'a'; }, [] { return INI_measurement == 'p'; }},
        {511, 0, 0, U'P', [] { INI_measurement = 'a'; }, [] { return INI_measurement == 'P'; }},
        {654, 'D', ui::MOD_CONTROL, 0, [] { INI_defer_start = 0; }, [] { return INI_defer_start == 1; }},
        {655, vk::enter, 0, 0, [] { INI_defer_start = 1; trigger_count = 0; }, [] { return trigger_count == 1; }},
        {650, 0, 0, U' ', [] { alert_text[0] = '\0'; }, [] { return std::strcmp(alert_text, "No previous acquisition") == 0; }},
        {110, 'Z', ui::MOD_CONTROL, 0, [] { alert_text[0] = '\0'; }, [] { return std::strcmp(alert_text, "No trace selected") == 0; }},
        {102, 'O', ui::MOD_CONTROL, 0, [] { alert_text[0] = '\0'; }, [] { return std::strcmp(alert_text, "No trace selected") == 0; }},
        {108, vk::f1 + 7, ui::MOD_CONTROL, 0, [] { INI_measurement = 'a'; alert_text[0] = '\0'; }, [] { return std::strcmp(alert_text, "Phase noise/AM noise traces only") == 0; }},
        {111, vk::f1 + 3, 0, 0, [] { INI_measurement = 'a'; alert_text[0] = '\0'; }, [] { return std::strcmp(alert_text, "Select a phase or frequency measurement view first") == 0; }},
    };
    for (const CASE& c : cases) {
        c.reset();
        command(c.id);
        EXPECT_TRUE(c.effect()) << "entry " << c.id;
        c.reset();
        WindowEvent e;
        e.modifiers = c.modifiers;
        if (c.key != 0) {
            e.kind = WindowEventKind::key_down;
            e.key = c.key;
        } else {
            e.kind = WindowEventKind::character;
            e.character = c.character;
        }
        main_window_proc(e);
        EXPECT_TRUE(c.effect()) << "key of entry " << c.id;
    }
    INI_show_raw_opts = 1;
    command(213);
    EXPECT_EQ(INI_show_raw_opts, 0) << "the entry switches between hidden and shown";
    INI_show_raw_opts = 1;
    WindowEvent ctrl_r;
    ctrl_r.kind = WindowEventKind::key_down;
    ctrl_r.key = 'R';
    ctrl_r.modifiers = ui::MOD_CONTROL;
    main_window_proc(ctrl_r);
    EXPECT_EQ(INI_show_raw_opts, 2) << "the key cycles three states";
    INI_show_raw_opts = 0;
    INI_defer_start = 0;
}

std::vector<DRIVER_RECORD*> acquire_calls;
DRIVER_RECORD* acquiring_driver = nullptr;
DRIVER_RECORD* acquiring_importer = nullptr;
bool record_driver(VXL_ACQ*, VXL_WINDOW, const VXL_STORE*, unsigned)
{
    acquire_calls.push_back(acquiring_driver);
    return false;
}
bool record_importer(VXL_ACQ*, VXL_WINDOW, const VXL_STORE*, unsigned)
{
    acquire_calls.push_back(acquiring_importer);
    return false;
}

// Driver entries, hot keys and the repeat of the last acquisition start the driver.
TEST_F(MenuCommands, DriversFromEntriesHotKeysAndRepeat)
{
    acquire_calls.clear();
    DRIVER_RECORD* driver = take_driver_record();
    driver->acquire = record_driver;
    acquiring_driver = driver;
    std::snprintf(driver->name, sizeof driver->name, "%s", "Brisvale 77300A ...\t w");
    driver->menu_group = 1;
    driver->hotkey = 'w';
    DRIVER_RECORD* importer = take_driver_record();
    std::snprintf(importer->name, sizeof importer->name, "%s", "Importer");
    importer->hotkey = 'W';
    importer->acquire = record_importer;
    acquiring_importer = importer;
    order_driver_list();
    build_menu_bar();
    command(600);
    ASSERT_EQ(acquire_calls.size(), 1u);
    EXPECT_EQ(acquire_calls[0], driver);
    WindowEvent e;
    e.kind = WindowEventKind::character;
    e.character = U'W';
    main_window_proc(e);
    ASSERT_EQ(acquire_calls.size(), 2u) << "a typed character that no key takes is a driver's hot key";
    EXPECT_EQ(acquire_calls[1], importer);
    std::snprintf(INI_last_driver, sizeof INI_last_driver, "%s", "Penhallow Labs Calvaro ...");
    std::snprintf(driver->name, sizeof driver->name, "%s", "Brisvale 77300A ...");
    command(650);
    ASSERT_EQ(acquire_calls.size(), 3u) << "the former name finds the driver to repeat";
    EXPECT_EQ(acquire_calls[2], driver);
}

}  // namespace
