// Dialogs opened and closed while runs start and end on another thread: each run connects to the
// simulated unit with its internal reference module, identifies the module, lends its link and
// consumes the ring of its status packets. The acquisition dialog lists the unit the run holds;
// "Internal reference..." opens the configuration dialog on the running measurement's link, which
// joins the run's row and leaves it. When the run ends while the dialog is open, the dialog
// closes on its next timer tick and the run's end waits for it; when the run gives up waiting
// and the host deletes its context, the context lives until the dialog has gone. The test script
// runs these cycles under ThreadSanitizer and AddressSanitizer.
#include "instrument_sim.h"

#include "calvaro/front/acq_context.h"
#include "calvaro/front/acq_dialog.h"
#include "calvaro/front/acquire_entry.h"
#include "calvaro/device/device_scan.h"
#include "calvaro/front/dialog_ids.h"
#include "calvaro/host/host_binding.h"
#include "calvaro/front/intref_dialogs.h"
#include "calvaro/front/intref_link.h"
#include "calvaro/intref/intref_module.h"
#include "platform/sys/clocks.h"
#include "platform/ui/dialog.h"
#include "platform/ui/ui_fixture.h"
#include "platform/ui/ui_test.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

namespace {

constexpr int CYCLES = 200;
constexpr int CONFIG_TICK_MS = 50;   // the configuration dialog's shortest timer
constexpr unsigned PRESET_NO_SAVE = 0x4 | 0x8;

// One time for the dialogs' timers and the module's link, kept by the test's thread: its sleeps
// and ticks move it. A thread marked as waiting for the ticks sleeps until the test has moved the
// time past its wake-up, so a run's end waits for the dialogs as long as the test says.
std::mutex time_lock;
std::condition_variable time_moved;
uint32_t now = 1000;
unsigned blocking_sleeps = 0;   // sleeps begun by threads that wait for the ticks
thread_local bool waits_for_ticks = false;

uint32_t now_ms()
{
    std::lock_guard guard(time_lock);
    return now;
}
int64_t clock_ms() { return now_ms(); }

void sleep_ms(int ms)
{
    std::unique_lock guard(time_lock);
    if (!waits_for_ticks) {
        now += static_cast<uint32_t>(ms);
        return;
    }
    const uint32_t wake = now + static_cast<uint32_t>(ms);
    ++blocking_sleeps;
    time_moved.notify_all();
    time_moved.wait(guard, [&] { return static_cast<int32_t>(now - wake) >= 0; });
}

unsigned sleeps_so_far()
{
    std::lock_guard guard(time_lock);
    return blocking_sleeps;
}

void advance(int ms)
{
    std::lock_guard guard(time_lock);
    now += static_cast<uint32_t>(ms);
    time_moved.notify_all();
}

// Moves the time, then runs the dialogs' timers that are due; how many ran.
int tick(int ms)
{
    advance(ms);
    return ui_test_fire_due_timers();
}

int available_slots() { return 4; }

// What each cycle does, in turn.
enum class VARIANT {
    asked_during_start_up,
    terminal_then_run_ends,
    calibration_then_run_ends,
    left_while_running,
    run_gives_up_waiting,
};
constexpr int VARIANTS = 5;

// Writes to the module from the configuration dialog while the run reads it: a command typed on
// the terminal, or the calibration options (which ask for the module's calibration reports)
// opened and closed again.
void use_module(ModalUnderTest& config, bool calibration)
{
    if (!calibration) {
        config.press(IDC_TERMINAL_MODE);
        dialog_set_text(config.dialog(), IDC_TERMINAL_OUT, "*IDN?");
        config.press(IDC_TERMINAL_SEND);
        return;
    }
    ui_test_expect_modal([](ModalUnderTest& cal) {
        EXPECT_EQ(cal.title(), "Internal reference calibration options");
        tick(100);
        cal.press(id_ok);
    });
    config.press(IDC_CALIBRATION);
}

// The configuration dialog's handler: anything else that opens instead fails the test and is
// closed.
ModalHandler configuration_dialog(const ModalHandler& body)
{
    return [body](ModalUnderTest& m) {
        if (m.kind() != ModalUnderTest::Kind::dialog || !dialog_has_control(m.dialog(), IDC_IR1_MODE)) {
            ADD_FAILURE() << "opened instead of the configuration dialog: " << m.title() << " " << m.text();
            m.cancel();
            return;
        }
        EXPECT_EQ(m.title().rfind("Connected to Brisvale 77300A internal reference module", 0), 0u) << m.title();
        body(m);
    };
}

// The module's side of one run on its own thread, as the acquisition thread does it: connect,
// set up and identify, publish after the set-up phase, consume every status packet's ring with
// the periodic INFO polls, and at the end withdraw the row and wait for its dialogs.
class MODULE_RUN {
public:
    enum class STAGE { starting, set_up, streaming, ended };

