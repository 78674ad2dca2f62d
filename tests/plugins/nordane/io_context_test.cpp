// The run's connection on the simulated 6640A: the commands as the unit receives and latches
// them (its transcript), the unit corrections, the claim, and the transfer ring.
#include "nordane_sim_support.h"

#include "core/usb/cy_device.h"
#include "nordane/device/io_context.h"
#include "nordane/host/nordane_settings.h"
#include "platform/sys/device_claim.h"
#include "platform/sys/planted_locks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

namespace {

std::vector<std::string> read_lines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    return lines;
}

struct CONNECTION {
    CONNECTION(const std::string& unit_text, std::string extra = "")
        : transcript(write_temp_file("transcript-" + unit_text, {})),
          unit(unit_text, "transcript " + transcript + "\n" + extra), settings(store)
    {
        const std::string serial = unit_text.substr(0, unit_text.find('+'));
        std::snprintf(settings.device_id.value, OPTION_TEXT_SIZE, "%s", serial.c_str());
        const size_t plus = unit_text.find('+');
        if (plus != std::string::npos)
            std::snprintf(settings.options.value, OPTION_TEXT_SIZE, "%s", unit_text.substr(plus + 1).c_str());
        io = std::make_unique<NORDANE_IO_CONTEXT>(settings);
    }
    // The transcript since the last call.
    std::vector<std::string> take()
    {
        std::vector<std::string> lines = read_lines(transcript);
        std::ofstream(transcript, std::ios::trunc);
        return lines;
    }
    std::vector<std::string> latches()
    {
        std::vector<std::string> out;
        for (const std::string& l : take()) {
            if (l.rfind("LATCH", 0) == 0)
                out.push_back(l);
        }
        return out;
    }

    HOST_RECORDER host;
    std::string transcript;
    PLUGGED_UNIT unit;
    KVDLGSTORE store;
    NORDANE_SETTINGS settings;
    std::unique_ptr<NORDANE_IO_CONTEXT> io;
};

TEST(NordaneConnection, ConnectsAndReportsTheFirmwareState)
{
    CONNECTION c("60101.000500", "usb_version 1 4\n");
    ASSERT_TRUE(c.io->connected) << c.host.dump();
    EXPECT_TRUE(c.host.has('D', "   Connected to Nordane, serial #60101.000500\n"));
    EXPECT_TRUE(c.host.has('D', "   USB controller version 1.04\n"));
    EXPECT_TRUE(c.host.has('D', "   FPGA is preconfigured: INIT_B=0x1, DONE=0x1"));
    EXPECT_EQ(c.io->controller_major, 1);
    EXPECT_EQ(c.io->controller_minor, 4);
}

TEST(NordaneConnection, SerialLoadsAsTheUnitLatchesThem)
{
    CONNECTION c("60101.000501");
    ASSERT_TRUE(c.io->connected);
    c.take();
    c.io->set_efc_dac(127);
    std::vector<std::string> t = c.take();
    ASSERT_EQ(t.size(), 2u + 8 * 3 + 1);
    EXPECT_EQ(t.front(), "OUT 04 10");
    EXPECT_EQ(t[1], "OUT 05 00");   // bit 7 of 127
    EXPECT_EQ(t[4], "OUT 05 10");
    EXPECT_EQ(t[t.size() - 2], "OUT 04 00");
    EXPECT_EQ(t.back(), "LATCH EFC 127");

    c.io->set_attenuator_0(7);
    t = c.take();
    std::vector<std::string> data;
    for (const std::string& l : t) {
        if (l.rfind("OUT 05", 0) == 0)
            data.push_back(l);
    }
    EXPECT_EQ(data, (std::vector<std::string>{"OUT 05 00", "OUT 05 00", "OUT 05 04", "OUT 05 04", "OUT 05 04", "OUT 05 00"}));
    EXPECT_EQ(t.back(), "OUT 04 00");
    EXPECT_EQ(t[t.size() - 2], "LATCH AT0 14");

    struct CASE {
        double db;
        const char* latch;
    };
    for (const CASE& k : {CASE{15.5, "LATCH AT1 31"}, CASE{20, "LATCH AT1 31"}, CASE{0.25, "LATCH AT1 1"}}) {
        c.io->set_attenuator_1(k.db);
        EXPECT_EQ(c.latches(), std::vector<std::string>{k.latch}) << k.db;
    }
    c.io->set_attenuator_ref(3);
    EXPECT_EQ(c.latches(), std::vector<std::string>{"LATCH ATR 6"});
}

