// The Setup* functions against a driver played in the script's sleeps: answers, failures,
// time-outs on the host timer, withdrawn requests, the unbound and closed cases, and the end of a
// poll on a close request.
#include "script_test_support.h"

#include "core/fake_clocks.h"
#include "core/wait_until.h"
#include "model/host/setup_requests.h"
#include "platform/ui/close_requests.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace {

// How the played driver answers: after delay_ms of host time, with the reply text, value,
// argument and failure byte.
struct PLAYED_ANSWER {
    int delay_ms = 0;
    const char* reply = "";
    double value = 0;
    int argument = 0;
    bool failure = false;
    bool never = false;
};

class SetupFunctions : public ScriptTest {
protected:
    static inline SOURCE* owner = nullptr;
    static inline PLAYED_ANSWER answer;
    static inline int64_t taken_at_us = -1;
    static inline SETUP_MAILBOX taken{};

    // One poll of the driver: take a pending request, answer it when its delay has passed.
    static void driver_poll()
    {
        std::lock_guard mail(owner->mailbox_lock);
        SETUP_MAILBOX& m = owner->mailbox;
        if (m.request_pending && !m.reply_ready) {
            m.request_pending = 0;
            taken = m;
            taken_at_us = now_us;
        }
        if (taken_at_us < 0 || answer.never || now_us - taken_at_us < answer.delay_ms * 1000)
            return;
        if (taken.reply != nullptr)
            std::snprintf(taken.reply, SETUP_REPLY_SIZE, "%s", answer.reply);
        m.value = answer.value;
        m.argument = answer.argument;
        m.failure = answer.failure;
        m.reply_ready = 1;
        taken_at_us = -1;
    }

    SCRIPT_SLOT& bound_script()
    {
        SCRIPT_SLOT& slot = live_script();
        SOURCE& plot = add_plot(0);
        plot.script = &slot;
        plot.setup_open = 1;
        owner = &plot;
        slot.bound_plot = &plot;
        taken_at_us = -1;
        script_timing.sleep_ms = [](int64_t ms) {
            slept_ms += ms;
            now_us += ms * 1000;
            driver_poll();
        };
        return slot;
    }
};

TEST_F(SetupFunctions, AnswersFailuresAndTimeOuts)
{
    SCRIPT_SLOT& slot = bound_script();
    struct CASE {
        PLAYED_ANSWER played;
        const char* js;
        const char* expected;
        int command;
    };
    const CASE cases[] = {
        {{0, "12.5 dBm"}, "SetupStrQuery('Level')", "12.5 dBm", 1},
        {{0, "12.5 dBm"}, "SetupNumQuery('Level')", "12.5", 1},
        {{0, "high"}, "SetupNumQuery('Level')", "0", 1},
        {{0, "x", 0, 0, true}, "SetupStrQuery('Level')", "x", 1},
        {{900, "late but in time"}, "SetupStrQuery('Level')", "late but in time", 1},
        {{1500, "too late"}, "SetupStrQuery('Level')", "throw: SetupStrQuery() timed out", 1},
        {{0, "", 0, 0, false}, "SetupDetectSignals()", "1", 2},
        {{9000}, "SetupDetectSignals()", "1", 2},
        {{0, "", 0, 0, true}, "SetupDetectSignals()", "0", 2},
        {{0, "", 0, 1}, "SetupDetectedValid(1)", "1", 3},
        {{0, "", 0, 0}, "SetupDetectedValid(1)", "0", 3},
        {{0, "", 10e6}, "SetupDetectedFreqHz(1)", "10000000", 4},
        {{2100, "", 10e6}, "SetupDetectedFreqHz(1)", "throw: SetupDetectedFreqHz() timed out", 4},
        {{0, "", -3}, "SetupDetectedAmpldBfs(2)", "-3", 5},
        {{0, "", 0, 0, true}, "SetupMeasureSignals()", "0", 6},
        {{0, "", 5e6}, "SetupMeasuredFreqHz(1)", "5000000", 7},
        {{0, "", 0, 0, true}, "SetupMeasuredAmpldBm(1)", "throw: SetupMeasuredAmpldBm() failed", 8},
        {{0, ""}, "SetupSetDefaultAttenuation()", "1", 9},
        {{0, ""}, "SetupNumWrite('Gain', 3)", "1", 10},
        {{0, "", 0, 0, true}, "SetupNumWrite('Gain', 3)", "0", 10},
        {{0, ""}, "SetupNumWrite('Gain')", "throw: Usage: SetupNumWrite(parameter_name, value)", 0},
    };
    for (const CASE& c : cases) {
        answer = c.played;
        taken = SETUP_MAILBOX{};
        const int64_t start = now_us;
        EXPECT_EQ(eval(slot, c.js), c.expected) << c.js;
        EXPECT_EQ(taken.command, c.command) << c.js;
        if (std::string(c.expected).find("timed out") != std::string::npos) {
            EXPECT_LE(now_us - start, (c.command == 1 ? 1000 : 2000) * 1000 + 10000) << c.js;
        }
        // A late reply of a timed-out request must not pass for the next one's.
        std::lock_guard mail(owner->mailbox_lock);
        owner->mailbox = SETUP_MAILBOX{};
        taken_at_us = -1;
    }
    answer = {0, "", 0, 0, false, true};
    const int64_t start = now_us;
    EXPECT_EQ(eval(slot, "SetupDetectSignals()"), "throw: SetupDetectSignals() timed out");
    EXPECT_GE(now_us - start, 10'000'000);
    EXPECT_LT(now_us - start, 10'100'000);
}