    explicit MODULE_RUN(const std::string& serial) : context(new ACQ_CONTEXT(0)), io(serial.c_str(), 4, 0x10000)
    {
        std::snprintf(context->settings->device_id.value, sizeof context->settings->device_id.value, "%s",
                      serial.c_str());
        // The loop fields as the module's first report fills them.
        for (const char* name : {"CSAC loop time", "Ext 10M loop time", "INT REF 1 loop time"})
            context->option_store.put(name, "100");
        for (const char* name : {"CSAC damping", "Ext 10M damping", "INT REF 1 damping"})
            context->option_store.put(name, "0.7");
        for (const char* name : {"Ext 1PPS P", "Ext 1PPS I"})
            context->option_store.put(name, "1");
        thread_ = std::thread([this] { body(); });
    }
    ~MODULE_RUN()
    {
        finish();
        join();
    }

    void go() { set(go_, true); }
    void finish()
    {
        set(go_, true);
        ending_ = true;
    }
    void wait_for(STAGE stage)
    {
        std::unique_lock guard(time_lock);
        time_moved.wait(guard, [&] { return stage_ >= stage; });
    }
    bool ended()
    {
        std::lock_guard guard(time_lock);
        return stage_ == STAGE::ended;
    }
    // Waits until the run's end sleeps once more than `seen` sleeps, or it has ended; the count.
    unsigned wait_for_sleep(unsigned seen)
    {
        std::unique_lock guard(time_lock);
        time_moved.wait(guard, [&] { return blocking_sleeps != seen || stage_ == STAGE::ended; });
        return blocking_sleeps;
    }
    // Moves the time 100 ms at a time while the run's end sleeps, until the run has ended; the
    // number of moves.
    int run_out_its_wait()
    {
        int moves = 0;
        for (unsigned seen = sleeps_so_far(); !ended(); ++moves) {
            advance(100);
            seen = wait_for_sleep(seen);
        }
        join();
        return moves;
    }
    // Lets the stream go on until it has taken this many status packets.
    void wait_for_packets(int count)
    {
        while (packets < count && !ended())
            std::this_thread::yield();
    }
    void join()
    {
        if (thread_.joinable())
            thread_.join();
    }

    ACQ_CONTEXT* context;   // the host's until its destroy callback
    CV_IO_CONTEXT io;
    bool identified = false;
    std::atomic<int> packets{0};

private:
    void set(bool& flag, bool value)
    {
        std::lock_guard guard(time_lock);
        flag = value;
        time_moved.notify_all();
    }
    void enter(STAGE stage)
    {
        std::lock_guard guard(time_lock);
        stage_ = stage;
        time_moved.notify_all();
    }
    void body()
    {
        if (io.connect()) {
            identified = intref_run_setup(*context, io);
            enter(STAGE::set_up);
            {
                std::unique_lock guard(time_lock);
                time_moved.wait(guard, [&] { return go_; });
            }
            intref_run_publish(*context, io);
            enter(STAGE::streaming);
            while (!ending_) {
                {
                    std::lock_guard guard(context->intref->intref_lock);
                    io.read_status_packet(nullptr, 0);
                }
                intref_run_receive(*context, false);
                if (++packets % 8 == 0)
                    intref_run_poll(*context, false);
                std::this_thread::yield();
            }
            waits_for_ticks = true;
            intref_run_end(*context);
            waits_for_ticks = false;
            io.disconnect();
        }
        enter(STAGE::ended);
    }

