// Close requests while modal windows are open: every one is ended as Cancel would, the innermost
// first and each only once its own loop waits again, also one that opens while the request waits;
// one that refuses drops the request, and the next request asks it again. A close signal's
// descriptor wakes a modal window's loop, and a wait for a descriptor or a sleep ends on a close
// request.
#include <gtest/gtest.h>

#include "platform/ui/close_requests.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/ui_fixture.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

const ControlSpec controls[] = {
    {id_ok, ControlKind::button, "OK", 10, 40, 50, 14, cs_default},
    {id_cancel, ControlKind::button, "Cancel", 65, 40, 50, 14},
};
const DialogSpec spec = {"Acquire", 130, 60, controls, std::size(controls)};

struct Record {
    std::vector<std::string> events;
    int refusals = 0;                         // the cancels the dialog refuses
    void (*after_refusal)(UiDialog*) = nullptr;   // what happens next, once the dialog waits again
};

bool proc(UiDialog* d, DialogEvent event, int id, int code, void* user)
{
    auto* record = static_cast<Record*>(user);
    if (event != DialogEvent::command || id != id_cancel || code != notify_clicked)
        return false;
    record->events.push_back("dialog cancelled");
    if (record->refusals == 0)
        return false;
    --record->refusals;
    QTimer::singleShot(0, [d, record] {
        record->events.push_back(ui::close_request_pending() ? "request kept" : "request dropped");
        record->after_refusal(d);
    });
    return true;
}

// A modal window that nothing else ends is cancelled once the guard has found it open at two of
// its looks in a row, and the test fails: a request that ends nothing fails the test in seconds
// instead of hanging it. A window that a busy machine keeps open for a moment, and that a look
// happens to find, is not taken for one left open.
class CloseRequest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ui::take_close_request();
        QObject::connect(&guard, &QTimer::timeout, [this] {
            auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (modal != nullptr && modal == open_at_last_look) {
                timed_out = true;
                modal->reject();
            }
            open_at_last_look = modal;
        });
        guard.start(3000);
    }
    void TearDown() override
    {
        guard.stop();
        EXPECT_FALSE(timed_out) << "a modal window was left open";
        UiTest::TearDown();
    }

    QTimer guard;
    QPointer<QDialog> open_at_last_look;
    bool timed_out = false;
};

// Left open: only the request may end it.
void leave_open(ModalUnderTest&) {}

TEST_F(CloseRequest, EndsEveryModalWindowInnermostFirstOnceItsLoopWaitsAndEachThatOpensBeforeItIsTaken)
{
    Record record;
    ui_test_expect_modal([&](ModalUnderTest&) {
        // In the dialog, a question that the request comes to.
        ui_test_expect_modal([](ModalUnderTest&) { ui::request_close(); });
        const int first = ui_message_box(nullptr, "Go on?", "Question", mb_yes_no);
        record.events.push_back("question answered " + std::to_string(first));
        // One more window after it, before the request was taken.
        ui_test_expect_modal(leave_open);
        const int second = ui_message_box(nullptr, "Sure?", "Question", mb_ok_cancel);
        record.events.push_back("second question answered " + std::to_string(second));
    });
    EXPECT_EQ(dialog_run(spec, nullptr, proc, &record), id_cancel);
    EXPECT_EQ(record.events, (std::vector<std::string>{"question answered " + std::to_string(id_no),
                                                        "second question answered " + std::to_string(id_cancel),
                                                        "dialog cancelled"}));
    EXPECT_TRUE(ui::take_close_request());
    EXPECT_FALSE(ui::take_close_request()) << "taken once";

    // Once taken, a request ends nothing more.
    ui_test_expect_modal([](ModalUnderTest& m) { m.press(id_yes); });
    EXPECT_EQ(ui_message_box(nullptr, "Exit?", "Question", mb_yes_no), id_yes);
}

// A refused cancel drops the request it refused: the window ending later by OK closes nothing,
// and a later request asks the window again.
TEST_F(CloseRequest, AWindowThatRefusesCancelDropsTheRequestAndALaterOneAsksAgain)
{
    Record record;
    record.refusals = 1;
    record.after_refusal = [](UiDialog* d) { dialog_end(d, id_ok); };   // the user chooses OK
    ui_test_expect_modal([](ModalUnderTest&) { ui::request_close(); });
    EXPECT_EQ(dialog_run(spec, nullptr, proc, &record), id_ok);
    EXPECT_EQ(record.events, (std::vector<std::string>{"dialog cancelled", "request dropped"}));
    EXPECT_FALSE(ui::take_close_request()) << "the refused request closed the program after OK";

    record = Record{};
    record.refusals = 1;
    record.after_refusal = [](UiDialog*) { ui::request_close(); };
    ui_test_expect_modal([](ModalUnderTest&) { ui::request_close(); });
    EXPECT_EQ(dialog_run(spec, nullptr, proc, &record), id_cancel);
    EXPECT_EQ(record.events, (std::vector<std::string>{"dialog cancelled", "request dropped", "dialog cancelled"}));
    EXPECT_TRUE(ui::take_close_request());
}

