// Message boxes: buttons, default and escape buttons, and boxes asked for by worker threads
// that hold a lock the GUI thread wants.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/ui_app.h"
#include "platform/ui/ui_fixture.h"
#include "platform/ui/ui_test.h"

namespace {

using MessageBoxTest = UiTest;

TEST_F(MessageBoxTest, ButtonsDefaultsAndAnswers)
{
    struct Case {
        unsigned style;
        int press;          // 0: cancel as Escape would
        int expected_default;
        int expected_answer;
    };
    const Case cases[] = {
        {mb_ok, id_ok, id_ok, id_ok},
        {mb_ok, 0, id_ok, id_ok},
        {mb_ok_cancel | mb_default_button2, 0, id_cancel, id_cancel},
        {mb_yes_no | mb_icon_question, id_yes, id_yes, id_yes},
        {mb_yes_no | mb_icon_question | mb_default_button2, id_no, id_no, id_no},
        {mb_yes_no, 0, id_yes, id_no},
        {mb_yes_no_cancel | mb_default_button3, 0, id_cancel, id_cancel},
        {mb_yes_no_cancel | mb_default_button2, id_no, id_no, id_no},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        ui_test_expect_modal([&c](ModalUnderTest& m) {
            EXPECT_EQ(m.kind(), ModalUnderTest::Kind::message_box);
            EXPECT_EQ(m.title(), "Caption");
            EXPECT_EQ(m.text(), "Text");
            EXPECT_EQ(m.style(), c.style);
            EXPECT_EQ(m.default_button(), c.expected_default);
            if (c.press)
                EXPECT_TRUE(m.press(c.press));
            else
                m.cancel();
        });
        EXPECT_EQ(ui_message_box(nullptr, "Text", "Caption", c.style), c.expected_answer);
    }
    ASSERT_EQ(ui_test_messages().size(), std::size(cases));
    EXPECT_EQ(ui_test_messages()[0].caption, "Caption");
}

TEST_F(MessageBoxTest, AButtonTheBoxLacksCannotBePressed)
{
    ui_test_expect_modal([](ModalUnderTest& m) {
        EXPECT_FALSE(m.press(id_yes));
        m.press(id_ok);
    });
    EXPECT_EQ(ui_message_box(nullptr, "Text", "Caption", mb_ok), id_ok);
}

// A worker holds a lock and asks a question; the GUI thread wants the same lock. With a plain
// lock on the GUI thread both would wait for ever; ui_lock shows the queued box meanwhile.
TEST_F(MessageBoxTest, AWorkerHoldingALockIsAnsweredWhileTheGuiThreadWaitsForIt)
{
    std::recursive_mutex lock;
    std::atomic<bool> holding{false};
    std::atomic<int> answer{0};
    ui_test_expect_modal([](ModalUnderTest& m) {
        EXPECT_EQ(m.text(), "Replace the file?");
        m.press(id_no);
    });
    std::thread worker([&] {
        std::lock_guard<std::recursive_mutex> outer(lock);
        std::lock_guard<std::recursive_mutex> nested(lock);
        holding = true;
        answer = ui_message_box(nullptr, "Replace the file?", "Question", mb_yes_no);
    });
    while (!holding)
        std::this_thread::yield();
    ui_lock(lock);
    EXPECT_EQ(answer.load(), id_no);
    lock.unlock();
    worker.join();
}

TEST_F(MessageBoxTest, WorkerBoxesAreAlsoShownFromTheEventLoopAndInsideADialog)
{
    std::atomic<int> answer{0};
    ui_test_expect_modal([&](ModalUnderTest& dialog) {
        ui_test_expect_modal([](ModalUnderTest& box) { box.press(id_yes); });
        std::thread worker([&] { answer = ui_message_box(nullptr, "Go on?", "Question", mb_yes_no); });
        // The dialog's modal loop shows the box; wait for the answer without blocking it.
        while (answer == 0)
            ui_process_events();
        worker.join();
        dialog.press(id_ok);
    });
    const ControlSpec controls[] = {{id_ok, ControlKind::button, "OK", 5, 5, 40, 14}};
    const DialogSpec spec = {"Busy", 60, 30, controls, 1};
    EXPECT_EQ(dialog_run(spec, nullptr, nullptr, nullptr), id_ok);
    EXPECT_EQ(answer.load(), id_yes);
}

TEST_F(MessageBoxTest, AfterShutdownWorkersAreRefusedInsteadOfWaiting)
{
    ui_shutdown();
    std::atomic<int> answer{-1};
    std::thread worker([&] { answer = ui_message_box(nullptr, "Late", "Error", mb_ok); });
    worker.join();
    EXPECT_EQ(answer.load(), 0);
    ui_startup();
}

}  // namespace