    std::thread thread_;
    STAGE stage_ = STAGE::starting;
    bool go_ = false;
    std::atomic<bool> ending_{false};
};

class IntrefRunDialogs : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        saved_clock = intref_clock;
        intref_clock = {now_ms, sleep_ms};
        previous_clock = set_clock_sources({clock_ms, nullptr, nullptr});
        ui_test_manual_timers(monotonic_ms);
        saved_slots = calvaro_host.available_slots;
        calvaro_host.available_slots = available_slots;
        saved_dialog = calvaro_acquisition_dialog;
        calvaro_acquisition_dialog = show_acquisition_dialog;
        saved_scan = calvaro_device_scan;
        calvaro_device_scan = scan_usb_devices;   // the units on the simulated bus
    }
    void TearDown() override
    {
        calvaro_device_scan = saved_scan;
        calvaro_acquisition_dialog = saved_dialog;
        calvaro_host.available_slots = saved_slots;
        set_clock_sources(previous_clock);
        intref_clock = saved_clock;
        UiTest::TearDown();
    }

    // The acquisition dialog of another request: the run's unit is listed in use; it is chosen and
    // "Internal reference..." pressed, which ends the dialog asking for the running measurement's
    // module. `module` handles what opens then.
    void ask_for_module_of_run(const std::string& serial, const ModalHandler& module)
    {
        ui_test_expect_modal([&](ModalUnderTest& m) {
            UiDialog* d = m.dialog();
            int listed = -1;
            for (int i = 0; i < dialog_item_count(d, IDC_DEVICE); ++i)
                if (dialog_item_text(d, IDC_DEVICE, i).find(serial) != std::string::npos)
                    listed = i;
            if (listed < 0) {
                ADD_FAILURE() << serial << " not listed";
                m.press(id_cancel);
                return;
            }
            EXPECT_NE(dialog_item_text(d, IDC_DEVICE, listed).find("(In use)"), std::string::npos);
            ui_test_choose(d, IDC_DEVICE, listed);
            tick(ACQ_DIALOG_TICK_MS);
            EXPECT_FALSE(dialog_is_enabled(d, id_ok));
            ui_test_expect_modal(module);
            if (!m.press(IDC_INTREF)) {
                ADD_FAILURE() << "Internal reference... not enabled";
                m.press(id_cancel);
            }
        });
        EXPECT_FALSE(calvaro_acquire(nullptr, nullptr, nullptr, PRESET_NO_SAVE));
    }

    // After the tick that should have closed the configuration dialog: no timer of it runs any
    // more. A dialog still open fails the test and is cancelled.
    static void expect_closed(ModalUnderTest& config)
    {
        if (tick(1000) != 0) {
            ADD_FAILURE() << "the configuration dialog stayed open after its tick";
            config.press(id_cancel);
        }
    }

    INTREF_CLOCK saved_clock{};
    CLOCK_SOURCES previous_clock{};
    VX_available_slots_fn saved_slots = nullptr;
    CALVARO_DIALOG saved_dialog = nullptr;
    CALVARO_DEVICE_SCAN saved_scan = nullptr;
};

