// The claim of a simulated device's interface, as the kernel keeps it: one open holds it at a
// time, and an open without it reads the device's descriptors and sends vendor requests, but
// nothing that goes to the interface or its endpoints.
#include "usb_test_support.h"

#include "platform/sys/planted_locks.h"
#include "platform/sys/scoped_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

USB_SIM_TRAFFIC traffic_of(const std::string& serial)
{
    USB_SIM_TRAFFIC t{};
    EXPECT_EQ(sim().traffic(serial.c_str(), &t), 0);
    return t;
}

// A vendor request to the device, or a standard GET_INTERFACE to interface 0, on a device's
// control endpoint: whether it went through.
bool vendor_store(CCyDevice& d)
{
    CCyControlEndPoint& ep = *d.control_endpoint;
    ep.target = 0;
    ep.request_type = 2;
    ep.request = 0x01;
    uint8_t bytes[4] = {1, 2, 3, 4};
    int32_t n = 4;
    return ep.write(bytes, n) && n == 4;
}

bool interface_setting(CCyDevice& d)
{
    CCyControlEndPoint& ep = *d.control_endpoint;
    ep.target = 1;
    ep.request_type = 0;
    ep.request = 10;
    uint8_t setting = 0;
    int32_t n = 1;
    return ep.read(&setting, n) && n == 1;
}

TEST(InterfaceClaim, ASecondOpenReadsTheDeviceButNotItsInterface)
{
    PLUGGED plugged("CLAIM1");
    auto holder = open_loopback("CLAIM1");
    ASSERT_NE(holder, nullptr);
    ASSERT_TRUE(holder->interface_claimed());
    ASSERT_TRUE(holder->set_alt_interface(1));

    CCyDevice other(nullptr, LOOPBACK_GUID, false);
    int index = -1;
    for (int i = 0; i < other.device_count() && index < 0; ++i) {
        if (other.open_unclaimed(static_cast<uint8_t>(i)) && serial_of(other) == "CLAIM1")
            index = i;
    }
    ASSERT_GE(index, 0);
    traffic_of("CLAIM1");
    EXPECT_EQ(other.claim_interface(), USB_CLAIM_BUSY);
    EXPECT_FALSE(other.interface_claimed());
    EXPECT_TRUE(vendor_store(other));
    EXPECT_FALSE(interface_setting(other));
    uint8_t alt = 0;
    EXPECT_FALSE(other.ioctl(0x220008, &alt, 1));   // GET_INTERFACE
    EXPECT_FALSE(other.set_alt_interface(1));
    std::vector<uint8_t> buffer(512);
    int32_t n = 512;
    ASSERT_NE(other.bulk_in, nullptr);   // alternate setting 0's, as the configuration lists it
    EXPECT_FALSE(other.bulk_in->transfer(buffer.data(), n));
    const USB_SIM_TRAFFIC refused = traffic_of("CLAIM1");
    EXPECT_EQ(refused.claims, 1u);
    EXPECT_EQ(refused.device_requests, 1u);
    EXPECT_EQ(refused.interface_requests, 3u);
    EXPECT_EQ(refused.endpoint_transfers, 1u);
    EXPECT_EQ(refused.refused, 5u);

    // The holder's interface went on as it was; once it lets go, the other open claims it, back
    // at alternate setting 0 as Linux leaves a released interface.
    EXPECT_TRUE(interface_setting(*holder));
    EXPECT_EQ(holder->alt_setting, 1);
    holder->close();
    EXPECT_EQ(other.claim_interface(), USB_CLAIMED);
    EXPECT_EQ(other.alt_setting, 0);   // the device's setting, asked now
    EXPECT_TRUE(interface_setting(other));
    EXPECT_EQ(traffic_of("CLAIM1").refused, 0u);
}

// The other open of a held device, made without a claim.
std::unique_ptr<CCyDevice> unclaimed_open(const std::string& serial)
{
    auto other = std::make_unique<CCyDevice>(nullptr, LOOPBACK_GUID, false);
    for (int i = 0; i < other->device_count(); ++i) {
        if (other->open_unclaimed(static_cast<uint8_t>(i)) && serial_of(*other) == serial)
            return other;
    }
    return nullptr;
}

// The bus claims per device: two devices whose serial numbers differ only in the case of a letter
// are claimed apart, each refusing a second open of its own.
TEST(InterfaceClaim, SerialsDifferingInCaseAreClaimedApart)
{
    PLUGGED lower("CLAIMc1");
    PLUGGED upper("CLAIMC1");
    auto first = open_loopback("CLAIMc1");
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->interface_claimed());
    auto second = open_loopback("CLAIMC1");
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->interface_claimed());
    auto again = unclaimed_open("CLAIMC1");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->claim_interface(), USB_CLAIM_BUSY);
}

// A real bus claims without the program's lock folder: with that folder refused (a link, another
// account's, open to others, a file), the interface is still claimed, one open at a time, and let
// go at its close; nothing is made through a planted link.
TEST(InterfaceClaim, ARefusedLockFolderStillKeepsTheInterfaceToOneOpen)
{
    PLUGGED plugged("CLAIM4");
    for (const PlantedLocks::CASE& c : PlantedLocks::CASES) {
        if (!PlantedLocks::can_plant(c) || !PlantedLocks::refuses_folder(c))
            continue;
        SCOPED_TRACE(c.what);
        const PlantedLocks planted(c, "unused.lock");
        auto holder = open_loopback("CLAIM4");
        ASSERT_NE(holder, nullptr);
        EXPECT_TRUE(holder->interface_claimed());
        auto other = unclaimed_open("CLAIM4");
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->claim_interface(), USB_CLAIM_BUSY);
        holder->close();
        EXPECT_EQ(other->claim_interface(), USB_CLAIMED);
        other->close();
        EXPECT_TRUE(planted.nothing_made_through_a_link());
    }
}

