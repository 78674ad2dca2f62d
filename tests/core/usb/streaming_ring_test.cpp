// A ring of transfers as the instrument plug-ins run it: 32 transfers of 64 KB in flight on the
// streaming endpoint of numbered 512-byte packets.
#include "usb_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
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
    // Takes every record back, cancelling and waiting for any still in flight.
    void finish_all()
    {
        for (CY_TRANSFER* c : contexts) {
            int32_t n = SIZE;
            endpoint->finish_transfer(nullptr, n, c);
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
    ring.finish_all();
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

// Runs the ring until the device has left and every slot has ended: each transfer in turn is
// waited for, finished and begun again; `after_finish(t)` runs between finishing the t-th transfer
// and beginning its slot again. A transfer in flight when the device leaves fails; one begun after
// it is refused at once and is not waited for, so a slot ends either way. Once the leaving shows,
// nothing completes and no begin is accepted.
void run_ring_to_its_end(RING_FIXTURE& ring, const std::function<void(int)>& after_finish)
{
    bool gone = false;
    int ended = 0;
    for (int t = 0; t < 1000000 && ended < RING; ++t) {
        const int i = t % RING;
        if (!ring.contexts[i])
            continue;
        ASSERT_TRUE(ring.endpoint->wait(ring.contexts[i], 10000)) << t;
        int32_t n = SIZE;
        const bool ok = ring.endpoint->finish_transfer(ring.buffers[i].data(), n, ring.contexts[i]);
        if (!ok) {
            EXPECT_EQ(ring.endpoint->usbd_status, 0xC0007000u) << t;
        }
        EXPECT_FALSE(gone && ok) << t;
        gone = gone || !ok;
        after_finish(t);
        ring.contexts[i] = ring.endpoint->begin_transfer(ring.buffers[i].data(), SIZE);
        const bool refused = ring.endpoint->last_error == USB_ERROR_DEVICE_NOT_CONNECTED;
        EXPECT_FALSE(gone && !refused) << t;
        if (refused) {
            gone = true;
            EXPECT_FALSE(ring.endpoint->finish_transfer(ring.buffers[i].data(), n, ring.contexts[i])) << t;
            ring.contexts[i] = nullptr;
            ++ended;
        }
    }
    EXPECT_EQ(ended, RING);
}

TEST(StreamingRing, UnplugBetweenAFinishAndTheNextBeginEndsTheRing)
{
    // The unplug lands after a transfer completed whole and before its slot is begun again, as it
    // may from another thread. After the last slot of a round the refused begin is seen before any
    // transfer fails, and that slot must not be waited for in the next round.
    for (const int at : {0, RING / 2, RING - 1, 2 * RING - 1}) {
        SCOPED_TRACE(at);
        const std::string serial = "RING6-" + std::to_string(at);
        RING_FIXTURE ring(serial.c_str());
        ASSERT_NE(ring.endpoint, nullptr);
        ring.begin_all();
        run_ring_to_its_end(ring, [&](int t) {
            if (t == at)
                sim().unplug(serial.c_str());
        });
        ring.finish_all();
    }
}

TEST(StreamingRing, UnplugFromAnotherThreadEndsTheRing)
{
    RING_FIXTURE ring("RING5");
    ASSERT_NE(ring.endpoint, nullptr);
    ring.begin_all();
    // Joined on every way out, so that a failed assertion ends this test and not the program.
    std::jthread unplugger([] { sim().unplug("RING5"); });
    run_ring_to_its_end(ring, [](int) {});
    ring.finish_all();
}

}  // namespace