TEST_F(IntrefRunDialogs, DialogCyclesAcrossStartingAndEndingRuns)
{
    int closed_on_the_tick = 0, deferred_deletions = 0;
    for (int cycle = 0; cycle < CYCLES; ++cycle) {
        SCOPED_TRACE(cycle);
        char serial[32];
        std::snprintf(serial, sizeof serial, "58711.%06d", cycle);
        UNIT unit(std::string(serial) + " intref|droop=0");   // flat decimators: a quicker plug
        MODULE_RUN run(serial);
        run.wait_for(MODULE_RUN::STAGE::set_up);
        ASSERT_TRUE(run.identified) << host_output();
        ACQ_CONTEXT* const context = run.context;

        const VARIANT variant = static_cast<VARIANT>(cycle % VARIANTS);
        if (variant == VARIANT::asked_during_start_up) {
            // Asked for during the run's start-up, the module is not yet lent.
            ask_for_module_of_run(serial, [](ModalUnderTest& box) {
                EXPECT_EQ(box.title(), "Error");
                EXPECT_EQ(box.text().find("Internal reference module not available for connection"), 0u);
                box.press(id_ok);
            });
            run.go();
            run.wait_for(MODULE_RUN::STAGE::streaming);
        } else {
            run.go();
            run.wait_for(MODULE_RUN::STAGE::streaming);
        }
        switch (variant) {
        case VARIANT::asked_during_start_up:
            break;
        case VARIANT::terminal_then_run_ends:
        case VARIANT::calibration_then_run_ends:
            // The dialog joins the running measurement and writes to the module while the run
            // reads, and the run ends under it: the run's end waits for it, and it closes on its
            // next tick.
            ask_for_module_of_run(serial, configuration_dialog([&](ModalUnderTest& config) {
                EXPECT_EQ(intref_dialog_open_count, 1);
                // What the run's INFO polls bring back shows on the dialog's next tick.
                run.wait_for_packets(run.packets + 64);
                tick(100);
                EXPECT_EQ(dialog_text(config.dialog(), IDC_IR1_STATUS).rfind("Locked", 0), 0u)
                    << dialog_text(config.dialog(), IDC_IR1_STATUS);
                use_module(config, variant == VARIANT::calibration_then_run_ends);
                tick(100);
                const unsigned before = sleeps_so_far();
                run.finish();
                run.wait_for_sleep(before);
                EXPECT_FALSE(intref_link_running(context));
                EXPECT_TRUE(context->intref->has_link());   // still lent: the run waits
                EXPECT_GT(tick(CONFIG_TICK_MS), 0);
                expect_closed(config);
                ++closed_on_the_tick;
            }));
            // The dialog has left the row: the run's next check ends its wait.
            run.run_out_its_wait();
            EXPECT_FALSE(context->intref->has_link());
            break;
        case VARIANT::left_while_running: {
            // The dialog leaves while the run goes on; the run's end then has nobody to wait for.
            ask_for_module_of_run(serial, configuration_dialog([&](ModalUnderTest& config) {
                tick(100);
                use_module(config, true);
                tick(100);
                config.press(id_cancel);
            }));
            run.wait_for_packets(run.packets + 16);
            EXPECT_TRUE(intref_link_running(context));
            const unsigned before = sleeps_so_far();
            run.finish();
            run.join();
            EXPECT_EQ(sleeps_so_far(), before);
            break;
        }
        case VARIANT::run_gives_up_waiting:
            // The run gives up waiting after 100 checks, and the host deletes its context while
            // the dialog is still open: the context goes when the dialog leaves.
            ask_for_module_of_run(serial, configuration_dialog([&](ModalUnderTest& config) {
                tick(100);
                const unsigned before = sleeps_so_far();
                run.finish();
                run.wait_for_sleep(before);
                EXPECT_EQ(run.run_out_its_wait(), 100);
                EXPECT_FALSE(context->intref->has_link());
                calvaro_destroy_context(context);
                ++deferred_deletions;
                EXPECT_GT(tick(CONFIG_TICK_MS), 0);
                expect_closed(config);
                ++closed_on_the_tick;
            }));
            break;
        }
        run.finish();
        run.join();
        if (variant != VARIANT::run_gives_up_waiting)
            calvaro_destroy_context(context);
        EXPECT_EQ(intref_link_join(serial), nullptr);
        EXPECT_EQ(intref_dialog_open_count, 0);
        EXPECT_EQ(ui_test_pending_handlers(), 0);
        host_output();   // what the cycle printed, forgotten
        if (HasFailure())
            break;
    }
    EXPECT_EQ(closed_on_the_tick, 3 * CYCLES / VARIANTS);
    EXPECT_EQ(deferred_deletions, CYCLES / VARIANTS);
}

}  // namespace