int wake[2] = {-1, -1};
std::atomic<bool> signalled{false};

// As take_close_signal does: the descriptor drained, then the note taken.
bool take_signal()
{
    char bytes[8];
    while (::read(wake[0], bytes, sizeof bytes) > 0) {
    }
    return signalled.exchange(false);
}

TEST_F(CloseRequest, ACloseSignalsDescriptorWakesAModalWindowsLoop)
{
    ASSERT_EQ(::pipe2(wake, O_NONBLOCK | O_CLOEXEC), 0);
    ASSERT_TRUE(ui::watch_close_signals(wake[0], take_signal));
    Record record;
    ui_test_expect_modal([&](ModalUnderTest&) {
        // As the signal handler does.
        signalled = true;
        ASSERT_EQ(::write(wake[1], "x", 1), 1);
    });
    EXPECT_EQ(dialog_run(spec, nullptr, proc, &record), id_cancel);
    EXPECT_EQ(record.events, std::vector<std::string>{"dialog cancelled"});
    EXPECT_TRUE(ui::take_close_request());
    EXPECT_FALSE(ui::watch_close_signals(-1, take_signal));
    ::close(wake[0]);
    ::close(wake[1]);
}

TEST_F(CloseRequest, AWaitForADescriptorEndsWhenItTurnsReadableOrOnACloseSignal)
{
    ASSERT_EQ(::pipe2(wake, O_NONBLOCK | O_CLOEXEC), 0);
    ASSERT_TRUE(ui::watch_close_signals(wake[0], take_signal));
    int ended[2] = {-1, -1};
    ASSERT_EQ(::pipe2(ended, O_NONBLOCK | O_CLOEXEC), 0);

    std::thread program([&] { EXPECT_EQ(::write(ended[1], "x", 1), 1); });
    EXPECT_TRUE(ui::wait_readable_unless_closing(ended[0]));
    program.join();
    EXPECT_FALSE(ui::close_request_pending());

    int never[2] = {-1, -1};
    ASSERT_EQ(::pipe2(never, O_NONBLOCK | O_CLOEXEC), 0);
    std::thread signal([] {
        signalled = true;
        EXPECT_EQ(::write(wake[1], "x", 1), 1);
    });
    EXPECT_FALSE(ui::wait_readable_unless_closing(never[0]));
    signal.join();
    EXPECT_TRUE(ui::take_close_request());
    EXPECT_FALSE(ui::watch_close_signals(-1, take_signal));
    for (const int fd : {wake[0], wake[1], ended[0], ended[1], never[0], never[1]})
        ::close(fd);
}

// A sleep ends on a close signal long before its time, also one noted just before it began, but a
// request that already waited when it began does not wake it: a loop of sleeps while a request
// waits for the main loop sleeps, not spins.
TEST_F(CloseRequest, ASleepWakesOnACloseSignalButNotOnARequestThatAlreadyWaited)
{
    ASSERT_EQ(::pipe2(wake, O_NONBLOCK | O_CLOEXEC), 0);
    ASSERT_TRUE(ui::watch_close_signals(wake[0], take_signal));
    using std::chrono::steady_clock;
    ui::request_close();
    steady_clock::time_point start = steady_clock::now();
    EXPECT_EQ(ui::sleep_unless_closing(30), 0);
    EXPECT_GE(steady_clock::now() - start, std::chrono::milliseconds(30)) << "the waiting request woke it";
    EXPECT_TRUE(ui::take_close_request());

    std::thread signal([] {
        signalled = true;
        EXPECT_EQ(::write(wake[1], "x", 1), 1);
    });
    start = steady_clock::now();
    EXPECT_EQ(ui::sleep_unless_closing(10'000), 0);
    signal.join();
    EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(5)) << "the signal did not wake it";
    EXPECT_TRUE(ui::take_close_request());

    // Noted just before the sleep began, after its caller last looked: not yet a request the
    // caller knew of, so it wakes the sleep too.
    signalled = true;
    ASSERT_EQ(::write(wake[1], "x", 1), 1);
    start = steady_clock::now();
    EXPECT_EQ(ui::sleep_unless_closing(10'000), 0);
    EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(5)) << "the signal noted before it did not wake it";
    EXPECT_TRUE(ui::take_close_request());
    EXPECT_FALSE(ui::watch_close_signals(-1, take_signal));
    ::close(wake[0]);
    ::close(wake[1]);
}

}  // namespace
