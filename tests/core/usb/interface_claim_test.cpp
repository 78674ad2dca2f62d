// The claim of a simulated device's interface, as the kernel keeps it: one open holds it at a
// time, and an open without it reads the device's descriptors and sends vendor requests, but
// nothing that goes to the interface or its endpoints.
#include "usb_test_support.h"

#include <gtest/gtest.h>

#include <vector>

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

    // The holder's interface went on as it was; once it lets go, the other open claims it.
    EXPECT_TRUE(interface_setting(*holder));
    EXPECT_EQ(holder->alt_setting, 1);
    holder->close();
    EXPECT_EQ(other.claim_interface(), USB_CLAIMED);
    EXPECT_EQ(other.alt_setting, 1);   // the device's setting, asked now
    EXPECT_TRUE(interface_setting(other));
    EXPECT_EQ(traffic_of("CLAIM1").refused, 0u);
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
