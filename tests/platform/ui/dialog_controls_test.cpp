// Progress bars, the default button, a combo's list, scrolling to the end and dialog timers on
// the program's clock.
#include <gtest/gtest.h>

#include "platform/ui/dialog.h"
#include "platform/ui/ui_fixture.h"
#include "platform/ui/ui_test.h"

namespace {

enum { ID_BAR = 201, ID_LIST, ID_LOG, ID_SEND };

const ControlSpec controls[] = {
    {ID_BAR, ControlKind::progress_bar, nullptr, 7, 7, 150, 10},
    {ID_LIST, ControlKind::combo_box, nullptr, 7, 22, 80, 60},
    {ID_LOG, ControlKind::edit, "", 7, 40, 150, 40, cs_multiline | cs_read_only},
    {ID_SEND, ControlKind::button, "Send", 7, 85, 50, 14},
    {id_ok, ControlKind::button, "OK", 100, 85, 50, 14, cs_default},
    {id_cancel, ControlKind::button, "Cancel", 155, 85, 50, 14},
};
const DialogSpec spec = {"Controls", 210, 105, controls, std::size(controls)};

int64_t fake_now = 0;
int64_t fake_ms() { return fake_now; }

class DialogControlsTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        fake_now = 1000;
    }
};

TEST_F(DialogControlsTest, ProgressDefaultButtonDropDownAndScrolling)
{
    ui_test_expect_modal([](ModalUnderTest& m) {
        UiDialog* d = m.dialog();
        EXPECT_EQ(dialog_progress(d, ID_BAR), 0);
        const std::pair<int, int> table[] = {{42, 42}, {-5, 0}, {100, 100}, {180, 100}};
        for (auto [set, shown] : table) {
            EXPECT_TRUE(dialog_set_progress(d, ID_BAR, set));
            EXPECT_EQ(dialog_progress(d, ID_BAR), shown) << set;
        }
        EXPECT_FALSE(dialog_set_progress(d, ID_SEND, 3));
        EXPECT_EQ(dialog_progress(d, ID_SEND), -1);

        EXPECT_EQ(dialog_default_button(d), id_ok);
        EXPECT_TRUE(dialog_set_default_button(d, ID_SEND));
        EXPECT_EQ(dialog_default_button(d), ID_SEND);
        EXPECT_FALSE(dialog_set_default_button(d, ID_BAR));
        EXPECT_EQ(dialog_default_button(d), ID_SEND);
        dialog_set_default_button(d, id_ok);
        EXPECT_EQ(dialog_default_button(d), id_ok);

        // A combo box's table height is its list's: the box itself is one line high.
        ControlRect combo;
        ControlRect log;
        EXPECT_TRUE(dialog_control_rect(d, ID_LIST, &combo));
        EXPECT_TRUE(dialog_control_rect(d, ID_LOG, &log));
        EXPECT_LT(combo.height, log.height / 2);   // 60 units asked for, 40 for the edit
        dialog_add_item(d, ID_LIST, "one");
        dialog_add_item(d, ID_LIST, "two");
        EXPECT_FALSE(dialog_is_dropped_down(d, ID_LIST));
        EXPECT_TRUE(dialog_drop_down(d, ID_LIST, true));
        EXPECT_TRUE(dialog_is_dropped_down(d, ID_LIST));
        dialog_drop_down(d, ID_LIST, false);
        EXPECT_FALSE(dialog_is_dropped_down(d, ID_LIST));
        EXPECT_FALSE(dialog_drop_down(d, ID_LOG, true));

        std::string text;
        for (int line = 1; line <= 200; ++line)
            text += "line " + std::to_string(line) + "\n";
        dialog_set_text(d, ID_LOG, text.c_str());
        EXPECT_FALSE(ui_test_scrolled_to_end(d, ID_LOG));
        EXPECT_TRUE(dialog_scroll_to_end(d, ID_LOG));
        EXPECT_TRUE(ui_test_scrolled_to_end(d, ID_LOG));
        EXPECT_FALSE(dialog_scroll_to_end(d, ID_BAR));
        m.press(id_cancel);
    });
    dialog_run(spec, nullptr, nullptr, nullptr);
}

struct Ticks {
    std::vector<std::pair<int, int64_t>> fired;
};

bool ticking_proc(UiDialog* d, DialogEvent event, int id, int, void* user)
{
    auto* ticks = static_cast<Ticks*>(user);
    if (event == DialogEvent::init) {
        dialog_set_timer(d, 1, 100);
        dialog_set_timer(d, 2, 250);
    } else if (event == DialogEvent::timer) {
        ticks->fired.emplace_back(id, fake_now);
        if (id == 2 && fake_now >= 1500)
            dialog_kill_timer(d, 2);
    }
    return event != DialogEvent::command;
}

TEST_F(DialogControlsTest, ManualTimersFireWhenDueOnTheProgramsClock)
{
    ui_test_manual_timers(fake_ms);
    Ticks ticks;
    ui_test_expect_modal([&](ModalUnderTest& m) {
        EXPECT_EQ(ui_test_fire_due_timers(), 0);   // nothing due at 1000
        fake_now = 1099;
        EXPECT_EQ(ui_test_fire_due_timers(), 0);
        fake_now = 1100;
        EXPECT_EQ(ui_test_fire_due_timers(), 1);
        EXPECT_EQ(ui_test_fire_due_timers(), 0);   // due again at 1200
        fake_now = 1250;
        EXPECT_EQ(ui_test_fire_due_timers(), 2);
        fake_now = 1600;   // long overdue: each timer once, then a period from now
        EXPECT_EQ(ui_test_fire_due_timers(), 2);
        fake_now = 2000;
        EXPECT_EQ(ui_test_fire_due_timers(), 1);   // timer 2 killed itself at 1600
        m.press(id_cancel);
        EXPECT_EQ(ui_test_fire_due_timers(), 0);   // an ended dialog ticks no more
    });
    EXPECT_EQ(dialog_run(spec, nullptr, ticking_proc, &ticks), id_cancel);
    const std::vector<std::pair<int, int64_t>> expected = {{1, 1100}, {1, 1250}, {2, 1250}, {1, 1600},
                                                           {2, 1600}, {1, 2000}};
    EXPECT_EQ(ticks.fired, expected);
}

}  // namespace
