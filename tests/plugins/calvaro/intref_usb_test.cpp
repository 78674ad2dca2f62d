// The internal reference module through the instrument's own USB link: the simulated unit carries
// the simulated module behind its option UART. The configuration's own link identifies it; a run
// sets it up, lends the link, consumes the ring of every status packet and serves the dialogs'
// read-until requests from another thread.
#include "instrument_sim.h"

#include "calvaro/front/acq_context.h"
#include "calvaro/intref/intref_cal_link.h"
#include "calvaro/front/intref_link.h"
#include "calvaro/intref/intref_module.h"
#include "progress_wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

constexpr int RING = 0x100000;

// The link's clock: sleeps advance it at once, so waits cost no wall time.
std::atomic<uint32_t> fake_now{5000};
uint32_t fake_ms()
{
    return fake_now;
}
void fake_sleep(int ms)
{
    fake_now += static_cast<uint32_t>(ms);
}

struct FAKE_CLOCK {
    FAKE_CLOCK() : saved(intref_clock) { intref_clock = {fake_ms, fake_sleep}; }
    ~FAKE_CLOCK() { intref_clock = saved; }
    INTREF_CLOCK saved;
};

struct DIALOG_OPEN {
    DIALOG_OPEN() { ++intref_dialog_open_count; }
    ~DIALOG_OPEN() { --intref_dialog_open_count; }
};

}  // namespace

TEST(InstrumentIntref, OwnLinkThroughThePassThrough)
{
    FAKE_CLOCK clock;
    UNIT unit("58710.300001 intref|ktq=1");
    ACQ_CONTEXT context(0);
    INTREF_MODULE& m = *context.intref;
    ASSERT_TRUE(m.connect("58710.300001", ""));
    ASSERT_TRUE(m.set_baud(115200));
    EXPECT_NE(journal(*m.own_link()).find("C 91 A1 01"), std::string::npos);   // 48 MHz / 417
    ASSERT_TRUE(m.identify());
    EXPECT_EQ(m.status().options, "STD");
    EXPECT_TRUE(m.status().atomic);

    DIALOG_OPEN open;
    m.info_poll(false, false);
    for (int i = 0; i < 3; ++i)
        m.dialog_poll();
    ASSERT_EQ(m.status().ch1.size(), 25u);
    EXPECT_EQ(m.status().ch1[14], "20");

    // A long terminal command goes in pieces of at most 255 bytes and reaches the module whole.
    const std::string typed = "ch1:trace 1;:" + std::string(400, ' ') + "ch2:trace 1\r";
    EXPECT_EQ(m.write_bytes(typed.data(), typed.size()), 1);
    const std::string sent = lines_with(journal(*m.own_link()), "C 92 ");
    EXPECT_NE(sent.find("C 92 FF 63 68 31"), std::string::npos) << sent;   // 255 bytes: "ch1..."
    EXPECT_NE(sent.find("C 92 AA 20"), std::string::npos) << sent;         // and the other 170
    m.disconnect();
    EXPECT_FALSE(m.has_link());
}

// Identification tries "*IDN?" ten times: a module that answers without its model field nine
// times is still identified, one that does so ten times is not.
TEST(InstrumentIntref, IdentificationTriesTenTimes)
{
    FAKE_CLOCK clock;
    for (int unidentified : {9, 10}) {
        UNIT unit("58710.300005 intref|ktq=1");
        ACQ_CONTEXT context(0);
        INTREF_MODULE& m = *context.intref;
        ASSERT_TRUE(m.connect("58710.300005", ""));
        ASSERT_TRUE(m.set_baud(115200));
        // Behind the instrument the simulated module's fault is set over its own UART.
        m.printf("sim:unidentified %d\r", unidentified);
        EXPECT_EQ(m.identify(), unidentified < 10) << unidentified;
        m.disconnect();
    }
}

TEST(InstrumentIntref, OldFpgaHasNoPassThrough)
{
    FAKE_CLOCK clock;
    UNIT unit("58710.300002 intref|fpga=1.12");
    ACQ_CONTEXT context(0);
    INTREF_MODULE& m = *context.intref;
    ASSERT_TRUE(m.connect("58710.300002", ""));
    EXPECT_FALSE(m.set_baud(115200));
    EXPECT_FALSE(m.identify());
    uint8_t buffer[16];
    const INTREF_READ r = m.own_link() ? INTREF_PORT(*m.own_link()).read(buffer, sizeof buffer, -1) : INTREF_READ{};
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error_word, -1);
}

TEST(InstrumentIntref, UnitWithoutOptionBoardRefused)
{
    UNIT unit("58710.300003");
    ACQ_CONTEXT context(0);
    EXPECT_FALSE(context.intref->connect("58710.300003", ""));
    EXPECT_FALSE(context.intref->has_link());
}

