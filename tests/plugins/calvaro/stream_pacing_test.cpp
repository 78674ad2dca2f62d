// The simulated unit's paced stream, driven at chosen bus times by a host with a ring of four
// transfers and a simulator that takes a chosen time to make each: the unit's FIFO fills only
// while the host leaves no transfer queued, and a simulator slower than the unit stretches the
// unit's clock, which the stream's end notes.
#include "sim/calvaro/calvaro_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <deque>
#include <map>
#include <vector>

namespace {

constexpr int RING = 4;
constexpr uint32_t TRANSFER_BYTES = 512 * 512;
constexpr int TRANSFERS = 200;   // three times what the FIFO holds

struct OUTCOME {
    int first_error = -1;   // the transfer whose packets first carry the error bit
    std::string note;
};

// `making`: the simulator's time to make a transfer, in transfers of the unit's time;
// `held_us`: how long the host is held once it has transfer 10 (it takes and queues the transfers
// again in the ring's order, each 100 us after it has it).
OUTCOME run(double making, int64_t held_us)
{
    auto unit = usbsim::make_calvaro("58700.900001|payload=zero", 0);
    int64_t clock = 0;
    unit->bus_clock = [&clock] { return clock; };
    const uint8_t start[] = {1, 1}, stop[] = {1, 0};
    unit->out_data(0x02, start, sizeof start, 0);

    std::vector<uint8_t> buffer(TRANSFER_BYTES);
    char slots[RING];
    std::deque<std::pair<int, int64_t>> on_bus;   // queued transfers and their due times
    std::multimap<int64_t, int> requeues;          // the host's queueing times
    auto queue = [&](int k, int64_t now) {
        const usbsim::REPLY r = unit->in_data(0x86, buffer.data(), TRANSFER_BYTES, now, &slots[k]);
        EXPECT_EQ(r.kind, usbsim::REPLY_AT);
        on_bus.emplace_back(k, r.due_us);
    };
    for (int k = 0; k < RING; ++k)
        queue(k, 0);
    const int64_t period = on_bus[1].second - on_bus[0].second;

    OUTCOME outcome;
    int64_t simulator_free = 0, host_free = 0;
    for (int delivered = 0; delivered < TRANSFERS;) {
        const int64_t ask = on_bus.empty() ? INT64_MAX : std::max(on_bus.front().second, simulator_free);
        if (!requeues.empty() && requeues.begin()->first <= ask) {
            queue(requeues.begin()->second, requeues.begin()->first);
            requeues.erase(requeues.begin());
            continue;
        }
        const int k = on_bus.front().first;
        clock = ask + static_cast<int64_t>(making * static_cast<double>(period));
        const usbsim::REPLY r = unit->in_data(0x86, buffer.data(), TRANSFER_BYTES, ask, &slots[k]);
        if (r.kind == usbsim::REPLY_AT) {   // its time moved on: the unit's clock was stretched
            on_bus.front().second = r.due_us;
            continue;
        }
        EXPECT_EQ(r.bytes, TRANSFER_BYTES);
        on_bus.pop_front();
        simulator_free = clock;
        for (uint32_t p = 0; p < TRANSFER_BYTES && outcome.first_error < 0; p += 512) {
            if (buffer[p + 5] & 1)
                outcome.first_error = delivered;
        }
        host_free = std::max(clock, host_free) + (delivered == 10 ? held_us : 100);   // in the ring's order
        requeues.emplace(host_free, k);
        ++delivered;
    }
    unit->out_data(0x02, stop, sizeof stop, simulator_free);
    outcome.note = unit->take_note();
    EXPECT_EQ(unit->take_note(), "");   // said once
    return outcome;
}

TEST(SimulatedStreamPacing, OnlyAHostThatLeavesNoTransferQueuedFillsTheFifo)
{
    // The FIFO holds 1.89 s at the power-on clock; a transfer is 29.5 ms of the unit's time.
    struct ROW {
        double making;
        int64_t held_us;
        int first_error;   // -1: none
        const char* note;
    };
    const ROW rows[] = {
        {0.5, 100, -1, ""},
        {3.0, 100, -1, "The simulated 77300A ran 3.0 times slower than real time (6.0 s of signal in 17.8 s)"},
        {1.5, 1'500'000, -1, "The simulated 77300A ran 1."},
        {0.5, 1'500'000, -1, ""},
        // Transfers 11 to 13 were queued before the host was held.
        {0.5, 2'500'000, 14, ""},
        {3.0, 2'500'000, 14, "The simulated 77300A ran 3."},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(testing::Message() << "making " << row.making << ", held " << row.held_us << " us");
        const OUTCOME o = run(row.making, row.held_us);
        EXPECT_EQ(o.first_error, row.first_error);
        EXPECT_EQ(o.note.substr(0, std::string(row.note).size()), row.note) << o.note;
    }
}

}  // namespace