// The retries' pauses, on no clock: counted, and what a test has happen at one of them.
int pauses = 0;
std::function<void(int)> at_pause;

void counted_pause(int)
{
    if (at_pause)
        at_pause(++pauses);
    else
        ++pauses;
}

// A device whose interface one open holds, and another open of it made without a claim.
class OpenForUse : public ::testing::Test {
protected:
    OpenForUse() : previous(set_usb_claim_pause(counted_pause)) { pauses = 0; }
    ~OpenForUse() override
    {
        set_usb_claim_pause(previous);
        at_pause = nullptr;
    }
    void SetUp() override
    {
        ASSERT_NE(holder, nullptr);
        ASSERT_NE(other, nullptr);
        traffic_of("CLAIM3");
    }
    const USB_CLAIM_PAUSE previous;
    PLUGGED plugged{"CLAIM3"};
    std::unique_ptr<CCyDevice> holder = open_loopback("CLAIM3");
    std::unique_ptr<CCyDevice> other = unclaimed_open("CLAIM3");
};

// A busy claim is asked again for a while, as another program's scan lets go within moments;
// then the open ends with nothing more sent to the unit than the refused claims.
TEST_F(OpenForUse, ABusyClaimIsAskedAgainForAWhileThenTheUnitIsLeftAlone)
{
    EXPECT_EQ(other->claim_for_use(), USB_CLAIM_BUSY);
    EXPECT_FALSE(other->is_open());
    EXPECT_EQ(pauses, CLAIM_PATIENCE_MS / CLAIM_RETRY_MS);
    const USB_SIM_TRAFFIC t = traffic_of("CLAIM3");
    EXPECT_EQ(t.claims, static_cast<uint32_t>(pauses + 1));
    EXPECT_EQ(t.refused, t.claims);
    EXPECT_EQ(t.descriptor_reads + t.device_requests + t.interface_requests + t.endpoint_transfers, 0u);

    // An open of a held device by its index ends at its refused claim as well.
    EXPECT_FALSE(other->open(other->device_index));
    EXPECT_FALSE(other->is_open());
    EXPECT_EQ(traffic_of("CLAIM3").refused, 1u);
}

TEST_F(OpenForUse, AClaimLetGoDuringTheRetriesIsTakenAndAStopEndsThemAtOnce)
{
    EXPECT_EQ(other->claim_for_use([] { return true; }), USB_CLAIM_BUSY);
    EXPECT_EQ(pauses, 0);

    other = unclaimed_open("CLAIM3");
    ASSERT_NE(other, nullptr);
    at_pause = [&](int n) {
        if (n == 3)
            holder->close();
    };
    EXPECT_EQ(other->claim_for_use(), USB_CLAIMED);
    EXPECT_EQ(pauses, 3);
    EXPECT_TRUE(other->interface_claimed());
}

// Serial numbers that differ only in characters a file name cannot hold as they are, or in the
// case of a letter's file name, are different devices with claims of their own.
TEST(InterfaceClaim, SerialsThatDifferOnlyInOddCharactersClaimApart)
{
    PLUGGED slash("61756.0009/1"), underscore("61756.0009_1"), blank("61756.0009 1"), percent("61756.0009%2F1");
    auto held = open_loopback("61756.0009/1");
    ASSERT_NE(held, nullptr);
    ASSERT_TRUE(held->interface_claimed());
    for (const char* serial : {"61756.0009_1", "61756.0009 1", "61756.0009%2F1"}) {
        auto other = open_loopback(serial);
        ASSERT_NE(other, nullptr) << serial;
        EXPECT_TRUE(other->interface_claimed()) << serial;
    }
}

// With $XDG_RUNTIME_DIR naming a folder that is not there, the claims go to the program's
// fallback folder, as its own claims by name do: the devices stay listed and claimable.
TEST(InterfaceClaim, AMissingRuntimeFolderLeavesTheClaimsToTheFallbackFolder)
{
    const ScopedEnv missing("XDG_RUNTIME_DIR", (std::string(std::getenv("XDG_RUNTIME_DIR")) + "/missing/run").c_str());
    // The fallback folder is the machine's: a serial of this process's own.
    const std::string serial = "CLAIM5-" + std::to_string(getpid());
    PLUGGED plugged(serial);
    auto holder = open_loopback(serial);
    EXPECT_NE(holder, nullptr);
    auto other = unclaimed_open(serial);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->claim_interface(), USB_CLAIM_BUSY);
}

TEST(InterfaceClaim, AnUnpluggedDeviceLetsItsClaimGo)
{
    auto plugged = std::make_unique<PLUGGED>("CLAIM2");
    auto stale = open_loopback("CLAIM2");
    ASSERT_NE(stale, nullptr);
    ASSERT_TRUE(stale->interface_claimed());
    plugged.reset();
    PLUGGED again("CLAIM2");
    auto fresh = open_loopback("CLAIM2");
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->interface_claimed());
}

}  // namespace
