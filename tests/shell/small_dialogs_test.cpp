// The small dialogs driven by control ID: the averaging window with its service words, the
// notch filter's checks and tone search, the cursor positions and their clamps, the script
// boxes' buttons, and the acquisition options' help and rows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include "core/dialog_help.h"
#include "core/reporting.h"
#include "model/development_mode.h"
#include "model/host/acq_options_help.h"
#include "platform/sys/app_folders.h"
#include "settings/settings.h"
#include "shell/averaging_window_dialog.h"
#include "shell/cursor_dialog.h"
#include "shell/notch_dialog.h"
#include "shell/script_box_dialog.h"
#include "shell/shell_flags.h"
#include "shell/shell_test_support.h"
#include "shell/view_commands.h"

namespace {

class SmallDialogs : public ShellTest {};

void type_and_ok(int control, const char* text)
{
    ui_test_expect_modal([=](ModalUnderTest& m) {
        EXPECT_TRUE(dialog_set_text(m.dialog(), control, text));
        EXPECT_TRUE(m.press(id_ok));
    });
}

TEST_F(SmallDialogs, AveragingWindowNumbersAndServiceWords)
{
    find_app_folders(&app_folders, "Corvane Design", "Varnex", false);
    INI_avg_secs = 0;
    type_and_ok(1000, "1e3");
    averaging_window_dialog();
    EXPECT_DOUBLE_EQ(INI_avg_secs, 1000);
    type_and_ok(1000, "50000");
    averaging_window_dialog();
    EXPECT_DOUBLE_EQ(INI_avg_secs, 10000);

    dev_mode = 0;
    menu_rebuild_request = 0;
    type_and_ok(1000, "WOBBLER");
    averaging_window_dialog();
    EXPECT_EQ(dev_mode, 1);
    EXPECT_STREQ(INI_service_string, "WOBBLER");
    EXPECT_STREQ(status_text, "Devel mode on");
    EXPECT_EQ(menu_rebuild_request, 1);
    EXPECT_DOUBLE_EQ(INI_avg_secs, 10000) << "service text is no number";
    type_and_ok(1000, "please wobbler now");
    averaging_window_dialog();
    EXPECT_EQ(dev_mode, 0);
    EXPECT_STREQ(INI_service_string, "");
    EXPECT_STREQ(status_text, "Devel mode off");

    INI_test_flag = false;
    menu_rebuild_request = 0;
    type_and_ok(1000, "xk5");
    averaging_window_dialog();
    EXPECT_TRUE(INI_test_flag);
    EXPECT_EQ(menu_rebuild_request, 1) << "the logo loaded";
    type_and_ok(1000, "XJ8");
    averaging_window_dialog();
    EXPECT_FALSE(INI_test_flag);

    ui_test_expect_modal([](ModalUnderTest& m) {
        UiDialog* d = m.dialog();
        EXPECT_EQ(dialog_text(d, 1000), "0");
        m.cancel();
    });
    INI_avg_secs = 0;
    averaging_window_dialog();
}

// A plot sampled every 0.01 s: the Nyquist frequency is 50 Hz.
class NotchDialog : public SmallDialogs {
protected:
    void SetUp() override
    {
        SmallDialogs::SetUp();
        plot.tau0 = 0.01;
        INI_notch_CF = 60;
        INI_notch_Q = 50;
        INI_notch_range_f0 = -2147483647.0;
        INI_notch_range_f1 = 2147483647.0;
    }
    void TearDown() override
    {
        plot.P[0].reset();
        SmallDialogs::TearDown();
    }
    SOURCE& plot = sources[0];
};

TEST_F(NotchDialog, DefaultRangeAndRefusals)
{
    struct CASE {
        const char* centre;
        const char* q;
        const char* from;
        const char* error;   // null: accepted
    };
    const CASE cases[] = {
        {"50", "50", nullptr, "Center frequency cannot exceed selected plot's Nyquist frequency (50.000000 Hz)"},
        {"0", "50", nullptr, "Center frequency must be positive"},
        {"10", "1.5", nullptr, "Q cannot be less than 2"},
        {"10", "20", "0", "Search range must begin above 0 Hz and end below 50.0 Hz"},
        {"10", "20", "junk", "Search range must begin above 0 Hz and end below 50.0 Hz"},
        {"12.5", "20", nullptr, nullptr},
    };
    for (const CASE& c : cases) {
        ui_test_expect_modal([&](ModalUnderTest& m) {
            UiDialog* d = m.dialog();
            EXPECT_EQ(dialog_text(d, 1302), "1.00000");
            EXPECT_EQ(dialog_text(d, 1303), "49.00000");
            dialog_set_text(d, 1180, c.centre);
            dialog_set_text(d, 1181, c.q);
            if (c.from)
                dialog_set_text(d, 1302, c.from);
            if (c.error) {
                ShownMessage seen;
                answer_next(id_ok, &seen);
                EXPECT_TRUE(m.press(id_ok));
                EXPECT_EQ(seen.caption, "Error");
                EXPECT_EQ(seen.text, c.error);
                m.cancel();
            } else {
                EXPECT_TRUE(m.press(id_ok));
            }
        });
        EXPECT_EQ(run_notch_dialog(plot), c.error == nullptr) << c.centre;
        INI_notch_range_f0 = -2147483647.0;
        INI_notch_range_f1 = 2147483647.0;
    }
    EXPECT_DOUBLE_EQ(INI_notch_CF, 12.5);
    EXPECT_DOUBLE_EQ(INI_notch_Q, 20);
}

TEST_F(NotchDialog, SearchFindsTheDominantToneAndDefaultsRestore)
{
    const int n = 4096;
    plot.P[0] = std::make_unique<PHASE_RECORD>(0.01, n);
    for (int k = 0; k < n; k++)
        plot.P[0]->add_sample(std::sin(2 * std::numbers::pi * 13 * k * 0.01), FullMode::refuse, false);
    ui_test_expect_modal([](ModalUnderTest& m) {
        UiDialog* d = m.dialog();
        EXPECT_TRUE(m.press(1300));
        EXPECT_NEAR(std::atof(dialog_text(d, 1180).c_str()), 13, 0.05);
        EXPECT_TRUE(m.press(1301));
        EXPECT_EQ(dialog_text(d, 1180), "60.000000");
        EXPECT_EQ(dialog_text(d, 1181), "50.0");
        m.cancel();
    });
    EXPECT_FALSE(run_notch_dialog(plot));
    plot.P[0] = std::make_unique<PHASE_RECORD>(0.01, 63);
    ui_test_expect_modal([](ModalUnderTest& m) {
        ShownMessage seen;
        answer_next(id_ok, &seen);
        EXPECT_TRUE(m.press(1300));
        EXPECT_EQ(seen.text, "At least 64 points required");
        m.cancel();
    });
    EXPECT_FALSE(run_notch_dialog(plot));
}

TEST_F(SmallDialogs, CursorPositionsAreReadAndClamped)
{
    INI_tau_label_exp = 0;
    INI_spot_time = 10;
    INI_time_from_mouse = true;
    ui_test_expect_modal([](ModalUnderTest& m) {
        UiDialog* d = m.dialog();
        EXPECT_EQ(dialog_text(d, 1658), "10");
        EXPECT_EQ(dialog_focus_id(d), 1658);
        dialog_set_text(d, 1656, "1e9");
        dialog_set_text(d, 1657, "10");
        dialog_set_text(d, 1660, "nan");
        dialog_set_text(d, 1658, "12.5");
        dialog_set_text(d, 1659, "abc");
        EXPECT_TRUE(m.press(id_ok));
    });
    cursor_positions_dialog();
    EXPECT_DOUBLE_EQ(INI_lower_int_offset, 10);
    EXPECT_DOUBLE_EQ(INI_upper_int_offset, 1e8);
    EXPECT_DOUBLE_EQ(INI_spot_offset, 0.001) << "unreadable is 0, clamped";
    EXPECT_DOUBLE_EQ(INI_spot_tau, 1e-9);
    EXPECT_DOUBLE_EQ(INI_spot_time, 12.5);
    EXPECT_FALSE(INI_time_from_mouse);

    INI_tau_label_exp = 1;
    INI_spot_tau = 2.5;
    ui_test_expect_modal([](ModalUnderTest& m) {
        EXPECT_EQ(dialog_text(m.dialog(), 1659), "2.500000E+00");
        EXPECT_EQ(dialog_text(m.dialog(), 1658), "12.500000");
        m.cancel();
    });
    cursor_positions_dialog();
    INI_tau_label_exp = 0;
}

TEST_F(SmallDialogs, ScriptBoxButtonsMapToTheirTexts)
{
    struct CASE {
        int count;
        int shown[5];   // per control 1200 .. 1204: the text index, -1 hidden
        int pressed;
        int result;
    };
    const CASE cases[] = {
        {1, {-1, -1, 0, -1, -1}, 1202, 0},
        {2, {-1, 0, -1, 1, -1}, 1201, 0},
        {2, {-1, 0, -1, 1, -1}, 1203, 1},
        {3, {-1, 0, 1, 2, -1}, 1203, 2},
        {4, {0, 1, 2, 3, -1}, 1200, 0},
        {5, {0, 1, 2, 3, 4}, 1204, 4},
    };
    for (const bool with_text : {false, true}) {
        for (const CASE& c : cases) {
            SCRIPT_BOX box{};
            std::snprintf(box.caption, sizeof box.caption, "Question");
            std::snprintf(box.message, sizeof box.message, "Which one?");
            std::snprintf(box.edit_text, sizeof box.edit_text, "start");
            for (int i = 0; i < 5; i++)
                std::snprintf(box.button_text[i], sizeof box.button_text[i], "B%d", i);
            box.button_count = c.count;
            ui_test_expect_modal([&](ModalUnderTest& m) {
                UiDialog* d = m.dialog();
                EXPECT_EQ(m.title(), "Question");
                EXPECT_EQ(dialog_text(d, 1066), "Which one?");
                for (int b = 0; b < 5; b++) {
                    EXPECT_EQ(dialog_is_visible(d, 1200 + b), c.shown[b] >= 0) << c.count << " " << b;
                    if (c.shown[b] >= 0) {
                        EXPECT_EQ(dialog_text(d, 1200 + b), "B" + std::to_string(c.shown[b]));
                    }
                }
                if (with_text) {
                    EXPECT_EQ(dialog_text(d, 1205), "start");
                    dialog_set_text(d, 1205, "typed");
                }
                EXPECT_TRUE(m.press(c.pressed));
            });
            EXPECT_EQ(run_script_box(box, with_text), c.result) << c.count;
            for (int b = 0; b < 5; b++)
                EXPECT_EQ(box.button_map[b], c.shown[b]);
            EXPECT_STREQ(box.edit_text, with_text ? "typed" : "start");
        }
    }
    SCRIPT_BOX bad{};
    bad.button_count = 6;
    EXPECT_EQ(run_script_box(bad, false), -1);
}

const ControlSpec acq_controls[] = {
    {1700, ControlKind::check_box, "Row", 7, 7, 40, 10},
    {1701, ControlKind::edit, "", 50, 7, 40, 12},
    {1710, ControlKind::edit, "", 95, 7, 40, 12},
    {1720, ControlKind::check_box, "Row", 7, 27, 40, 10},
    {1721, ControlKind::edit, "", 50, 27, 40, 12},
    {1065, ControlKind::static_text, "", 7, 47, 140, 10},
    {1066, ControlKind::static_text, "", 7, 60, 140, 30},
};

TEST_F(SmallDialogs, AcquisitionOptionsHelpAndAuxiliaryRows)
{
    const DialogSpec spec = {"Options", 150, 100, acq_controls, std::size(acq_controls)};
    ui_test_expect_modal([](ModalUnderTest& m) {
        UiDialog* d = m.dialog();
        dialog_set_check(d, 1700, 0);
        dialog_set_check(d, 1720, 1);
        acq_options_enable_aux_rows(d);
        EXPECT_FALSE(dialog_is_enabled(d, 1701));
        EXPECT_FALSE(dialog_is_enabled(d, 1710));
        EXPECT_TRUE(dialog_is_enabled(d, 1721));
        acq_options_help(nullptr, d, 1671);
        EXPECT_EQ(dialog_text(d, 1065), "Acquisition delay in seconds");
        acq_options_help(nullptr, d, 1672);
        EXPECT_EQ(dialog_text(d, 1065), "Autosave interval in minutes");
        acq_options_help(nullptr, d, 1701);
        EXPECT_EQ(dialog_text(d, 1065), "Help");
        EXPECT_EQ(dialog_text(d, 1066), "No help available");
        m.cancel();
    });
    dialog_run(spec, nullptr, [](UiDialog*, DialogEvent, int, int, void*) { return false; }, nullptr);
}

}  // namespace