TEST(NordaneConnection, ChannelGains)
{
    CONNECTION c("60101.000502");
    ASSERT_TRUE(c.io->connected);
    c.take();
    struct CASE {
        int channel;
        double gain, set;
        const char* latch;
    };
    for (const CASE& k : {CASE{0, -0.4, -1, "LATCH AT0 2"}, CASE{2, 3, 0, "LATCH AT1 0"}, CASE{1, -20, -15.5, "LATCH ATR 31"},
                          CASE{3, -6.5, -6.5, "LATCH ATR 13"}}) {
        double g = k.gain;
        EXPECT_TRUE(c.io->set_channel_gain(k.channel, g));
        EXPECT_EQ(g, k.set);
        EXPECT_EQ(c.latches(), std::vector<std::string>{k.latch}) << k.gain;
    }
    EXPECT_TRUE(c.host.has('D', "(AT0:1.00 dB) "));
}

TEST(NordaneConnection, JL1UnitsHaveNoAttenuatorRangeAndAnOffset)
{
    CONNECTION c("60101.000503+JL1");
    ASSERT_TRUE(c.io->connected);
    for (double gain : {-0.4, 3.0, -12.0}) {
        double g = gain;
        c.io->set_channel_gain(0, g);
        EXPECT_EQ(g, 0) << gain;
    }
    EXPECT_NEAR(c.io->input_level_correction(0, 250e3), 15.60 - 2.0, 1e-9);
}

TEST(NordaneConnection, DdsWordsAndAchievedFrequency)
{
    CONNECTION c("60101.000504");
    ASSERT_TRUE(c.io->connected);
    c.take();
    double a = 0, b = 0;
    c.io->set_dds(78.05e6, 78.05e6, 10e6, 5e6, 0x0A, &a, &b);
    const std::vector<std::string> t = c.take();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].substr(0, 18), "OUT 03 37 AB CC 20");
    EXPECT_EQ(t[0].substr(t[0].size() - 2), "0A");
    EXPECT_NEAR(a, 10000000.00707, 1e-5);
    EXPECT_NEAR(b, 5e6, 0.01);
    EXPECT_TRUE(c.host.has('D', "   DDS Ch A: 20CCAB37\n"));
    c.io->set_dds(78.05e6, 78.05e6, 10e6, 5e6, 0, nullptr, nullptr);   // outputs are optional
}

TEST(NordaneConnection, InputLevelCorrection)
{
    CONNECTION plain("60101.000505");
    EXPECT_NEAR(plain.io->input_level_correction(0, 250e3), 15.60, 1e-9);
    EXPECT_NEAR(plain.io->input_level_correction(2, 32.0e6), 29.21, 1e-9);
    EXPECT_NEAR(plain.io->input_level_correction(1, 0), 15.55, 1e-9);
    CONNECTION offset("55908.304876");
    ASSERT_TRUE(offset.io->connected);
    EXPECT_NEAR(offset.io->input_level_correction(0, 250e3), 15.60 - 5.3, 1e-9);
    EXPECT_NEAR(offset.io->input_level_correction(0, 32.0e6), 29.21 - 5.3, 1e-9);
}

TEST(NordaneConnection, AUnitInUseIsRefused)
{
    HOST_RECORDER host;
    PLUGGED_UNIT unit("60101.000506");
    KVDLGSTORE store;
    NORDANE_SETTINGS settings(store);
    std::strcpy(settings.device_id.value, "60101.000506");
    NORDANE_IO_CONTEXT first(settings);
    ASSERT_TRUE(first.connected);
    EXPECT_TRUE(device_claimed("60101.000506"));
    NORDANE_IO_CONTEXT second(settings);
    EXPECT_FALSE(second.connected);
    EXPECT_TRUE(host.has('F', "Nordane 60101.000506 is already in use"));

    std::strcpy(settings.device_id.value, "60101.999999");
    NORDANE_IO_CONTEXT absent(settings);
    EXPECT_FALSE(absent.connected);
    EXPECT_TRUE(host.has('F', "Couldn't connect to Nordane 60101.999999 -- check USB connection"));
}

