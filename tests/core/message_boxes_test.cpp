// Formatted message boxes and Yes/No questions, answered through the dialog test hooks.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <thread>

#include "core/app_lock.h"
#include "core/message_boxes.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/ui_app.h"
#include "platform/ui/ui_fixture.h"
#include "platform/ui/ui_test.h"

namespace {

class MessageBoxesTest : public UiTest {
protected:
    void TearDown() override
    {
        UiTest::TearDown();
        bind_confirm_defaults(nullptr);
        set_message_box_style(0);
    }
};

// Answers the next box with the button and keeps what it showed.
void answer_next(int button, ShownMessage* seen = nullptr, int* default_button = nullptr)
{
    ui_test_expect_modal([=](ModalUnderTest& m) {
        if (seen)
            *seen = {m.title(), m.text(), m.style()};
        if (default_button)
            *default_button = m.default_button();
        EXPECT_TRUE(m.press(button));
    });
}

TEST_F(MessageBoxesTest, FormatsTheTextWithCaptionErrorByDefault)
{
    ShownMessage seen;
    answer_next(id_ok, &seen);
    EXPECT_EQ(message_box_printf(nullptr, "%d files, %.2f s", 3, 1.5), id_ok);
    EXPECT_EQ(seen.caption, "Error");
    EXPECT_EQ(seen.text, "3 files, 1.50 s");
    EXPECT_EQ(seen.style, 0u);
}

TEST_F(MessageBoxesTest, AMissingOrOverlongFormatShowsAFixedText)
{
    const std::string overlong(4097, 'x');
    for (const char* fmt : {static_cast<const char*>(nullptr), overlong.c_str()}) {
        ShownMessage seen;
        answer_next(id_ok, &seen);
        message_box_printf("Note", fmt, 0);
        EXPECT_EQ(seen.text, "(String missing or too large)");
        EXPECT_EQ(seen.caption, "Note");
    }
}

TEST_F(MessageBoxesTest, TextIsCutAt4095Characters)
{
    const std::string long_text(5000, 'y');
    ShownMessage seen;
    answer_next(id_ok, &seen);
    message_box_printf("Note", "%s", long_text.c_str());
    EXPECT_EQ(seen.text, std::string(4095, 'y'));
}

TEST_F(MessageBoxesTest, TheStyleWordAppliesToLaterBoxes)
{
    EXPECT_EQ(set_message_box_style(mb_ok_cancel | mb_icon_warning), 0u);
    ShownMessage seen;
    answer_next(id_cancel, &seen);
    EXPECT_EQ(owned_message_box_printf(nullptr, "Warning", "Stop?"), id_cancel);
    EXPECT_EQ(seen.style, unsigned(mb_ok_cancel | mb_icon_warning));
    EXPECT_EQ(set_message_box_style(0), unsigned(mb_ok_cancel | mb_icon_warning));
}

TEST_F(MessageBoxesTest, YesNoQuestionsHaveTheQuestionIconAndTheAskedDefault)
{
    struct Case {
        bool default_yes;
        int press;
        bool expected;
    };
    for (const Case c : {Case{true, id_yes, true}, Case{true, id_no, false}, Case{false, id_yes, true},
                         Case{false, id_no, false}}) {
        ShownMessage seen;
        int def = 0;
        answer_next(c.press, &seen, &def);
        EXPECT_EQ(ask_yes_no(nullptr, c.default_yes, "Question", "Delete %s?", "a.vxm"), c.expected);
        EXPECT_EQ(seen.text, "Delete a.vxm?");
        EXPECT_EQ(seen.style & (mb_buttons_mask | mb_icon_mask), unsigned(mb_yes_no | mb_icon_question));
        EXPECT_EQ(def, c.default_yes ? id_yes : id_no);
    }
}

TEST_F(MessageBoxesTest, ConfirmationsDefaultToNoUnlessTheSettingIsOn)
{
    int def = 0;
    answer_next(id_yes, nullptr, &def);
    EXPECT_TRUE(confirm_yes_no(nullptr, "Exiting", "Sure?"));
    EXPECT_EQ(def, id_no);

    bool confirm_defaults = true;
    bind_confirm_defaults(&confirm_defaults);
    answer_next(id_no, nullptr, &def);
    EXPECT_FALSE(confirm_yes_no(nullptr, "Exiting", "Sure?"));
    EXPECT_EQ(def, id_yes);
}

TEST_F(MessageBoxesTest, CountedConfirmationSuspendsDrawingWhileOpen)
{
    int while_open = -1;
    ui_test_expect_modal([&](ModalUnderTest& m) {
        while_open = drawing_suspended;
        m.press(id_yes);
    });
    const int before = drawing_suspended;
    EXPECT_TRUE(confirm_yes_no_counted(nullptr, "Warning", "Restart?"));
    EXPECT_EQ(while_open, before + 1);
    EXPECT_EQ(drawing_suspended, before);
}

TEST_F(MessageBoxesTest, ShowLastErrorShowsTheSystemTextUnderTheFormattedCaption)
{
    ShownMessage seen;
    answer_next(id_ok, &seen);
    errno = ENOENT;
    show_last_error("Cannot open %s", "masks.txt");
    EXPECT_EQ(seen.caption, "Cannot open masks.txt");
    EXPECT_EQ(seen.text, "No such file or directory");
    EXPECT_EQ(seen.style, unsigned(mb_ok | mb_icon_information));

    answer_next(id_ok, &seen);
    errno = EACCES;
    show_last_error(nullptr);
    EXPECT_EQ(seen.caption, "Error");
    EXPECT_EQ(seen.text, "Permission denied");
}

// The acquisition worker holds app_lock and asks; meanwhile the GUI thread posts a status text,
// which takes app_lock the ordinary way.
TEST_F(MessageBoxesTest, AWorkerHoldingAppLockAsksWhileTheGuiThreadWaitsForIt)
{
    std::atomic<bool> holding{false};
    std::atomic<bool> answer{true};
    answer_next(id_no);
    std::thread worker([&] {
        std::lock_guard hold(app_lock);
        holding = true;
        answer = ask_yes_no(nullptr, true, "Warning", "Abort the run?");
    });
    while (!holding)
        std::this_thread::yield();
    VX_status_printf("Drawing");
    EXPECT_FALSE(answer.load());
    worker.join();
}

}  // namespace
