// The dialog's firmware update for a chosen file: refusals, the routing by extension in any
// case, and the outcome boxes.
#include "nordane_sim_support.h"

#include "nordane/front/acq_context.h"
#include "nordane/front/firmware_action.h"
#include "platform/sys/device_claim.h"
#include "platform/sys/planted_locks.h"
#include "platform/ui/dialog.h"
#include "platform/ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class NordaneFirmwareAction : public UiTest {
protected:
    void expect_box(const char* caption, const char* text)
    {
        ui_test_expect_modal([=](ModalUnderTest& m) {
            EXPECT_EQ(m.title(), caption);
            EXPECT_EQ(m.text(), text);
            m.press(id_ok);
        });
    }
    HOST_RECORDER host;
};

TEST_F(NordaneFirmwareAction, RoutedByExtensionInAnyCase)
{
    PLUGGED_UNIT unit("60101.001000");
    ACQ_CONTEXT c(0);
    c.select_device("Nordane 6640A (60101.001000)");
    std::vector<uint8_t> bit = test_bitstream("nordane_6640a_v3", 3000);
    const std::string upper = write_temp_file("NEW.BIT", bit);
    expect_box("Done", "FPGA firmware update successful");
    EXPECT_TRUE(update_firmware_from_file(c, upper.c_str())) << host.dump();
    EXPECT_EQ(dialog_busy, 0);
    EXPECT_EQ(wait_cursor_count, 0);

    const std::string broken = write_temp_file("broken.Bit", std::vector<uint8_t>(100, 1));
    expect_box("Error", "FPGA firmware update failed!");
    EXPECT_FALSE(update_firmware_from_file(c, broken.c_str()));

    const std::string small = write_temp_file("small.fX2", std::vector<uint8_t>(100, 1));
    expect_box("Error", "USB firmware update failed!");
    EXPECT_FALSE(update_firmware_from_file(c, small.c_str()));
    c.wait_for_enumeration();

    const std::string other = write_temp_file("notes.txt", {1, 2, 3});
    EXPECT_FALSE(update_firmware_from_file(c, other.c_str()));
    EXPECT_TRUE(host.has('F', "Unrecognized file type"));
}

TEST_F(NordaneFirmwareAction, RefusedWithoutAUnitOrWhileARunHoldsIt)
{
    PLUGGED_UNIT unit("60101.001001");
    const std::string file = write_temp_file("x.bit", test_bitstream("d", 100));
    ACQ_CONTEXT none(0);
    EXPECT_FALSE(update_firmware_from_file(none, file.c_str()));
    EXPECT_TRUE(host.has('F', "No Nordane selected"));

    ACQ_CONTEXT c(0);
    c.select_device("Nordane 6640A (60101.001001)");
    CLAIM_RESULT result;
    auto run = claim_device("60101.001001", result);
    EXPECT_FALSE(update_firmware_from_file(c, file.c_str()));
    EXPECT_TRUE(host.has('F', "Nordane 60101.001001 is already in use"));
    run.reset();

    // A program of another account holds its interface: the update asks for the claim alone.
    {
        const auto held = held_by_another_run("60101.001001", false);
        traffic_of("60101.001001");
        EXPECT_FALSE(update_firmware_from_file(c, file.c_str()));
        EXPECT_EQ(std::count(host.lines.begin(), host.lines.end(), "F:Nordane 60101.001001 is already in use"), 2)
            << host.dump();
        const USB_SIM_TRAFFIC t = traffic_of("60101.001001");
        EXPECT_EQ(t.refused, t.claims);
        EXPECT_EQ(t.device_requests + t.interface_requests + t.endpoint_transfers, 0u);
    }

    c.select_device("Nordane 6640A (60101.009999)");
    EXPECT_FALSE(update_firmware_from_file(c, file.c_str()));
    EXPECT_TRUE(host.has('F', "Couldn't connect to Nordane 60101.009999 -- check USB connection"));
}

// An update holds its unit as a run does: with no claim that can be made, for what is planted in
// the lock folder's place or at the unit's claim file, it asks the unit nothing and says why.
TEST_F(NordaneFirmwareAction, RefusedWhenNoClaimCanBeMade)
{
    PLUGGED_UNIT unit("60101.001002");
    const std::string file = write_temp_file("y.bit", test_bitstream("d", 100));
    ACQ_CONTEXT c(0);
    c.select_device("Nordane 6640A (60101.001002)");
    for (const PlantedLocks::CASE& k : PlantedLocks::CASES) {
        if (!PlantedLocks::can_plant(k))
            continue;
        SCOPED_TRACE(k.what);
        const PlantedLocks planted(k, "varnex-claim-60101.001002.lock");
        traffic_of("60101.001002");
        host.lines.clear();
        bool done = true;
        EXPECT_TRUE(planted.returns_in_time([&] { done = update_firmware_from_file(c, file.c_str()); }));
        EXPECT_FALSE(done);
        EXPECT_TRUE(host.has('F', planted.refusal())) << host.dump();
        const USB_SIM_TRAFFIC t = traffic_of("60101.001002");
        EXPECT_EQ(t.claims + t.device_requests + t.interface_requests + t.endpoint_transfers, 0u);
    }
}

}  // namespace
