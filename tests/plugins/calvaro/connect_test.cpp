// Connecting to the simulated instrument: one row per connect status, the identity it learns,
// the claims that keep one instrument to one user, and the FPGA reload after stale data.
#include "instrument_sim.h"

#include "child_program.h"
#include "calvaro/device/device_scan.h"
#include "calvaro/device/instrument_identity.h"
#include "calvaro/host/host_binding.h"
#include "core/usb/usbd_status.h"
#include "platform/ui/top_window.h"
#include "platform/sys/device_claim.h"
#include "platform/sys/planted_locks.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

namespace {

constexpr int RING = 0x100000;

// Another program that claims the unit, says whether it holds it, and holds it until killed.
const CHILD_ROLE claim_holder("claim 58700.300001", [](int report_fd) -> int {
    CLAIM_RESULT result;
    const auto held = claim_device("58700.300001", result);
    report_line(report_fd, result == CLAIM_RESULT::HELD ? "held" : "not held");
    for (;;)
        ::pause();
});

TEST(InstrumentConnect, StatusRows)
{
    struct ROW {
        const char* plugged;   // null: nothing plugged
        const char* name;
        bool result;
        uint32_t status;
        const char* said;
    };
    const ROW rows[] = {
        {"58660.100001 mod4", "58660.100001", true, 0, "Connected to Brisvale 77300A serial #58660.100001 mod4 (58660.1, production)"},
        {"58659.900002", "58659.900002", true, 0, "Connected to Brisvale 77300A serial #58659.900002 (58659.9, preproduction)"},
        {nullptr, "58111.000003", false, CV_NOT_FOUND, "Couldn't connect to Brisvale 77300A 58111.000003 -- check USB connection"},
        {"58660.100004|notdone=1", "58660.100004", false, CV_CONFIG_TIMEOUT, "Configuration failed: DONE | INIT_B did not go high"},
        {"58660.100007|lostdone=1", "58660.100007", false, CV_NOT_CONFIGURED, "FPGA is NOT preconfigured: INIT_B=0x1, DONE=0x0, EP2468STAT=0xA"},
        {"58660.100005|hram=0x0C92", "58660.100005", true, CV_UNKNOWN_HRAM, "Unknown HRAM FIFO ID: 0xC92, 13 row bit(s) x 10 col bit(s)"},
        {"58660.100006|hram=0x0C82", "58660.100006", true, 0, "HRAM FIFO: 64 Mbit (ISSI 0x0C82, 13 row bits x 9 col bits)"},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<UNIT> unit = row.plugged ? std::make_unique<UNIT>(row.plugged) : nullptr;
        host_output();
        CV_IO_CONTEXT ctx(row.name, 32, RING);
        EXPECT_EQ(ctx.connect(), row.result);
        EXPECT_EQ(ctx.status, row.status);
        EXPECT_NE(host_output().find(row.said), std::string::npos);
        ctx.disconnect();
        EXPECT_EQ(ctx.status, CV_CLOSED);
        EXPECT_EQ(ctx.disconnect(), CV_CLOSED);   // a closed context stays closed
    }
}

// What the connection reports keeps the host's window answering, under the wait cursor loaded at
// start-up.
VXL_CURSOR served_cursor = nullptr;
int serves = 0;
void record_serve(int, VXL_CURSOR cursor)
{
    served_cursor = cursor;
    ++serves;
}

TEST(InstrumentConnect, ReportsServeTheHostUnderTheWaitCursor)
{
    const auto saved = calvaro_host.serve;
    calvaro_host.serve = record_serve;
    load_wait_cursor();
    CV_IO_CONTEXT ctx("58111.000009", 32, RING);
    EXPECT_FALSE(ctx.connect());
    calvaro_host.serve = saved;
    EXPECT_GT(serves, 0);
    EXPECT_NE(served_cursor, nullptr);
    EXPECT_EQ(served_cursor, reinterpret_cast<VXL_CURSOR>(const_cast<ui::Cursor*>(ui::wait_cursor())));
}

TEST(InstrumentConnect, IdentityBandPlanAndMonitor)
{
    UNIT unit("58710.200001 intref");
    CV_IO_CONTEXT ctx("58710.200001", 32, RING);
    ASSERT_TRUE(ctx.connect());
    EXPECT_STREQ(ctx.device_name, "58710.200001");
    EXPECT_STREQ(ctx.options_text, "intref");
    EXPECT_STREQ(ctx.serial_value_text, "58710.2");
    EXPECT_TRUE(ctx.production);
    EXPECT_FALSE(ctx.early_production);
    EXPECT_TRUE(ctx.intref);
    EXPECT_FALSE(ctx.mod4);
    EXPECT_DOUBLE_EQ(ctx.band_low_mhz[1], 50.5);
    EXPECT_DOUBLE_EQ(ctx.band_high_mhz[3], 205);
    EXPECT_EQ(ctx.fpga_version, 0x10E);
    EXPECT_EQ(ctx.usb_major, 2);
    EXPECT_EQ(ctx.usb_minor, 5);
    EXPECT_EQ(ctx.hram_size_code, 16);
    EXPECT_TRUE(ctx.hram_fifo_on);
    EXPECT_NEAR(ctx.monitor.vccint, 1.0, 1e-4);
    EXPECT_NEAR(ctx.monitor.vccaux, 1.8, 1e-4);
    EXPECT_NEAR(ctx.monitor.vin_filt, 12.0, 1e-3);
    EXPECT_NEAR(ctx.monitor.fpga_celsius, 45.0, 0.01);
    EXPECT_NEAR(ctx.monitor.front_id_ohm, 10000, 1);
    EXPECT_TRUE(ctx.monitor.main_board);
    // The gate and the FIFO switch, after the identity read.
    const std::string j = journal(ctx);
    EXPECT_NE(j.find("C 74 01\nC 70 01\n"), std::string::npos) << j;
}

TEST(InstrumentConnect, EmptyNameTakesTheFirstUnitAndClaimsIt)
{
    CV_IO_CONTEXT first("", 32, RING);
    ASSERT_TRUE(first.connect());
    EXPECT_STREQ(first.device_name, "58000.000001");   // the unit present from the start
    EXPECT_TRUE(device_claimed(claim_name("58000.000001")));
    CV_IO_CONTEXT second("58000.000001", 32, RING);
    EXPECT_FALSE(second.connect());
    EXPECT_EQ(second.status, CV_IN_USE);
    first.disconnect();
    EXPECT_FALSE(device_claimed("58000.000001"));
}

// No run goes on without its claim: one that cannot be made, for what is planted in the lock
// folder's place or at the unit's claim file, ends the connect, named or on any free unit, before
// anything is sent to the unit, and says why. A FIFO at the claim file is never waited on.
TEST(InstrumentConnect, AClaimThatCannotBeMadeEndsTheConnect)
{
    UNIT unit("58700.300009");
    for (const PlantedLocks::CASE& c : PlantedLocks::CASES) {
        if (!PlantedLocks::can_plant(c))
            continue;
        for (const char* name : {"58700.300009", ""}) {
            SCOPED_TRACE(std::string(c.what) + ", unit '" + name + "'");
            const std::string serial = name[0] ? name : "58000.000001";   // the first unit when none is named
            const PlantedLocks planted(c, "varnex-claim-" + serial + ".lock");
            host_output();
            traffic_of(serial.c_str());
            CV_IO_CONTEXT ctx(name, 32, RING);
            EXPECT_TRUE(planted.returns_in_time([&] { EXPECT_FALSE(ctx.connect()); }));
            EXPECT_EQ(ctx.status, CV_NO_CLAIM);
            EXPECT_NE(host_output().find(planted.refusal()), std::string::npos);
            const USB_SIM_TRAFFIC sent = traffic_of(serial.c_str());
            EXPECT_EQ(sent.device_requests + sent.endpoint_transfers, 0u);
            EXPECT_TRUE(planted.nothing_made_through_a_link());
        }
    }
}

// What stands at the simulated bus's lock of a unit's interface claim, where a file planted in the
// program's lock folder can stand: the bus refuses the claim, and the connect names the file and
// what is wrong with it, where it said to check the USB connection. The unit is still listed, free,
// so that a start on it says the same; nothing is made through a link.
TEST(InstrumentConnect, APlantedInterfaceClaimFileIsNamed)
{
    UNIT unit("58700.300011");
    for (const PlantedLocks::CASE& c : PlantedLocks::CASES) {
        if (!PlantedLocks::can_plant(c) || PlantedLocks::refuses_folder(c))
            continue;
        SCOPED_TRACE(c.what);
        const PlantedLocks planted(c, "varnex-usbsim-58700.300011-if0.lock");
        std::vector<FOUND_DEVICE> found;
        EXPECT_TRUE(planted.returns_in_time([&] { found = scan_usb_devices(); }));
        EXPECT_TRUE(std::any_of(found.begin(), found.end(), [](const FOUND_DEVICE& d) {
            return d.entry == "Brisvale 77300A (58700.300011)" && !d.in_use;
        }));
        host_output();
        traffic_of("58700.300011");
        CV_IO_CONTEXT ctx("58700.300011", 32, RING);
        EXPECT_TRUE(planted.returns_in_time([&] { EXPECT_FALSE(ctx.connect()); }));
        EXPECT_EQ(ctx.status, CV_NO_CLAIM);
        const std::string said = host_output();
        EXPECT_NE(said.find(planted.refusal()), std::string::npos) << said;
        EXPECT_EQ(said.find("check USB connection"), std::string::npos) << said;
        const USB_SIM_TRAFFIC sent = traffic_of("58700.300011");
        EXPECT_EQ(sent.device_requests + sent.endpoint_transfers + sent.interface_requests, 0u);
        EXPECT_TRUE(planted.nothing_made_through_a_link());
    }
}

TEST(InstrumentConnect, SecondContextAndAnotherProcessAreRefused)
{
    UNIT unit("58700.300001");
    CV_IO_CONTEXT first("58700.300001", 32, RING);
    ASSERT_TRUE(first.connect());
    journal(first);
    host_output();
    {
        CV_IO_CONTEXT second("58700.300001:extra", 32, RING);
        EXPECT_FALSE(second.connect());
        EXPECT_EQ(second.status, CV_IN_USE);
        EXPECT_EQ(second.device, nullptr);   // the device was never touched
        EXPECT_NE(host_output().find("Device '58700.300001:extra' is already in use"), std::string::npos);
    }
    EXPECT_EQ(journal(first), "");
    first.disconnect();

    // Another program holds the claim until it is killed.
    CHILD_PROGRAM holder("claim 58700.300001");
    ASSERT_EQ(holder.next_line(), "held");
    CV_IO_CONTEXT other("58700.300001", 32, RING);
    EXPECT_FALSE(other.connect());
    EXPECT_EQ(other.status, CV_IN_USE);
    holder.kill();
    EXPECT_TRUE(other.connect());
    EXPECT_EQ(other.status, 0u);
}

TEST(InstrumentConnect, StaleDataAsksForAReloadAndTheRetryConnects)
{
    UNIT unit("58700.400001|stale=1536");
    CV_IO_CONTEXT ctx("58700.400001", 32, RING);
    EXPECT_FALSE(ctx.connect());
    EXPECT_EQ(ctx.status, CV_DATA_WAITING);
    EXPECT_NE(host_output().find("USBAPI: Flushed 1536 byte(s)"), std::string::npos);

    UNIT second("58700.400002|stale=512");
    CV_IO_CONTEXT ctx2("58700.400002", 32, RING);
    EXPECT_TRUE(ctx2.connect_with_reload());
    EXPECT_EQ(ctx2.status, 0u);
    EXPECT_NE(lines_with(journal(ctx2), "R 212").size(), 0u);   // the FPGA was reloaded once
}

TEST(InstrumentConnect, AStatusPacketThatNeverComesAddsItsBits)
{
    UNIT unit("58700.500001");
    CV_IO_CONTEXT ctx("58700.500001", 32, RING);
    // The first bulk IN read (the flush) and the status read both time out.
    ASSERT_EQ(sim().arm_fault(unit.text.c_str(), 0x86, USB_SIM_NEVER_COMPLETES, 2), 0);
    EXPECT_FALSE(ctx.connect());
    EXPECT_EQ(ctx.status & CV_NO_STATUS, CV_NO_STATUS);
    EXPECT_NE(host_output().find("Couldn't read status packet (received 0 bytes)"), std::string::npos);
}

TEST(InstrumentConnect, UsbdStatusTexts)
{
    struct ROW {
        uint32_t status;
        const char* text;
    };
    const ROW rows[] = {
        {0, "[state=SUCCESS status=USBD_STATUS_SUCCESS]"},
        {0xC0000004, " [state=STALLED status=USBD_STATUS_STALL_PID]"},
        {0x80000030, " [state=ERROR   status=USBD_STATUS_ENDPOINT_HALTED]"},
        {0x40000A00, " [state=PENDING status=USBD_STATUS_BAD_START_FRAME]"},
        {0x00000001, " [state=SUCCESS status=USBD_STATUS_CRC]"},
        {0x10000005, "status=UNKNOWN]"},
        {0xC0000099, " [state=STALLED status=UNKNOWN]"},
    };
    for (const ROW& row : rows) {
        char text[128];
        EXPECT_STREQ(usbd_status_text(row.status, text, sizeof text), row.text);
    }
}

}  // namespace
