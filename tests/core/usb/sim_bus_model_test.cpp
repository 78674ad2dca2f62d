// The simulated bus runs a device's model with the bus unlocked: while a model takes its time
// making a transfer's data (here a model that holds until the test lets it go), waits time out,
// cancels and removals end their transfers, a handle closes, and the data made meanwhile never
// reaches a transfer that ended. On a virtual clock the time stands still while the model works.
#include "sim/usb/descriptor_writer.h"
#include "sim/usb/sim_bus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace usbsim;

constexpr uint8_t MADE_IN = 0x81;     // data made on the bus thread, as a paced stream's
constexpr uint8_t NEVER_IN = 0x82;    // never answered
constexpr uint8_t COMMAND_OUT = 0x02;
constexpr uint8_t MADE = 0xAB;
// Far more than any step takes that does not wait for the model: only a step held up by the
// model runs into it.
constexpr auto HELD_UP = std::chrono::seconds(5);

// The model's making of data, held until released, or let through one making at a time.
struct HOLD {
    std::mutex mutex;
    std::condition_variable changed;
    bool held = true;
    int makings = 0;   // begun
    int passes = 0;    // makings let through while held
    int64_t making_at = -1;   // the bus time the model makes the data at
    std::vector<const void*> cancelled;   // the transfers the bus said were cancelled
    size_t told_before_asked = 0;         // how many of them, when a NEVER_IN transfer was last asked

    void make(int64_t now_us)
    {
        std::unique_lock lock(mutex);
        ++makings;
        making_at = now_us;
        changed.notify_all();
        changed.wait(lock, [&] { return !held || passes > 0; });
        if (held)
            --passes;
    }
    // The bus thread reaches the model on its own for the n-th time; false when it never does.
    bool wait_making(int n = 1)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, HELD_UP, [&] { return makings >= n; });
    }
    void let_one_through()
    {
        std::lock_guard lock(mutex);
        ++passes;
        changed.notify_all();
    }
    void release()
    {
        std::lock_guard lock(mutex);
        held = false;
        changed.notify_all();
    }
};

HOLD* hold = nullptr;

class HELD_MODEL : public DEVICE_MODEL {
public:
    const char* device_class() const override { return "Held device"; }
    DESCRIPTOR_SET descriptors() const override
    {
        DESCRIPTOR_SET set;
        set.device = device_descriptor(0x0200, 0xFF, 64, 0x0100, 1);
        CONFIGURATION_WRITER w(1);
        w.interface(0, 0, 3, 0xFF);
        w.endpoint(MADE_IN, 2, 512, 0);
        w.endpoint(NEVER_IN, 2, 512, 0);
        w.endpoint(COMMAND_OUT, 2, 512, 0);
        set.configurations.push_back(w.close(1));
        set.strings[0] = language_descriptor({1033});
        return set;
    }
    REPLY control(const uint8_t*, uint8_t*, uint32_t, int64_t now_us) override { return {REPLY_DONE, USB_STALL, 0, now_us}; }
    REPLY out_data(uint8_t, const uint8_t*, uint32_t length, int64_t now_us) override
    {
        return {REPLY_DONE, USB_DONE, length, now_us};
    }
    // A MADE_IN transfer is asked again at once, on the bus thread, which makes its data then.
    REPLY in_data(uint8_t endpoint, uint8_t* data, uint32_t length, int64_t now_us, const void* transfer) override
    {
        if (endpoint != MADE_IN) {
            hold->told_before_asked = hold->cancelled.size();
            return {REPLY_LATER, USB_DONE, 0, now_us};
        }
        if (asked_.insert(transfer).second)
            return {REPLY_AT, USB_DONE, 0, now_us};
        hold->make(now_us);
        std::fill_n(data, length, MADE);
        return {REPLY_DONE, USB_DONE, length, now_us};
    }
    void cancelled(const void* transfer) override
    {
        asked_.erase(transfer);
        hold->cancelled.push_back(transfer);
    }
    bool select_alt_setting(uint8_t alt_setting) override { return alt_setting == 0; }
    void reset() override {}

private:
    std::set<const void*> asked_;
};

