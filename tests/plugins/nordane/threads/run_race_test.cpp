// The Nordane's threads against each other (run under ThreadSanitizer by the project's test
// script): device enumerations racing a run's start, and a run stopped from another thread.
#include "../nordane_sim_support.h"

#include "nordane/front/acq_context.h"
#include "nordane/front/acq_engine.h"
#include "nordane/front/acq_thread.h"
#include "nordane/host/host_binding.h"
#include "nordane/device/io_context.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>

namespace {

bool listed(ACQ_CONTEXT& c, const std::string& text)
{
    const std::vector<std::string> list = c.device_list_copy();
    return std::find(list.begin(), list.end(), text) != list.end();
}

// The real pause between a run's claims while the test lives: a run's start meets the scans' looks
// at its unit and waits them out, as the program does.
struct REAL_CLAIM_PAUSE {
    REAL_CLAIM_PAUSE() : replaced(set_usb_claim_pause(nullptr)) {}
    ~REAL_CLAIM_PAUSE() { set_usb_claim_pause(replaced); }
    USB_CLAIM_PAUSE replaced;
};

TEST(NordaneRace, EnumerationsRacingAStartNeverListAHeldUnit)
{
    HOST_RECORDER host;
    const REAL_CLAIM_PAUSE pause;
    PLUGGED_UNIT unit("60101.000900");
    ACQ_CONTEXT c(0x1);
    std::jthread enumerations([&](const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            c.start_device_enum();
            c.wait_for_enumeration();
        }
    });
    for (int run = 0; run < 20; ++run) {
        ACQ_CONTEXT start(0x1);
        ASSERT_TRUE(start.validate_setup());
        NORDANE_IO_CONTEXT io(*start.settings, {}, std::move(start.unit_claim));
        ASSERT_TRUE(io.connected) << host.dump();
        ACQ_CONTEXT fresh(0x1);
        fresh.enumerate_or_wait();
        EXPECT_FALSE(listed(fresh, "Nordane 6640A (60101.000900)"));
    }
    enumerations.request_stop();
    enumerations.join();
    c.enumerate_or_wait();
    EXPECT_TRUE(listed(c, "Nordane 6640A (60101.000900)"));
}

// The stream without signal processing: the race is between the run's thread and the stop.
struct COUNTING_ENGINE : NORDANE_PROCESS {
    bool ready() const override { return true; }
    bool start() override { return true; }
    bool begin_transfer() override { return true; }
    bool process_packet(const uint8_t*, const uint8_t*) override
    {
        ++packet_count;
        return true;
    }
    bool run_state_machine() override { return true; }
};

std::unique_ptr<NORDANE_PROCESS> make_counting(ACQ_CONTEXT&, NORDANE_IO_CONTEXT&)
{
    return std::make_unique<COUNTING_ENGINE>();
}

std::atomic<int> command{0};
std::atomic<int> finish_code{0};

void no_state(void*, int) {}
int thread_command(void*) { return command.load(); }
bool not_done(void*) { return false; }
bool finish(void*, int code)
{
    finish_code = code;
    return true;
}

TEST(NordaneRace, ARunStoppedFromAnotherThread)
{
    HOST_RECORDER host;
    PLUGGED_UNIT unit("60101.000901");
    ACQ_CONTEXT c(0x1);
    ASSERT_TRUE(c.validate_setup());
    const NORDANE_RUN_HOST saved = nordane_run_host;
    nordane_run_host = {no_state, thread_command, not_done, finish};
    const NORDANE_ENGINE_MAKER saved_maker = make_nordane_engine;
    make_nordane_engine = make_counting;
    command = 0;
    finish_code = 0;
    const int64_t start = nordane_sim().now_us();
    std::atomic<bool> ended{false};
    std::thread run([&] {
        acquisition_thread_proc(&c);
        ended = true;
    });
    while (!ended && nordane_sim().now_us() < start + 2000000)   // past the connection's flush, into the stream
        std::this_thread::yield();
    command = 4;
    run.join();
    nordane_run_host = saved;
    make_nordane_engine = saved_maker;
    EXPECT_EQ(finish_code.load(), 5) << host.dump();
}

}  // namespace