TEST_F(SetupFunctions, RequestNotTakenIsWithdrawnAndNamesLiveInThePlot)
{
    SCRIPT_SLOT& slot = bound_script();
    script_timing.sleep_ms = [](int64_t ms) { now_us += ms * 1000; };
    EXPECT_EQ(eval(slot, "SetupStrQuery('Frequency')"), "throw: SetupStrQuery() timed out");
    EXPECT_EQ(owner->mailbox.request_pending, 0);
    EXPECT_EQ(owner->mailbox.name, owner->mailbox_name);
    EXPECT_EQ(owner->mailbox.reply, owner->mailbox_reply);
    EXPECT_STREQ(owner->mailbox_name, "Frequency");
}

// The driver's own thread answers a query after the script stopped waiting, once the next
// request is posted: the late text lands in the plot's storage and the next query gets its own
// answer. Under AddressSanitizer this shows that no reply is written into a finished call's frame.
// Each poll of the script waits until the driver's thread has taken the request, so the script's
// wait runs out on the host timer only, never because that thread was slow to be scheduled.
TEST_F(SetupFunctions, ALateReplyFromTheDriversThreadLandsInThePlotOnly)
{
    SCRIPT_SLOT& slot = bound_script();
    script_timing.sleep_ms = [](int64_t ms) {
        now_us += ms * 1000;
        EXPECT_TRUE(wait_until([] {
            std::lock_guard mail(owner->mailbox_lock);
            return !owner->mailbox.request_pending;
        }));
    };
    std::atomic<bool> done{false};
    // Takes the next request posted and hands the mailbox to `handle`, both under the mailbox
    // lock; false when the test ended first.
    auto take = [&](auto handle) {
        bool taken = false;
        wait_until([&] {
            std::lock_guard mail(owner->mailbox_lock);
            if (owner->mailbox.request_pending && !owner->mailbox.reply_ready) {
                owner->mailbox.request_pending = 0;
                handle(owner->mailbox);
                taken = true;
            }
            return taken || done;
        });
        return taken;
    };
    std::thread driver([&] {
        SETUP_MAILBOX slow{};
        if (!take([&](const SETUP_MAILBOX& request) { slow = request; }))
            return;
        take([&](SETUP_MAILBOX& next) {
            std::snprintf(slow.reply, SETUP_REPLY_SIZE, "late answer");
            std::snprintf(next.reply, SETUP_REPLY_SIZE, "its own answer");
            next.reply_ready = 1;
        });
    });
    EXPECT_EQ(eval(slot, "SetupStrQuery('Slow')"), "throw: SetupStrQuery() timed out");
    EXPECT_EQ(eval(slot, "SetupStrQuery('Next')"), "its own answer");
    done = true;
    driver.join();
}

// A driver that never answers SetupDetectSignals (a wait of 10 s) while a close request comes: the
// poll goes on only until the request has waited a second for the script, withdraws its request
// and the script is stopped.
TEST_F(SetupFunctions, ACloseRequestEndsThePollWithinASecond)
{
    SCRIPT_SLOT& slot = bound_script();
    FakeClocks clocks;
    static int64_t requested_us = -1;
    requested_us = -1;
    script_timing.sleep_ms = [](int64_t ms) {
        if (requested_us < 0) {
            requested_us = now_us;
            ui::request_close();
        }
        now_us += ms * 1000;
        FakeClocks::advance_ms(ms);
    };
    {
        SCRIPT_ENTRY entry(slot);
        EXPECT_EQ(eval(slot, "SetupDetectSignals(); 'went on'").rfind("throw: ", 0), 0u);
    }
    EXPECT_LE(now_us - requested_us, CLOSE_HOLD_LIMIT_US + 10'000);
    EXPECT_EQ(owner->mailbox.request_pending, 0) << "the request was not withdrawn";
    EXPECT_TRUE(ui::take_close_request());
}

TEST_F(SetupFunctions, UnboundAndClosedPhases)
{
    SCRIPT_SLOT& slot = bound_script();
    answer = {0, "ok"};
    EXPECT_EQ(eval(slot, "AcqSetupEnd()"), "undefined");
    EXPECT_EQ(owner->setup_open, 0);
    EXPECT_EQ(eval(slot, "SetupStrQuery('Level')"), "throw: SetupStrQuery() timed out");
    owner->script = nullptr;
    EXPECT_EQ(eval(slot, "AcqSetupEnd()"), "throw: AcqSetupEnd(): Currently-bound plot was not acquired in this session");
    slot.bound_plot = nullptr;
    EXPECT_EQ(eval(slot, "SetupDetectSignals()"), "throw: SetupDetectSignals() failed: script not bound to plot");
    EXPECT_EQ(eval(slot, "AcqSetupEnd()"), "throw: AcqSetupEnd(): No measurement is associated with this script instance");
}

}  // namespace