std::unique_ptr<DEVICE_MODEL> make_held(const std::string&, const std::string&, int)
{
    return std::make_unique<HELD_MODEL>();
}

struct TRANSFER : USB_TRANSFER {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(512, 0);
    TRANSFER(USB_HANDLE* h, uint8_t ep) : USB_TRANSFER{}
    {
        handle = h;
        endpoint = ep;
        kind = USB_KIND_BULK;
        data = bytes.data();
        length = static_cast<uint32_t>(bytes.size());
    }
};

// A bus with one held device open, its model holding a transfer's data; the parameter: a
// virtual clock.
class SimulatorBusModel : public testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        hold = &held;
        const USB_CLASS_IDS ids{"Held device", 0x1234, 0x5678};
        ASSERT_EQ(bus->start("held:H1", &ids, 1, make_held), "");
        const USB_ID id{0x1234, 0x5678};
        USB_DEVICE_ENTRY entry{};
        ASSERT_EQ(bus->list(&id, 1, &entry, 1), 1);
        handle = bus->open(entry.path);
        ASSERT_NE(handle, nullptr);
        ASSERT_EQ(bus->claim(handle), USB_CLAIMED);
        never.handle = made.handle = handle;
        ASSERT_EQ(bus->submit(&never), 0);
        ASSERT_EQ(bus->submit(&made), 0);
        ASSERT_TRUE(held.wait_making());
    }
    void TearDown() override
    {
        held.release();
        if (handle)
            bus->close(handle);
        if (second)
            bus->close(second);
        bus.reset();
    }

    // Runs a step on a thread of its own; false when it did not end while the model held.
    bool ends_while_held(const std::function<void()>& step)
    {
        auto ended = std::async(std::launch::async, step);
        if (ended.wait_for(HELD_UP) == std::future_status::ready)
            return true;
        held.release();
        return false;
    }

    HOLD held;
    std::unique_ptr<BUS> bus = std::make_unique<BUS>(GetParam());
    USB_HANDLE* handle = nullptr;
    TRANSFER never{nullptr, NEVER_IN}, made{nullptr, MADE_IN};
    // A second held device, for the tests that plug one.
    USB_HANDLE* second = nullptr;
    TRANSFER first_late{nullptr, MADE_IN}, second_late{nullptr, MADE_IN};
};

TEST_P(SimulatorBusModel, CancelsRemovalsAndClosesEndWhileTheModelMakesData)
{
    ASSERT_TRUE(ends_while_held([&] { EXPECT_EQ(bus->wait(&made, 0), 0); }));
    ASSERT_TRUE(ends_while_held([&] {
        bus->cancel(&made);
        EXPECT_EQ(bus->wait(&made, -1), 1);
    }));
    EXPECT_EQ(made.outcome, USB_CANCELLED);
    ASSERT_TRUE(ends_while_held([&] {
        EXPECT_TRUE(bus->unplug("H1"));
        EXPECT_EQ(bus->wait(&never, -1), 1);
    }));
    EXPECT_EQ(never.outcome, USB_GONE);
    ASSERT_TRUE(ends_while_held([&] { bus->close(std::exchange(handle, nullptr)); }));

    // The data made after its transfer ended stays with the bus.
    held.release();
    bus.reset();
    EXPECT_EQ(made.actual, 0u);
    EXPECT_EQ(std::count(made.bytes.begin(), made.bytes.end(), 0), 512);
}

// The program ends while a model makes data: the bus's thread ends once the model is done.
TEST_P(SimulatorBusModel, TheBusEndsOnceItsModelIsDone)
{
    ASSERT_TRUE(ends_while_held([&] { bus->close(std::exchange(handle, nullptr)); }));
    std::promise<void> ended;
    auto end = ended.get_future();
    // Left to itself when it never ends, so that the test fails rather than waits on it.
    std::thread([&bus = bus, ended = std::move(ended)]() mutable {
        bus.reset();
        ended.set_value();
    }).detach();
    // A moment for the end to be asked while the model holds (a slow machine may ask it later).
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    held.release();
    EXPECT_EQ(end.wait_for(HELD_UP), std::future_status::ready);
}

