// Dialogs from control tables, driven by control ID under the offscreen platform.
#include <gtest/gtest.h>

#include "platform/ui/dialog.h"
#include "platform/ui/ui_app.h"
#include "platform/ui/ui_fixture.h"
#include "platform/ui/ui_test.h"

namespace {

enum { ID_NAME = 101, ID_COUNT, ID_LOUD, ID_SLOW, ID_FAST, ID_MODE, ID_ITEMS, ID_HIDDEN };

const ControlSpec form_controls[] = {
    {id_static, ControlKind::static_text, "Name:", 7, 9, 40, 8},
    {ID_NAME, ControlKind::edit, "", 50, 7, 100, 12},
    {ID_COUNT, ControlKind::edit, "", 50, 23, 40, 12, cs_right},
    {ID_LOUD, ControlKind::check_box, "Loud", 7, 40, 60, 10},
    {id_static, ControlKind::group_box, "Speed", 7, 54, 100, 36},
    {ID_SLOW, ControlKind::radio, "Slow", 14, 64, 60, 10, cs_group},
    {ID_FAST, ControlKind::radio, "Fast", 14, 76, 60, 10},
    {ID_MODE, ControlKind::combo_box, nullptr, 120, 40, 80, 60},
    {ID_ITEMS, ControlKind::list, nullptr, 120, 60, 80, 40},
    {ID_HIDDEN, ControlKind::edit, "secret", 7, 100, 40, 12, cs_hidden | cs_disabled},
    {id_ok, ControlKind::button, "OK", 100, 110, 50, 14, cs_default},
    {id_cancel, ControlKind::button, "Cancel", 155, 110, 50, 14},
};
const DialogSpec form = {"Form", 210, 130, form_controls, std::size(form_controls)};

struct Log {
    std::vector<std::string> events;
    std::string name_at_ok;
    int timer_ticks = 0;
};

bool form_proc(UiDialog* d, DialogEvent event, int id, int code, void* user)
{
    auto* log = static_cast<Log*>(user);
    switch (event) {
    case DialogEvent::init:
        log->events.push_back("init");
        dialog_set_text(d, ID_NAME, "Ampere");
        dialog_set_int(d, ID_COUNT, 42);
        dialog_set_check(d, ID_SLOW, 1);
        for (const char* mode : {"A", "B", "C"})
            dialog_add_item(d, ID_MODE, mode);
        dialog_set_selection(d, ID_MODE, 2);
        dialog_add_item(d, ID_ITEMS, "one");
        dialog_add_item(d, ID_ITEMS, "two");
        return true;
    case DialogEvent::command:
        log->events.push_back(std::to_string(id) + ":" + std::to_string(code));
        if (id == id_ok && code == notify_clicked) {
            log->name_at_ok = dialog_text(d, ID_NAME);
            dialog_end(d, 77);
            return true;
        }
        return false;
    case DialogEvent::timer:
        if (++log->timer_ticks == 3)
            dialog_end(d, 1000 + id);
        return true;
    }
    return false;
}

using DialogTest = UiTest;

TEST_F(DialogTest, ControlsAreReadAndWrittenByIdWhileTheDialogRuns)
{
    Log log;
    ui_test_expect_modal([](ModalUnderTest& m) {
        ASSERT_EQ(m.kind(), ModalUnderTest::Kind::dialog);
        EXPECT_EQ(m.title(), "Form");
        UiDialog* d = m.dialog();
        EXPECT_EQ(dialog_text(d, ID_NAME), "Ampere");
        bool ok = false;
        EXPECT_EQ(dialog_int(d, ID_COUNT, &ok), 42);
        EXPECT_TRUE(ok);
        dialog_set_text(d, ID_COUNT, "4x");
        EXPECT_EQ(dialog_int(d, ID_COUNT, &ok), 0);
        EXPECT_FALSE(ok);
        EXPECT_EQ(dialog_check(d, ID_SLOW), 1);
        EXPECT_EQ(dialog_check(d, ID_FAST), 0);
        dialog_set_check(d, ID_FAST, 1);   // radios of one group exclude each other
        EXPECT_EQ(dialog_check(d, ID_SLOW), 0);
        EXPECT_EQ(dialog_item_count(d, ID_MODE), 3);
        EXPECT_EQ(dialog_selection(d, ID_MODE), 2);
        EXPECT_EQ(dialog_item_text(d, ID_MODE, 1), "B");
        EXPECT_EQ(dialog_selection(d, ID_ITEMS), -1);
        EXPECT_TRUE(dialog_set_selection(d, ID_ITEMS, 1));
        EXPECT_FALSE(dialog_set_selection(d, ID_ITEMS, 2));
        EXPECT_FALSE(dialog_is_visible(d, ID_HIDDEN));
        EXPECT_FALSE(dialog_is_enabled(d, ID_HIDDEN));
        EXPECT_EQ(dialog_text(d, ID_HIDDEN), "secret");
        EXPECT_TRUE(dialog_is_visible(d, ID_NAME));
        dialog_enable(d, ID_NAME, false);
        EXPECT_FALSE(dialog_is_enabled(d, ID_NAME));
        dialog_enable(d, ID_NAME, true);
        EXPECT_TRUE(dialog_set_focus(d, ID_COUNT));
        EXPECT_EQ(dialog_focus_id(d), ID_COUNT);
        EXPECT_FALSE(dialog_has_control(d, 999));
        EXPECT_FALSE(dialog_set_text(d, 999, "x"));
        dialog_set_text(d, ID_NAME, "Volta");
        EXPECT_TRUE(m.press(ID_LOUD));
        EXPECT_EQ(dialog_check(d, ID_LOUD), 1);
        EXPECT_TRUE(m.press(id_ok));
    });
    EXPECT_EQ(dialog_run(form, nullptr, form_proc, &log), 77);
    EXPECT_EQ(log.name_at_ok, "Volta");
    // Edit changes notify also when made by code; a click notifies the clicked control.
    const std::vector<std::string>& e = log.events;
    EXPECT_EQ(e.front(), "init");
    EXPECT_NE(std::find(e.begin(), e.end(), std::to_string(ID_NAME) + ":1"), e.end());
    EXPECT_NE(std::find(e.begin(), e.end(), std::to_string(ID_LOUD) + ":0"), e.end());
    EXPECT_EQ(e.back(), "1:0");
}

// Edits switch between editable and read-only and keep their text; other controls refuse the switch.
TEST_F(DialogTest, EditsSwitchToReadOnlyAndBack)
{
    Log log;
    ui_test_expect_modal([](ModalUnderTest& m) {
        UiDialog* d = m.dialog();
        EXPECT_FALSE(dialog_is_read_only(d, ID_NAME));
        EXPECT_TRUE(dialog_set_read_only(d, ID_NAME, true));
        EXPECT_TRUE(dialog_is_read_only(d, ID_NAME));
        EXPECT_TRUE(dialog_is_enabled(d, ID_NAME));   // still shown and selectable
        EXPECT_EQ(dialog_text(d, ID_NAME), "Ampere");
        EXPECT_TRUE(dialog_set_read_only(d, ID_NAME, false));
        EXPECT_FALSE(dialog_is_read_only(d, ID_NAME));
        EXPECT_FALSE(dialog_set_read_only(d, ID_LOUD, true));
        EXPECT_FALSE(dialog_is_read_only(d, ID_LOUD));
        EXPECT_FALSE(dialog_set_read_only(d, 999, true));
        m.press(id_cancel);
    });
    dialog_run(form, nullptr, form_proc, &log);
}

TEST_F(DialogTest, UnhandledCancelAndEscapeEndTheDialogWithCancel)
{
    Log log;
    ui_test_expect_modal([](ModalUnderTest& m) { EXPECT_TRUE(m.press(id_cancel)); });
    EXPECT_EQ(dialog_run(form, nullptr, form_proc, &log), id_cancel);
    ui_test_expect_modal([](ModalUnderTest& m) { m.cancel(); });
    EXPECT_EQ(dialog_run(form, nullptr, form_proc, &log), id_cancel);
    EXPECT_EQ(log.events.back(), "2:0");
}

TEST_F(DialogTest, ADisabledButtonCannotBePressed)
{
    Log log;
    ui_test_expect_modal([](ModalUnderTest& m) {
        dialog_enable(m.dialog(), id_ok, false);
        EXPECT_FALSE(m.press(id_ok));
        EXPECT_FALSE(m.press(ID_MODE));   // not a button
        m.press(id_cancel);
    });
    EXPECT_EQ(dialog_run(form, nullptr, form_proc, &log), id_cancel);
}

TEST_F(DialogTest, TimersFireInsideTheModalLoop)
{
    // The dialog's own modal loop runs, which the armed hooks would replace.
    ui_test_reset();
    Log log;
    const auto proc = [](UiDialog* d, DialogEvent event, int id, int code, void* user) {
        if (event == DialogEvent::init)
            dialog_set_timer(d, 9, 1);
        return form_proc(d, event, id, code, user);
    };
    EXPECT_EQ(dialog_run(form, nullptr, proc, &log), 1009);
    EXPECT_EQ(log.timer_ticks, 3);
}

TEST_F(DialogTest, EndingDuringInitShowsNothing)
{
    const auto proc = [](UiDialog* d, DialogEvent event, int, int, void*) {
        if (event == DialogEvent::init)
            dialog_end(d, 5);
        return true;
    };
    ui_test_expect_modal([](ModalUnderTest&) { FAIL() << "the dialog was shown"; });
    EXPECT_EQ(dialog_run(form, nullptr, proc, nullptr), 5);
    ui_test_reset();
}

TEST_F(DialogTest, AnUnexpectedDialogIsCancelledAndRecorded)
{
    ui_test_expect_modal([](ModalUnderTest& m) { m.press(id_cancel); });
    Log log;
    dialog_run(form, nullptr, form_proc, &log);
    EXPECT_EQ(dialog_run(form, nullptr, form_proc, &log), id_cancel);
    EXPECT_EQ(ui_test_unexpected_modals(), std::vector<std::string>{"Form"});
    ui_test_reset();
}

TEST_F(DialogTest, TextIsCutOnACharacterBoundary)
{
    ui_test_expect_modal([](ModalUnderTest& m) {
        UiDialog* d = m.dialog();
        dialog_set_text(d, ID_NAME, "ab\xCF\x83");   // "abσ", σ is two bytes
        char buffer[4];
        EXPECT_TRUE(dialog_text(d, ID_NAME, buffer, sizeof buffer));
        EXPECT_STREQ(buffer, "ab");
        char whole[5];
        dialog_text(d, ID_NAME, whole, sizeof whole);
        EXPECT_STREQ(whole, "ab\xCF\x83");
        EXPECT_FALSE(dialog_text(d, 999, whole, sizeof whole));
        EXPECT_STREQ(whole, "");
        m.press(id_cancel);
    });
    Log log;
    dialog_run(form, nullptr, form_proc, &log);
}

}  // namespace