// No run goes on without its claim: one that cannot be made, for what is planted in the lock
// folder's place or at the unit's claim file, ends the start before the unit is asked anything,
// and says why. A FIFO at the claim file is never waited on.
TEST(NordaneConnection, AClaimThatCannotBeMadeEndsTheStart)
{
    HOST_RECORDER host;
    PLUGGED_UNIT unit("60101.000520");
    KVDLGSTORE store;
    NORDANE_SETTINGS settings(store);
    for (const PlantedLocks::CASE& c : PlantedLocks::CASES) {
        if (!PlantedLocks::can_plant(c))
            continue;
        SCOPED_TRACE(c.what);
        const PlantedLocks planted(c, "varnex-claim-60101.000520.lock");
        std::strcpy(settings.device_id.value, "60101.000520");
        traffic_of("60101.000520");
        host.lines.clear();
        std::unique_ptr<NORDANE_IO_CONTEXT> run;
        EXPECT_TRUE(planted.returns_in_time([&] { run = std::make_unique<NORDANE_IO_CONTEXT>(settings); }));
        EXPECT_FALSE(run->connected);
        EXPECT_TRUE(host.has('F', planted.refusal())) << host.dump();
        const USB_SIM_TRAFFIC t = traffic_of("60101.000520");
        EXPECT_EQ(t.claims + t.device_requests + t.interface_requests + t.endpoint_transfers, 0u);
        EXPECT_TRUE(planted.nothing_made_through_a_link());
    }
}

// What stands at the simulated bus's lock of a unit's interface claim, where a file planted in the
// program's lock folder can stand: the bus refuses the claim, and the start names the file and
// what is wrong with it, where it said to check the USB connection. Nothing is made through a link.
TEST(NordaneConnection, APlantedInterfaceClaimFileIsNamed)
{
    HOST_RECORDER host;
    PLUGGED_UNIT unit("60101.000521");
    KVDLGSTORE store;
    NORDANE_SETTINGS settings(store);
    for (const PlantedLocks::CASE& c : PlantedLocks::CASES) {
        if (!PlantedLocks::can_plant(c) || PlantedLocks::refuses_folder(c))
            continue;
        SCOPED_TRACE(c.what);
        const PlantedLocks planted(c, "varnex-usbsim-60101.000521-if0.lock");
        std::strcpy(settings.device_id.value, "60101.000521");
        traffic_of("60101.000521");
        host.lines.clear();
        std::unique_ptr<NORDANE_IO_CONTEXT> run;
        EXPECT_TRUE(planted.returns_in_time([&] { run = std::make_unique<NORDANE_IO_CONTEXT>(settings); }));
        EXPECT_FALSE(run->connected);
        EXPECT_TRUE(host.has('F', planted.refusal())) << host.dump();
        EXPECT_FALSE(host.has('F', "check USB connection"));
        const USB_SIM_TRAFFIC t = traffic_of("60101.000521");
        EXPECT_EQ(t.device_requests + t.interface_requests + t.endpoint_transfers, 0u);
        EXPECT_TRUE(planted.nothing_made_through_a_link());
    }
}

// A run started on a unit whose interface another program holds (one of another account, whose
// claim by name this program cannot see) asks the unit for the claim, again for a while unless
// the run is asked to stop, and for nothing else: no vendor request, reset or transfer. It says
// the unit is in use, and connects once the other program lets go.
TEST(NordaneConnection, AUnitWhoseInterfaceIsHeldGetsOnlyTheRefusedClaims)
{
    HOST_RECORDER host;
    PLUGGED_UNIT unit("60101.000508");
    auto held = held_by_another_run("60101.000508", false);
    KVDLGSTORE store;
    NORDANE_SETTINGS settings(store);
    std::strcpy(settings.device_id.value, "60101.000508");
    traffic_of("60101.000508");
    {
        NORDANE_IO_CONTEXT run(settings);
        EXPECT_FALSE(run.connected);
    }
    const USB_SIM_TRAFFIC t = traffic_of("60101.000508");
    EXPECT_EQ(t.claims, static_cast<uint32_t>(1 + CLAIM_PATIENCE_MS / CLAIM_RETRY_MS));
    EXPECT_EQ(t.refused, t.claims);
    EXPECT_EQ(t.device_requests + t.interface_requests + t.endpoint_transfers, 0u);
    EXPECT_TRUE(host.has('F', "Nordane 60101.000508 is already in use")) << host.dump();
    EXPECT_FALSE(host.has('D', "Connected to Nordane")) << host.dump();

    // A run asked to stop asks for the claim no more.
    {
        NORDANE_IO_CONTEXT stopped(settings, [] { return true; });
        EXPECT_FALSE(stopped.connected);
    }
    EXPECT_EQ(traffic_of("60101.000508").claims, 1u);

    held.reset();
    NORDANE_IO_CONTEXT later(settings);
    EXPECT_TRUE(later.connected);
}

