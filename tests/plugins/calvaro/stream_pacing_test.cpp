// The simulated unit's paced stream, driven at chosen bus times by a host with a ring of four
// transfers and a simulator that takes a chosen time to make each: what the unit made while the
// simulator came late waits in its FIFO and the next transfers take it at once; the FIFO runs
// over only while the host leaves no transfer queued, and what the simulator's own lateness would
// run over stretches the unit's clock, which the stream's end notes.
#include "sim/calvaro/calvaro_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <iterator>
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
// again in the ring's order, each 100 us after it has it); `wakes_late`: the periods the bus's
// thread wakes late at every fifth ask; `stopped_us`: how long the whole program is stopped once,
// at the 100th ask.
OUTCOME run(double making, int64_t held_us, int64_t wakes_late = 0, int64_t stopped_us = 0)
{
    auto unit = usbsim::make_calvaro("58700.900001|payload=zero", 0);
    int64_t clock = 0;
    unit->bus_clock = [&clock] { return clock; };
    const uint8_t start[] = {1, 1}, stop[] = {1, 0};
    unit->out_data(0x02, start, sizeof start, 0);

    std::vector<uint8_t> buffer(TRANSFER_BYTES);
    char slots[RING];
    // As the bus holds them: the time at which it asks for each transfer again, in the order
    // asked for at one time.
    std::multimap<int64_t, int> on_bus;
    std::multimap<int64_t, int> requeues;   // the host's queueing times
    auto ask = [&](int k, int64_t now) {
        const usbsim::REPLY r = unit->in_data(0x86, buffer.data(), TRANSFER_BYTES, now, &slots[k]);
        if (r.kind == usbsim::REPLY_AT)
            on_bus.emplace(std::max(r.due_us, now), k);
        return r;
    };
    for (int k = 0; k < RING; ++k)
        ask(k, 0);
    const int64_t period = std::next(on_bus.begin())->first - on_bus.begin()->first;

    OUTCOME outcome;
    int64_t simulator_free = 0, host_free = 0;
    int expected_k = 0, asks = 0;
    uint16_t expected_sync = 0;
    for (int delivered = 0; delivered < TRANSFERS;) {
        // The bus's thread, off the processor, wakes late now and then.
        const int64_t woken = ((asks + 1) % 5 == 0 ? wakes_late * period : 0) + (asks + 1 == 100 ? stopped_us : 0);
        const int64_t now = on_bus.empty() ? INT64_MAX : std::max(on_bus.begin()->first, simulator_free) + woken;
        if (!requeues.empty() && requeues.begin()->first <= now) {
            ask(requeues.begin()->second, requeues.begin()->first);
            requeues.erase(requeues.begin());
            continue;
        }
        ++asks;
        const int k = on_bus.begin()->second;
        on_bus.erase(on_bus.begin());
        clock = now + static_cast<int64_t>(making * static_cast<double>(period));
        const usbsim::REPLY r = ask(k, now);
        if (r.kind == usbsim::REPLY_AT)
            continue;
        simulator_free = clock;
        EXPECT_EQ(r.bytes, TRANSFER_BYTES);
        EXPECT_EQ(k, expected_k) << "transfer " << delivered << " filled out of its order";
        expected_k = (k + 1) % RING;
        for (uint32_t p = 0; p < TRANSFER_BYTES; p += 512) {
            if ((buffer[p + 5] & 1) && outcome.first_error < 0)
                outcome.first_error = delivered;
            const uint16_t sync = static_cast<uint16_t>(buffer[p + 6] | buffer[p + 7] << 8);
            if (delivered > 0 || p > 0) {
                EXPECT_EQ(sync, expected_sync) << "transfer " << delivered;
            }
            expected_sync = static_cast<uint16_t>(sync + 1);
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
        int64_t wakes_late;   // periods the bus's thread wakes late at every fifth ask
        int64_t stopped_us;   // the program stopped once
        int first_error;      // -1: none
        const char* note;
    };
    const ROW rows[] = {
        {0.5, 100, 0, 0, -1, ""},
        // Slower than the unit: the FIFO takes the first 1.9 s it falls behind, the clock waits for the rest.
        {3.0, 100, 0, 0, -1, "The simulated 77300A ran 2.3 times slower than real time (7.8 s of signal in 17.8 s)"},
        // Late wake-ups are made up at once.
        {0.5, 100, 3, 0, -1, ""},
        {0.5, 100, 0, 1'500'000, -1, ""},
        // A stop longer than the FIFO holds: the clock waits for what it would lose.
        {0.5, 100, 0, 4'000'000, -1, "The simulated 77300A ran 1.3 times slower than real time (6.3 s of signal in 8.5 s)"},
        {1.5, 1'500'000, 0, 0, -1, "The simulated 77300A ran 1."},
        {0.5, 1'500'000, 0, 0, -1, ""},
        // Transfers 11 to 13 were queued before the host was held.
        {0.5, 2'500'000, 0, 0, 14, ""},
        {3.0, 2'500'000, 0, 0, 14, "The simulated 77300A ran "},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(testing::Message() << "making " << row.making << ", held " << row.held_us << " us, woken late "
                                        << row.wakes_late << ", stopped " << row.stopped_us << " us");
        const OUTCOME o = run(row.making, row.held_us, row.wakes_late, row.stopped_us);
        EXPECT_EQ(o.first_error, row.first_error);
        // A row's note begins so; none when it gives none.
        EXPECT_EQ(o.note.substr(0, row.note[0] ? std::string(row.note).size() : std::string::npos), row.note) << o.note;
    }
}

}  // namespace