// A model keeps what it knows of a transfer by its record, which the host may queue again once
// the transfer ended: a cancelled transfer is told to the model before it is next asked for data.
TEST_P(SimulatorBusModel, TheModelHearsOfACancelledTransferBeforeItIsAskedAgain)
{
    held.release();
    ASSERT_EQ(bus->wait(&made, -1), 1);
    bus->cancel(&never);
    ASSERT_EQ(bus->wait(&never, -1), 1);
    ASSERT_EQ(bus->submit(&never), 0);
    EXPECT_EQ(held.cancelled, std::vector<const void*>{&never});
    EXPECT_EQ(held.told_before_asked, 1u);
}

INSTANTIATE_TEST_SUITE_P(Clocks, SimulatorBusModel, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& clock) { return clock.param ? "Virtual" : "Real"; });

using SimulatorBusModelRealClock = SimulatorBusModel;

// A run's thread waits for its stream in slices, asking after each whether it was stopped.
TEST_P(SimulatorBusModelRealClock, AWaitTimesOutWhileTheModelMakesData)
{
    ASSERT_TRUE(ends_while_held([&] {
        EXPECT_EQ(bus->wait(&made, 20), 0);
        EXPECT_EQ(bus->wait(&never, 20), 0);
    }));
    held.release();
    EXPECT_EQ(bus->wait(&made, -1), 1);
    EXPECT_EQ(made.outcome, USB_DONE);
    EXPECT_EQ(made.actual, 512u);
    EXPECT_EQ(made.bytes[511], MADE);
}

// A model that makes its data slower than its clock: while it makes one transfer's data, the
// next transfer's comes due. The host has each transfer as soon as its data is made, not once the
// model has made every one that came due meanwhile.
TEST_P(SimulatorBusModelRealClock, ATransferMadeLateIsTheHostsBeforeTheNextIsMade)
{
    // While the bus thread makes the first device's data, two transfers of a second device come
    // due, one after the other.
    ASSERT_EQ(bus->plug("held", "H2", 0), "");
    const USB_ID id{0x1234, 0x5678};
    USB_DEVICE_ENTRY entries[2]{};
    ASSERT_EQ(bus->list(&id, 1, entries, 2), 2);
    second = bus->open(entries[1].path);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(bus->claim(second), USB_CLAIMED);
    first_late.handle = second_late.handle = second;
    ASSERT_EQ(bus->submit(&first_late), 0);
    ASSERT_EQ(bus->submit(&second_late), 0);
    held.let_one_through();
    ASSERT_TRUE(held.wait_making(2));   // the first late one
    held.let_one_through();
    ASSERT_TRUE(held.wait_making(3));   // the second late one
    EXPECT_TRUE(ends_while_held([&] { EXPECT_EQ(bus->wait(&first_late, -1), 1); }));
    EXPECT_EQ(first_late.actual, 512u);
    EXPECT_EQ(bus->wait(&second_late, 0), 0);
    held.release();
    EXPECT_EQ(bus->wait(&second_late, -1), 1);
}

INSTANTIATE_TEST_SUITE_P(Clock, SimulatorBusModelRealClock, testing::Values(false));

using SimulatorBusModelVirtualClock = SimulatorBusModel;

// A wait's time-out comes after the data the model is making, however long the model takes.
TEST_P(SimulatorBusModelVirtualClock, TheClockStandsWhileTheModelMakesData)
{
    std::atomic<bool> returned{false};
    std::thread waiter([&] {
        EXPECT_EQ(bus->wait(&never, 5), 0);
        returned = true;
    });
    // A moment for the waiter to find the model at work (on a slow machine it may find it later).
    for (int i = 0; i < 20 && !returned; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(returned);
    EXPECT_TRUE(ends_while_held([&] { EXPECT_EQ(bus->now_us(), held.making_at); }));
    held.release();
    waiter.join();
    EXPECT_EQ(bus->wait(&made, 0), 1);
    EXPECT_EQ(made.actual, 512u);
}

INSTANTIATE_TEST_SUITE_P(Clock, SimulatorBusModelVirtualClock, testing::Values(true));

}  // namespace