TEST(NordaneConnection, TheRingDeliversConsecutivePackets)
{
    CONNECTION c("60101.000507");
    ASSERT_TRUE(c.io->connected);
    ASSERT_TRUE(c.io->start_transfers());
    c.io->enable_stream(true);
    uint32_t expected = 0;
    for (int t = 0; t < 100; ++t) {
        ASSERT_TRUE(c.io->wait_transfer(2000, t == 0)) << t << c.host.dump();
        ASSERT_EQ(c.io->received_bytes(), TRANSFER_SIZE);
        uint32_t sequence;
        std::memcpy(&sequence, c.io->current_buffer() + 1023 * 64, 4);
        EXPECT_EQ(sequence, expected + 1023);
        expected += 1024;
        c.io->queue_transfer();
    }
    c.io->stop_device();
}

TEST(NordaneConnection, OnlyTheFirstWaitRecovers)
{
    CONNECTION c("60101.000508", "fault late_first\n");
    ASSERT_TRUE(c.io->connected);
    ASSERT_TRUE(c.io->start_transfers());
    c.io->enable_stream(true);
    EXPECT_TRUE(c.io->wait_transfer(2000, true)) << c.host.dump();
    EXPECT_TRUE(c.host.has('S', "Resetting FPGA . . . "));
    c.io->queue_transfer();
    nordane_sim().unplug(c.unit.text.c_str());
    EXPECT_FALSE(c.io->wait_transfer(2000, false));
    EXPECT_TRUE(c.host.has('F', "Error: USB connection lost")) << c.host.dump();
}

// The unit stalls, then leaves while the first wait resets it: the ring cannot restart and the
// wait fails instead of waiting on a ring that is gone.
TEST(NordaneConnection, AFailedRestartFailsTheFirstWait)
{
    CONNECTION c("60101.000509", "fault stall 0\n");
    ASSERT_TRUE(c.io->connected);
    ASSERT_TRUE(c.io->start_transfers());
    c.io->enable_stream(true);
    nordane_sim().unplug(c.unit.text.c_str());
    EXPECT_FALSE(c.io->wait_transfer(2000, true));
    EXPECT_TRUE(c.host.has('S', "Resetting FPGA . . . "));
    EXPECT_EQ(c.host.count('F'), 1) << c.host.dump();
    EXPECT_TRUE(c.host.has('F', "Error: USB connection lost"));
    c.io->stop_transfers();
}

// Lets `ms` of bus time pass with nothing read: a control request the unit never answers.
void let_bus_time_pass(CONNECTION& c, uint32_t ms)
{
    ASSERT_EQ(nordane_sim().arm_fault(c.unit.text.c_str(), 0, USB_SIM_NEVER_COMPLETES, 1), 0);
    CCyControlEndPoint& control = *c.io->device.device->control_endpoint;
    const uint32_t saved = control.timeout_ms;
    control.timeout_ms = ms;
    uint8_t byte = 0;
    int32_t length = 1;
    EXPECT_FALSE(control.read(&byte, length));
    control.timeout_ms = saved;
}

// The whole ring has come in when the unit leaves, between a transfer's finish and its slot's
// next begin: the begin is refused, and once the ring comes round to that slot the wait reports
// the lost connection at once, without waiting out its time-out and without resetting a unit
// that is gone, whether or not it is the run's first wait.
TEST(NordaneConnection, AUnitGoneBeforeABeginIsLostAtOnce)
{
    int serial = 510;
    for (const bool first : {false, true}) {
        SCOPED_TRACE(first);
        CONNECTION c("60101.000" + std::to_string(serial++));
        ASSERT_TRUE(c.io->connected);
        ASSERT_TRUE(c.io->start_transfers());
        c.io->enable_stream(true);
        let_bus_time_pass(c, 1000);
        ASSERT_TRUE(c.io->wait_transfer(2000, false)) << c.host.dump();
        nordane_sim().unplug(c.unit.text.c_str());
        c.io->queue_transfer();
        for (int slot = 1; slot < RING_TRANSFERS; ++slot) {
            ASSERT_TRUE(c.io->wait_transfer(2000, false)) << slot << c.host.dump();
            c.io->queue_transfer();
        }
        int stop_questions = 0;
        c.io->stop_requested = [&] {
            ++stop_questions;
            return false;
        };
        EXPECT_FALSE(c.io->wait_transfer(2000, first));
        EXPECT_EQ(c.host.count('F'), 1) << c.host.dump();
        EXPECT_TRUE(c.host.has('F', "Error: USB connection lost")) << c.host.dump();
        EXPECT_FALSE(c.host.has('S', "Resetting FPGA")) << c.host.dump();
        EXPECT_EQ(stop_questions, 0);
        c.io->stop_transfers();
    }
}

}  // namespace