// The bus holds the times it was given, and a stretch moves the transfers' times on: it may then
// ask for a transfer while an earlier one waits. The unit fills them in their order all the same.
TEST(SimulatedStreamPacing, TransfersAreFilledInTheirOrderWhateverOrderTheBusAsksIn)
{
    auto unit = usbsim::make_calvaro("58700.900002|payload=zero", 0);
    const uint8_t start[] = {1, 1};
    unit->out_data(0x02, start, sizeof start, 0);
    std::vector<uint8_t> buffer(TRANSFER_BYTES);
    char first = 0, second = 0;
    const usbsim::REPLY a = unit->in_data(0x86, buffer.data(), TRANSFER_BYTES, 0, &first);
    const usbsim::REPLY b = unit->in_data(0x86, buffer.data(), TRANSFER_BYTES, 0, &second);
    ASSERT_EQ(b.kind, usbsim::REPLY_AT);
    const int64_t late = b.due_us + 1000;
    EXPECT_EQ(unit->in_data(0x86, buffer.data(), TRANSFER_BYTES, late, &second).kind, usbsim::REPLY_AT);
    const usbsim::REPLY filled = unit->in_data(0x86, buffer.data(), TRANSFER_BYTES, late, &first);
    ASSERT_EQ(filled.kind, usbsim::REPLY_DONE) << a.due_us;
    EXPECT_EQ(buffer[6] | buffer[7] << 8, 0);   // the stream's first packet
    const usbsim::REPLY next = unit->in_data(0x86, buffer.data(), TRANSFER_BYTES, late + 2 * (b.due_us - a.due_us), &second);
    ASSERT_EQ(next.kind, usbsim::REPLY_DONE);
    EXPECT_EQ(buffer[6] | buffer[7] << 8, 512);
}

// A transfer the host cancelled when its stream stopped is a new one when it is queued in the next
// stream: it waits for packets of that stream.
TEST(SimulatedStreamPacing, ATransferQueuedAgainInANewStreamWaitsForItsPackets)
{
    auto unit = usbsim::make_calvaro("58700.900003|payload=zero", 0);
    const uint8_t start[] = {1, 1}, stop[] = {1, 0};
    std::vector<uint8_t> buffer(TRANSFER_BYTES);
    char slot = 0;
    unit->out_data(0x02, start, sizeof start, 0);
    const usbsim::REPLY first = unit->in_data(0x86, buffer.data(), TRANSFER_BYTES, 0, &slot);
    unit->out_data(0x02, stop, sizeof stop, 1000);
    const int64_t restart = first.due_us + 1'000'000;
    unit->out_data(0x02, start, sizeof start, restart);
    const usbsim::REPLY again = unit->in_data(0x86, buffer.data(), TRANSFER_BYTES, restart, &slot);
    EXPECT_EQ(again.kind, usbsim::REPLY_AT);
    EXPECT_EQ(again.due_us - restart, first.due_us);
}

// A transfer the host cancelled in the middle of a stream is told to the unit, which fills the
// transfers after it at their times: none waits behind the cancelled one, asked again and again.
TEST(SimulatedStreamPacing, ATransferCancelledMidStreamHoldsUpNoOther)
{
    auto unit = usbsim::make_calvaro("58700.900004|payload=zero", 0);
    const uint8_t start[] = {1, 1};
    unit->out_data(0x02, start, sizeof start, 0);
    std::vector<uint8_t> buffer(TRANSFER_BYTES);
    char cancelled = 0, next = 0;
    unit->in_data(0x86, buffer.data(), TRANSFER_BYTES, 0, &cancelled);
    const usbsim::REPLY queued = unit->in_data(0x86, buffer.data(), TRANSFER_BYTES, 0, &next);
    unit->cancelled(&cancelled);
    int64_t now = queued.due_us;
    int asks = 1;
    usbsim::REPLY r = unit->in_data(0x86, buffer.data(), TRANSFER_BYTES, now, &next);
    for (; r.kind == usbsim::REPLY_AT && asks < 1000; ++asks) {
        now = std::max(now, r.due_us);
        r = unit->in_data(0x86, buffer.data(), TRANSFER_BYTES, now, &next);
    }
    EXPECT_EQ(r.kind, usbsim::REPLY_DONE);
    EXPECT_EQ(asks, 1);
    EXPECT_EQ(now, queued.due_us);
}
