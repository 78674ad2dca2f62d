// Faults the simulator injects, and malformed descriptor sets: each ends in the statuses and
// result the callers' messages rely on, and none hangs or reads out of bounds.
#include "usb_test_support.h"

#include "core/wait_until.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <vector>

namespace {

TEST(FaultInjection, TransferFaults)
{
    struct ROW {
        const char* serial;
        int fault;
        uint8_t endpoint;
        bool result;
        int32_t length;
        uint32_t usbd, nt;
    };
    const ROW rows[] = {
        {"F-TIMEOUT", USB_SIM_NEVER_COMPLETES, 0x82, false, 0, 0xC0010000, 0xC0000120},
        {"F-STALL", USB_SIM_STALL, 0x01, false, 0, 0xC0000004, 0xC0000001},
        {"F-SHORT", USB_SIM_SHORT, 0x01, true, 2048, 0, 0},
        {"F-UNPLUG", USB_SIM_UNPLUG, 0x82, false, 0, 0xC0007000, 0xC000009D},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.serial);
        PLUGGED plugged(row.serial);
        auto d = open_loopback(row.serial);
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(d->set_alt_interface(1));
        CCyUSBEndPoint* e = row.endpoint == 0x82 ? d->bulk_in : d->bulk_out;
        e->timeout_ms = 250;
        ASSERT_EQ(sim().arm_fault(row.serial, row.endpoint, row.fault, 1), 0);
        std::vector<uint8_t> buffer(4096);
        int32_t n = 4096;
        const int64_t start = sim().now_us();
        EXPECT_EQ(e->transfer(buffer.data(), n), row.result);
        EXPECT_EQ(n, row.length);
        EXPECT_EQ(e->usbd_status, row.usbd);
        EXPECT_EQ(e->nt_status, row.nt);

        if (row.fault == USB_SIM_NEVER_COMPLETES) {
            EXPECT_GE(sim().now_us() - start, 250000);   // waited the whole time-out, virtually
            n = 4096;
            EXPECT_TRUE(e->transfer(buffer.data(), n));   // the pipe works again
        }
        if (row.fault == USB_SIM_STALL) {
            n = 16;
            EXPECT_FALSE(e->transfer(buffer.data(), n));   // halted until the pipe is reset
            EXPECT_TRUE(e->reset_pipe());
            n = 16;
            EXPECT_TRUE(e->transfer(buffer.data(), n));
        }
        if (row.fault == USB_SIM_UNPLUG) {
            EXPECT_EQ(open_loopback(row.serial), nullptr);
            n = 16;
            EXPECT_FALSE(d->bulk_out->transfer(buffer.data(), n));
            EXPECT_EQ(d->bulk_out->last_error, USB_ERROR_DEVICE_NOT_CONNECTED);
        }
    }
}

TEST(FaultInjection, MalformedDescriptorSets)
{
    struct ROW {
        const char* serial;
        int descriptors;
        bool opens;
        std::function<void(CCyDevice&)> check;
    };
    const ROW rows[] = {
        {"M-ZERO", USB_SIM_ZERO_LENGTH, false, nullptr},
        {"M-ONE", USB_SIM_LENGTH_ONE, false, nullptr},
        {"M-PAST", USB_SIM_PAST_TOTAL, false, nullptr},
        {"M-SHORTREAD", USB_SIM_TOTAL_PAST_READ, false, nullptr},
        {"M-NOCONFIG", USB_SIM_NO_CONFIGURATION, false, nullptr},
        {"M-ENDPOINTS", USB_SIM_MANY_ENDPOINTS, true,
         [](CCyDevice& d) {
             ASSERT_TRUE(d.set_alt_interface(1));
             EXPECT_EQ(d.endpoint_count(), 17);   // 16 endpoints at most, then the control endpoint
         }},
        {"M-INTERFACES", USB_SIM_MANY_INTERFACES, true,
         [](CCyDevice& d) { EXPECT_EQ(d.configs[0]->interfaces.size(), 8u); }},
        {"M-CLASS", USB_SIM_MANY_CLASS_SPECIFIC, true,
         [](CCyDevice& d) {
             ASSERT_TRUE(d.set_alt_interface(1));
             EXPECT_EQ(d.endpoint_count(), 6);   // the search gives up after 11 other descriptors
             EXPECT_EQ(d.isoc_in, nullptr);
         }},
        {"M-STRING", USB_SIM_LONG_STRING, true,
         [](CCyDevice& d) { EXPECT_EQ(std::u16string(d.product), u"Loopback device"); }},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.serial);
        PLUGGED plugged(row.serial, row.descriptors);
        auto d = open_loopback(row.serial);
        EXPECT_EQ(d != nullptr, row.opens);
        if (d && row.check)
            row.check(*d);
    }
}

TEST(FaultInjection, ArrivalsAndRemovalsReachTheWindow)
{
    static std::atomic<int> arrivals{0}, removals{0};
    static int window_tag;
    set_usb_notify_hook([](void* window, uint32_t message) {
        if (window != &window_tag)
            return;
        (message == USB_DEVICE_ARRIVAL ? arrivals : removals)++;
    });
    {
        CCyDevice watcher(&window_tag, LOOPBACK_GUID, false);
        ASSERT_EQ(sim().plug("loopback", "NOTE1", USB_SIM_GOOD), 0);
        EXPECT_TRUE(wait_until([] { return arrivals.load() > 0; }));
        ASSERT_EQ(sim().unplug("NOTE1"), 0);
        EXPECT_TRUE(wait_until([] { return removals.load() > 0; }));
        EXPECT_EQ(arrivals.load(), 1);
        EXPECT_EQ(removals.load(), 1);
    }
    set_usb_notify_hook(nullptr);
}

}  // namespace
