// Read-until requests served by the acquisition thread, waited for on an injected clock.
#include <gtest/gtest.h>

#include "calvaro/intref/intref_request.h"

#include <atomic>
#include <string>
#include <thread>

namespace {

using OUTCOME = INTREF_READ_UNTIL::OUTCOME;

// The waiter's clock and sleep: each sleep lets the "module" act at that moment.
struct CLOCK {
    uint32_t now = 1000;
    std::function<void(uint32_t)> at_sleep = [](uint32_t) {};
    bool alive = true;

    OUTCOME wait(INTREF_READ_UNTIL& request)
    {
        return request.wait([this] { return now; },
                            [this](int ms) {
                                now += static_cast<uint32_t>(ms);
                                at_sleep(now);
                            },
                            [this] { return alive; });
    }
};

void receive(INTREF_READ_UNTIL& r, const std::string& line, uint32_t now)
{
    for (size_t i = 0; i < line.size(); ++i)
        r.take_byte(now);
    r.take_line(line);
}

}  // namespace

TEST(IntrefRequest, Outcomes)
{
    {  // a flush until "OK" ends at the matching line, skipping others
        INTREF_READ_UNTIL r;
        CLOCK clock;
        r.start_flush("OK", false, 250, 15, clock.now);
        clock.at_sleep = [&](uint32_t now) {
            receive(r, "CH1:SET accepted", now);
            receive(r, "OK", now);
        };
        EXPECT_EQ(clock.wait(r), OUTCOME::done);
        EXPECT_EQ(r.last_line(), "OK");
    }
    {  // max lines
        INTREF_READ_UNTIL r;
        CLOCK clock;
        r.start_flush("never", false, 250, 2, clock.now);
        EXPECT_FALSE(r.take_line("one"));
        EXPECT_TRUE(r.take_line("two"));
        EXPECT_FALSE(r.active());
    }
    {  // silent flush
        INTREF_READ_UNTIL r;
        CLOCK clock;
        r.start_flush("", true, 250, 15, clock.now);
        EXPECT_EQ(clock.wait(r), OUTCOME::empty);
        EXPECT_EQ(clock.now, 1300u);
    }
    {  // a line that stops half-way
        INTREF_READ_UNTIL r;
        CLOCK clock;
        r.start_readln(1000, 100, clock.now);
        r.take_byte(clock.now);
        EXPECT_EQ(clock.wait(r), OUTCOME::dropout);
    }
    {  // nothing at all
        INTREF_READ_UNTIL r;
        CLOCK clock;
        r.start_readln(1000, 100, clock.now);
        EXPECT_EQ(clock.wait(r), OUTCOME::timeout);
        EXPECT_EQ(clock.now, 2100u);
    }
    {  // the run ends while waiting
        INTREF_READ_UNTIL r;
        CLOCK clock;
        r.start_readln(1000, 100, clock.now);
        clock.at_sleep = [&](uint32_t now) { clock.alive = now < 1300; };
        EXPECT_EQ(clock.wait(r), OUTCOME::context_lost);
        EXPECT_FALSE(r.active());
    }
    {  // a flush that is never silent and never matches gives up after 50 passes
        INTREF_READ_UNTIL r;
        CLOCK clock;
        r.start_flush("OK", false, 250, 1000, clock.now);
        clock.at_sleep = [&](uint32_t now) { receive(r, "chatter", now); };
        EXPECT_EQ(clock.wait(r), OUTCOME::gave_up);
        EXPECT_EQ(clock.now, 6000u);
        EXPECT_FALSE(r.active());
    }
    {  // an overflow abandons the request
        INTREF_READ_UNTIL r;
        r.start_readln(1000, 100, 0);
        r.abandon();
        EXPECT_FALSE(r.take_byte(5));
    }
}

TEST(IntrefRequest, ServedFromAnotherThread)
{
    INTREF_READ_UNTIL r;
    std::atomic<bool> delivered{false};
    r.start_readln(100000, 100000, 0);
    std::thread acquisition([&] {
        r.take_byte(1);
        r.take_line("CH1:INFO 1,2,3,$0000");
        delivered = true;
        delivered.notify_all();
    });
    const OUTCOME outcome =
        r.wait([] { return 2u; }, [&](int) { delivered.wait(false); }, [] { return true; });
    acquisition.join();
    EXPECT_EQ(outcome, OUTCOME::done);
    EXPECT_EQ(r.last_line(), "CH1:INFO 1,2,3,$0000");
}
