// The table through which a running acquisition lends the module's link to dialogs: finding and
// joining is one step, a run's end waits for its users, and a context still in use by a dialog is
// deleted only when its last dialog leaves.
#include <gtest/gtest.h>

#include "calvaro/front/acq_context.h"
#include "calvaro/front/intref_link.h"

#include <atomic>
#include <thread>
#include <vector>

namespace {

int sleeps = 0;
void count_sleep(int)
{
    ++sleeps;
}

std::vector<ACQ_CONTEXT*> destroyed;
void record_destroy(ACQ_CONTEXT* c)
{
    destroyed.push_back(c);
}

ACQ_CONTEXT* fake(uintptr_t n)
{
    return reinterpret_cast<ACQ_CONTEXT*>(n * 16);
}

}  // namespace

TEST(IntrefLink, PublishJoinLeaveWithdraw)
{
    ASSERT_TRUE(intref_link_publish("58526.447544", fake(1)));
    EXPECT_EQ(intref_link_join("58526.447544"), fake(1));
    EXPECT_EQ(intref_link_join("58526.447544 "), nullptr);
    EXPECT_EQ(intref_link_join("other"), nullptr);
    EXPECT_TRUE(intref_link_running(fake(1)));

    // The run ends while a dialog still uses it: the row's owner is cleared at once, the wait
    // gives up after its checks, and a new join finds nothing.
    sleeps = 0;
    EXPECT_FALSE(intref_link_withdraw(fake(1), count_sleep, 100));
    EXPECT_EQ(sleeps, 100);
    EXPECT_FALSE(intref_link_running(fake(1)));
    EXPECT_EQ(intref_link_join("58526.447544"), nullptr);

    // The host deletes the context: deferred while the dialog is open, done when it leaves.
    destroyed.clear();
    intref_link_retire(fake(1), record_destroy);
    EXPECT_TRUE(destroyed.empty());
    intref_link_leave(fake(1));
    ASSERT_EQ(destroyed.size(), 1u);
    EXPECT_EQ(destroyed[0], fake(1));

    // Without users a context is deleted at once and the wait returns without sleeping.
    ASSERT_TRUE(intref_link_publish("A", fake(2)));
    sleeps = 0;
    EXPECT_TRUE(intref_link_withdraw(fake(2), count_sleep, 100));
    EXPECT_EQ(sleeps, 0);
    destroyed.clear();
    intref_link_retire(fake(2), record_destroy);
    EXPECT_EQ(destroyed.size(), 1u);
}

TEST(IntrefLink, SixteenRowsThenUnpublished)
{
    for (uintptr_t i = 0; i < INTREF_LINK_ROWS; ++i)
        ASSERT_TRUE(intref_link_publish(("unit" + std::to_string(i)).c_str(), fake(100 + i)));
    EXPECT_FALSE(intref_link_publish("seventeenth", fake(200)));
    EXPECT_EQ(intref_link_join("UNIT3"), fake(103));   // names compare without regard to case
    intref_link_leave(fake(103));
    for (uintptr_t i = 0; i < INTREF_LINK_ROWS; ++i)
        EXPECT_TRUE(intref_link_withdraw(fake(100 + i), count_sleep, 1));
}

// Dialogs joining and leaving from one thread while runs publish and withdraw on another: the
// withdrawing run never returns while a join it raced is still open. Run under ThreadSanitizer.
TEST(IntrefLink, JoinRacesWithdraw)
{
    std::atomic<bool> done{false};
    std::atomic<int> joined_after_withdraw{0};
    std::atomic<ACQ_CONTEXT*> withdrawn{nullptr};
    std::thread dialogs([&] {
        while (!done) {
            if (ACQ_CONTEXT* c = intref_link_join("race")) {
                if (withdrawn.load() == c)
                    ++joined_after_withdraw;
                std::this_thread::yield();
                intref_link_leave(c);
            }
        }
    });
    for (uintptr_t cycle = 1; cycle <= 200; ++cycle) {
        ACQ_CONTEXT* c = fake(1000 + cycle);
        ASSERT_TRUE(intref_link_publish("race", c));
        std::this_thread::yield();
        ASSERT_TRUE(intref_link_withdraw(c, [](int) { std::this_thread::yield(); }, 1'000'000));
        withdrawn = c;
    }
    done = true;
    dialogs.join();
    EXPECT_EQ(joined_after_withdraw, 0);
}
