// A ring of transfers as the instrument plug-ins run it: 32 transfers of 64 KB in flight on the
// streaming endpoint of numbered 512-byte packets.
#include "usb_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr int RING = 32;
constexpr int32_t SIZE = 65536;
constexpr int PACKETS = SIZE / 512;

struct RING_FIXTURE {
    explicit RING_FIXTURE(const char* serial) : plugged(serial), device(open_loopback(serial))
    {
        EXPECT_NE(device, nullptr);
        if (device) {
            EXPECT_TRUE(device->set_alt_interface(1));
            endpoint = device->bulk_in;
        }
        for (auto& b : buffers)
            b.resize(SIZE);
    }
    void begin_all()
    {
        for (int i = 0; i < RING; ++i) {
            contexts[i] = endpoint->begin_transfer(buffers[i].data(), SIZE);
            EXPECT_NE(contexts[i], nullptr);
            EXPECT_EQ(endpoint->last_error, USB_ERROR_IO_PENDING);
        }
    }

    PLUGGED plugged;
    std::unique_ptr<CCyDevice> device;
    CCyUSBEndPoint* endpoint = nullptr;
    std::vector<uint8_t> buffers[RING];
    CY_TRANSFER* contexts[RING] = {};
};

uint32_t packet_number(const std::vector<uint8_t>& buffer, int packet)
{
    uint32_t n;
    std::memcpy(&n, buffer.data() + packet * 512, 4);
    return n;
}

TEST(StreamingRing, PacketNumbersRunOnOverAThousandTransfers)
{
    RING_FIXTURE ring("RING1");
    ASSERT_NE(ring.endpoint, nullptr);
    ring.begin_all();
    uint32_t expected = 0;
    for (int t = 0; t < 1000; ++t) {
        const int i = t % RING;
        ASSERT_TRUE(ring.endpoint->wait(ring.contexts[i], 1000)) << t;
        int32_t n = SIZE;
        ASSERT_TRUE(ring.endpoint->finish_transfer(ring.buffers[i].data(), n, ring.contexts[i])) << t;
        ASSERT_EQ(n, SIZE);
        for (int p = 0; p < PACKETS; ++p)
            ASSERT_EQ(packet_number(ring.buffers[i], p), expected++) << t;
        ring.contexts[i] = ring.endpoint->begin_transfer(ring.buffers[i].data(), SIZE);
    }
    ASSERT_TRUE(ring.endpoint->abort());
    for (CY_TRANSFER* c : ring.contexts) {
        int32_t n = SIZE;
        ring.endpoint->finish_transfer(nullptr, n, c);
    }
}

TEST(StreamingRing, AbortEndsEveryTransferInFlight)
{
    RING_FIXTURE ring("RING2");
    ASSERT_NE(ring.endpoint, nullptr);
    ring.begin_all();
    ASSERT_TRUE(ring.endpoint->abort());
    for (int i = 0; i < RING; ++i) {
        EXPECT_TRUE(ring.endpoint->wait(ring.contexts[i], 1000)) << i;
        int32_t n = SIZE;
        EXPECT_FALSE(ring.endpoint->finish_transfer(ring.buffers[i].data(), n, ring.contexts[i])) << i;
        EXPECT_EQ(n, 0);
        EXPECT_EQ(ring.endpoint->usbd_status, 0xC0010000u);
    }
}

TEST(StreamingRing, FinishingTransfersStillInFlightCancelsThemFirst)
{
    RING_FIXTURE ring("RING3");
    ASSERT_NE(ring.endpoint, nullptr);
    ring.begin_all();
    for (int i = 0; i < RING; ++i) {
        int32_t n = SIZE;
        EXPECT_FALSE(ring.endpoint->finish_transfer(ring.buffers[i].data(), n, ring.contexts[i])) << i;
    }
    // The records came back whole: a new ring runs on them.
    ring.begin_all();
    ASSERT_TRUE(ring.endpoint->wait(ring.contexts[0], 1000));
    int32_t n = SIZE;
    EXPECT_TRUE(ring.endpoint->finish_transfer(ring.buffers[0].data(), n, ring.contexts[0]));
    ring.device->close();   // cancels and waits for the other 31
}

TEST(StreamingRing, TimeOutThenAbortThenTheRingGoesOn)
{
    RING_FIXTURE ring("RING4");
    ASSERT_NE(ring.endpoint, nullptr);
    ASSERT_EQ(sim().arm_fault("RING4", 0x82, USB_SIM_NEVER_COMPLETES, 1), 0);
    CY_TRANSFER* stuck = ring.endpoint->begin_transfer(ring.buffers[0].data(), SIZE);
    EXPECT_FALSE(ring.endpoint->wait(stuck, 100));
    EXPECT_TRUE(ring.endpoint->abort());
    EXPECT_TRUE(ring.endpoint->wait(stuck, -1));
    int32_t n = SIZE;
    EXPECT_FALSE(ring.endpoint->finish_transfer(ring.buffers[0].data(), n, stuck));
    EXPECT_EQ(ring.endpoint->nt_status, 0xC0000120u);
    ring.begin_all();
    ASSERT_TRUE(ring.endpoint->wait(ring.contexts[0], 1000));
    n = SIZE;
    EXPECT_TRUE(ring.endpoint->finish_transfer(ring.buffers[0].data(), n, ring.contexts[0]));
    ring.device->close();
}

TEST(StreamingRing, UnplugFromAnotherThreadEndsTheRing)
{
    RING_FIXTURE ring("RING5");
    ASSERT_NE(ring.endpoint, nullptr);
    ring.begin_all();
    std::thread unplugger([] { sim().unplug("RING5"); });
    bool gone = false;
    for (int t = 0; t < 1000000; ++t) {
        const int i = t % RING;
        ASSERT_TRUE(ring.endpoint->wait(ring.contexts[i], 10000)) << t;
        int32_t n = SIZE;
        const bool ok = ring.endpoint->finish_transfer(ring.buffers[i].data(), n, ring.contexts[i]);
        if (!ok) {
            EXPECT_EQ(ring.endpoint->usbd_status, 0xC0007000u);
            gone = true;
        }
        EXPECT_FALSE(gone && ok) << t;   // nothing completes after the device left
        ring.contexts[i] = ring.endpoint->begin_transfer(ring.buffers[i].data(), SIZE);
        if (gone) {
            EXPECT_EQ(ring.endpoint->last_error, USB_ERROR_DEVICE_NOT_CONNECTED);
            ring.endpoint->finish_transfer(ring.buffers[i].data(), n, ring.contexts[i]);
            ring.contexts[i] = nullptr;
        }
        if (gone && t % RING == RING - 1)
            break;
    }
    unplugger.join();
    EXPECT_TRUE(gone);
    for (CY_TRANSFER* c : ring.contexts) {
        int32_t n = SIZE;
        ring.endpoint->finish_transfer(nullptr, n, c);
    }
}

}  // namespace