// One word of VARNEX_SIMULATE names the option board with '+' in place of the descriptor's blank.
TEST(InstrumentIntref, PlusNamesTheOptionWord)
{
    FAKE_CLOCK clock;
    UNIT unit("58710.300007+intref");
    ACQ_CONTEXT context(0);
    INTREF_MODULE& m = *context.intref;
    ASSERT_TRUE(m.connect("58710.300007", ""));
    ASSERT_TRUE(m.set_baud(115200));
    EXPECT_TRUE(m.identify());
    m.disconnect();
}

// A run identifies the module at set-up and stores what it learnt, then consumes the ring of the
// stream's status packets; a dialog on another thread joins the run's row and reads through the
// request the run serves; the run's end waits for it.
TEST(InstrumentIntref, RunLendsItsLinkToADialog)
{
    UNIT unit("58710.300004 intref");
    ACQ_CONTEXT context(0);
    std::snprintf(context.settings->device_id.value, sizeof context.settings->device_id.value, "58710.300004");
    CV_IO_CONTEXT io("58710.300004", 32, RING);
    ASSERT_TRUE(io.connect());
    {
        FAKE_CLOCK clock;
        ASSERT_TRUE(intref_run_setup(context, io));
    }
    EXPECT_STREQ(context.settings->reference_id.value, "2X10 100042");
    EXPECT_EQ(std::string(context.settings->ir_ch1.value).rfind("CH1:INFO ", 0), 0u);
    EXPECT_EQ(std::string(context.settings->ir_ch2.value).rfind("CH2:INFO ", 0), 0u);
    EXPECT_STREQ(intref_run_firmware(context), "1.06");
    EXPECT_STREQ(intref_run_options(context), "");
    intref_run_publish(context, io);

    std::atomic<bool> stop{false};
    std::atomic<int> polls{0};
    std::thread run([&] {
        for (int tick = 0; !stop; ++tick) {
            {
                std::lock_guard guard(context.intref->intref_lock);
                io.read_status_packet(nullptr, 0);
            }
            intref_run_receive(context, false);
            if (tick % 50 == 0) {   // every 250 ms of a run
                intref_run_poll(context, false);
                ++polls;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    std::string identity;
    for (int cycle = 0; cycle < 20; ++cycle) {
        ACQ_CONTEXT* owner = intref_link_join("58710.300004");
        ASSERT_EQ(owner, &context);
        identity = owner->intref->query("*IDN?\r", 1000, 100);
        owner->intref->set_channels();
        intref_link_leave(owner);
        if (identity.find("2X10") != std::string::npos)
            break;
    }
    EXPECT_NE(identity.find("2X10"), std::string::npos) << identity;
    // The run's periodic polls fill the status within a few of them, however far apart a busy
    // machine puts them.
    const int polled = polls;
    wait_while_progressing([&] { return context.intref->status().ch1.size() == 25u || polls - polled >= 20; },
                           [&] { return static_cast<long long>(polls.load()); });
    stop = true;
    run.join();
    EXPECT_FALSE(context.intref->communication_lost());
    EXPECT_EQ(context.intref->status().ch1.size(), 25u);
    intref_run_end(context);
    EXPECT_FALSE(intref_link_running(&context));
    EXPECT_EQ(intref_link_join("58710.300004"), nullptr);
}

// The automatic calibration against the simulated module's linear standard: the stored user
// voltage lands within 5e-11/g of V0 - y0/g, here 2.3 V.
TEST(InstrumentIntref, AutomaticCalibrationOnTheLinearModel)
{
    FAKE_CLOCK clock;
    UNIT unit("58710.300006 intref|ktq=1");
    ACQ_CONTEXT context(0);
    INTREF_MODULE& m = *context.intref;
    ASSERT_TRUE(m.connect("58710.300006", ""));
    ASSERT_TRUE(m.set_baud(115200));
    ASSERT_TRUE(m.identify());
    DIALOG_OPEN open;
    m.printf("cal:info:cur 0.3\r");
    m.dialog_poll();
    ASSERT_NEAR(m.status().cal[0][0].sensitivity, 0.5, 1e-6);
    INTREF_MODULE_CAL module(m);
    INTREF_CALIBRATION cal(module, true);
    int result = -1;
    for (int second = 0; second < 2000 && result < 0; ++second) {
        for (int quarter = 0; quarter < 4; ++quarter) {
            m.info_poll(false, false);
            m.dialog_poll();
        }
        result = cal.tick();
    }
    EXPECT_EQ(result, 1) << cal.failure();
    EXPECT_LE(cal.iterations(), 3);
    // The module's report after the store names the user voltage of the standard.
    m.dialog_poll();
    EXPECT_NEAR(m.status().cal[0][2].voltage, cal.standard_volts(), 1e-6);
    EXPECT_NEAR(cal.standard_volts(), 2.3, 5e-11 / 1e-9);
}
