// The acquisition thread on the simulated 6640A with a recording engine and a recording host:
// the session-token handshake, the packet checks, the finish codes and the statistics.
#include "nordane_sim_support.h"

#include "nordane/front/acq_context.h"
#include "nordane/front/acq_engine.h"
#include "nordane/front/acq_thread.h"
#include "nordane/host/host_binding.h"
#include "nordane/device/io_context.h"
#include "platform/sys/device_claim.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// The host's side of one run: stop after `stop_after` thread commands, record complete after
// `done_after` done-questions (negative: never).
struct RUN {
    int stop_after = -1;
    int done_after = -1;
    int commands = 0;
    int done_questions = 0;
    std::vector<int> states;
    int finish_code = 0;
};
RUN* run = nullptr;

RUN done_after(int blocks)
{
    RUN r;
    r.done_after = blocks;
    return r;
}

RUN stop_after(int commands)
{
    RUN r;
    r.stop_after = commands;
    return r;
}

void set_state(void*, int s) { run->states.push_back(s); }
int command(void*) { return run->stop_after >= 0 && run->commands++ >= run->stop_after ? 4 : 0; }
bool done(void*) { return run->done_after >= 0 && run->done_questions++ >= run->done_after; }
bool finish(void*, int code)
{
    run->finish_code = code;
    return true;
}

// What the last run's engine saw, kept when the thread destroys it.
struct RECORDED {
    bool made = false;
    int blocks = 0;
    int64_t packets = 0;
    int64_t elapsed_us = 0;
    int steps_after_error = 0;
    // Calls of complete() before the host heard the run's end.
    int completions = 0;
};
RECORDED recorded;

struct RECORDING_ENGINE : NORDANE_PROCESS {
    ~RECORDING_ENGINE() override
    {
        recorded = {true, blocks, packet_count, elapsed_us, steps_after_error, completions};
    }
    bool ready() const override { return true; }
    bool start() override { return true; }
    bool begin_transfer() override
    {
        elapsed_us += 4329;   // one block at 236515 packets/s
        ++blocks;
        return true;
    }
    bool process_packet(const uint8_t*, const uint8_t*) override
    {
        ++packet_count;
        return true;
    }
    // A step after the thread counted an error would commit a block the scan left half filled.
    bool run_state_machine() override
    {
        if (errors > 0)
            ++steps_after_error;
        return true;
    }
    void complete() override
    {
        if (run->finish_code == 0)
            ++completions;
    }
    int blocks = 0;
    int steps_after_error = 0;
    int completions = 0;
};

std::unique_ptr<NORDANE_PROCESS> make_recording(ACQ_CONTEXT&, NORDANE_IO_CONTEXT&)
{
    return std::make_unique<RECORDING_ENGINE>();
}

struct THREAD_RUN {
    THREAD_RUN(const std::string& unit_text, const std::string& scenario, RUN plan)
        : transcript(write_temp_file("thread-transcript-" + unit_text, {})),
          unit(unit_text, "transcript " + transcript + "\n" + scenario), context(0x1), r(plan)
    {
        const size_t plus = unit_text.find('+');
        context.select_device(("Nordane 6640A (" + unit_text.substr(0, plus) +
                               (plus == std::string::npos ? "" : " " + unit_text.substr(plus + 1)) + ")")
                                  .c_str());
        context.option_store.put("Sample Rate", "236515.1515151515");
        saved = nordane_run_host;
        nordane_run_host = {set_state, command, done, finish};
        saved_maker = make_nordane_engine;
        make_nordane_engine = make_recording;
        run = &r;
        recorded = {};
    }
    ~THREAD_RUN()
    {
        nordane_run_host = saved;
        make_nordane_engine = saved_maker;
        run = nullptr;
    }
    int go() { return static_cast<int>(acquisition_thread_proc(&context)); }
    bool unit_heard(const std::string& line) const
    {
        std::ifstream in(transcript);
        for (std::string l; std::getline(in, l);)
            if (l == line)
                return true;
        return false;
    }
    std::vector<std::string> latches() const
    {
        std::vector<std::string> out;
        std::ifstream in(transcript);
        for (std::string l; std::getline(in, l);)
            if (l.rfind("LATCH EFC", 0) == 0 || l.rfind("OUT 07", 0) == 0)
                out.push_back(l);
        return out;
    }

    HOST_RECORDER host;
    std::string transcript;
    PLUGGED_UNIT unit;
    ACQ_CONTEXT context;
    RUN r;
    NORDANE_RUN_HOST saved;
    NORDANE_ENGINE_MAKER saved_maker;
};

TEST(NordaneThread, TokenHandshakeAndACompleteRun)
{
    THREAD_RUN t("60101.000600", "fpga_version 2 3\nusb_version 1 4\n", done_after(80));
    EXPECT_EQ(t.go(), 1);
    EXPECT_EQ(t.r.finish_code, 5) << t.host.dump();
    EXPECT_EQ(t.r.states, std::vector<int>{1});
    EXPECT_TRUE(t.host.has('D', "   Session token: 0x42\n"));
    EXPECT_TRUE(t.host.has('D', "   FPGA version 2.03\n"));
    EXPECT_STREQ(t.context.settings->fpga_version.value, "2.03");
    EXPECT_STREQ(t.context.settings->usb_version.value, "1.04");
    EXPECT_TRUE(t.host.has('S', "Preparing acquisition . . ."));
    // The packets before the echo were dropped; the rest reached the engine, which took what it
    // still held into the results before the end.
    ASSERT_TRUE(recorded.made);
    EXPECT_EQ(recorded.completions, 1);
    EXPECT_GT(recorded.packets, 0);
    EXPECT_LT(recorded.packets, 80 * 1024);
    const long long bytes = recorded.packets * 64;
    const long long usec = recorded.elapsed_us;
    char expected[200];
    std::snprintf(expected, sizeof expected, "Acquisition complete: %lld bytes, %lld usec = %lld bytes/sec, %lld samples/sec",
                  bytes, usec, bytes * 1000000 / (usec + 1), recorded.packets * 1000000 / (usec + 1));
    EXPECT_TRUE(t.host.has('S', expected)) << t.host.dump();
    const std::vector<std::string> l = t.latches();
    EXPECT_NE(std::find(l.begin(), l.end(), "OUT 07 42"), l.end());
    EXPECT_NE(std::find(l.begin(), l.end(), "LATCH EFC 127"), l.end());
}

TEST(NordaneThread, AnEchoOfFFGivesTokenZero)
{
    THREAD_RUN t("60101.000601", "power_on_echo FF\n", done_after(40));
    t.go();
    EXPECT_TRUE(t.host.has('D', "   Session token: 0x00\n"));
    EXPECT_EQ(t.r.finish_code, 5);
}

TEST(NordaneThread, FinishCodesOfFaults)
{
    struct CASE {
        const char* scenario;
        int code;
        const char* message;
    };
    const CASE cases[] = {
        {"fault sequence_gap 60000\n", 6, "Sync fail: expected EA60, received EA61 in packet 608/1024\n"},
        {"fault bad_status 50000\n", 6, "Acquisition error: status 0x4 in packet 848/1024\n"},
        {"fault stall 50000\n", 7, "Error: Timed out waiting for data transfer"},
        {"fault unplug 50000\n", 7, "Error: USB connection lost"},
        {"fault short 45\n", 6, "Acquisition error: short transfer (32768 of 65536 bytes)\n"},
    };
    int serial = 610;
    for (const CASE& c : cases) {
        THREAD_RUN t("60101.000" + std::to_string(serial++), c.scenario, done_after(200));
        t.go();
        EXPECT_EQ(t.r.finish_code, c.code) << c.scenario << t.host.dump();
        EXPECT_TRUE(t.host.has('F', c.message)) << c.scenario << t.host.dump();
        EXPECT_FALSE(t.host.has('S', "Acquisition complete")) << c.scenario;
        EXPECT_EQ(recorded.completions, 0) << c.scenario;
        EXPECT_EQ(recorded.steps_after_error, 0) << c.scenario;
    }
}

TEST(NordaneThread, ALateFirstTransferRecoversOnce)
{
    THREAD_RUN t("60101.000620", "fault late_first\n", done_after(40));
    t.go();
    EXPECT_EQ(t.r.finish_code, 5) << t.host.dump();
    EXPECT_TRUE(t.host.has('S', "Resetting FPGA . . . "));
}

TEST(NordaneThread, StopRequests)
{
    {
        THREAD_RUN t("60101.000621", "", stop_after(0));
        t.go();
        EXPECT_EQ(t.r.finish_code, 8);
        EXPECT_TRUE(t.host.has('F', "Aborted"));
        EXPECT_FALSE(recorded.made);
    }
    {
        // The echo comes once the ring's first 32 blocks are through (after the six questions of
        // the set-up).
        THREAD_RUN t("60101.000622", "", stop_after(46));
        t.go();
        EXPECT_EQ(t.r.finish_code, 5);
        EXPECT_TRUE(t.host.has('S', "Acquisition complete"));
        EXPECT_GT(recorded.packets, 0);
        // Stopped, the engine drops what it still holds.
        EXPECT_EQ(recorded.completions, 0);
    }
    {
        THREAD_RUN t("60101.000623", "", done_after(0));
        t.go();
        EXPECT_EQ(t.r.finish_code, 5);
        ASSERT_TRUE(recorded.made);
        EXPECT_EQ(recorded.blocks, 0);
        EXPECT_EQ(recorded.completions, 1);
    }
}

// The thread asks for the stop between its set-up steps (before the segment table, the
// connection, the engine, the instrument's preparation, the transfer ring and the stream): a
// stop at any of them ends the run failed before the unit streams, and nothing after it is done.
TEST(NordaneThread, AStopAtEachSetUpStepAbortsTheRunBeforeTheUnitStreams)
{
    const int setup_questions = 6;
    for (int step = 0; step < setup_questions; ++step) {
        THREAD_RUN t("60101.00066" + std::to_string(step), "", stop_after(step));
        EXPECT_EQ(t.go(), 1);
        EXPECT_EQ(t.r.finish_code, 8) << step << t.host.dump();
        EXPECT_TRUE(t.host.has('F', "Aborted")) << step << t.host.dump();
        EXPECT_FALSE(t.host.has('S', "Acquisition complete")) << step;
        EXPECT_EQ(t.r.commands, step + 1) << step;
        EXPECT_FALSE(t.unit_heard("OUT 01 01")) << step;
        EXPECT_EQ(recorded.blocks, 0) << step;
    }
}

// A clock of the plug-in's waits that runs 100 ms a reading, so a bound of seconds passes in a
// few dozen blocks.
int64_t fast_clock_ms = 0;
int64_t fast_clock() { return fast_clock_ms += 100; }

TEST(NordaneThread, AUnitThatNeverEchoesTheTokenFailsTheRunWithinTheBound)
{
    // The thread commands count the blocks; the stop comes well after the bound, so a run that
    // kept waiting for the echo ends in it and not in a hang.
    THREAD_RUN t("60101.000640", "fault no_echo\n", stop_after(200));
    nordane_host.now_ms = fast_clock;
    t.go();
    EXPECT_EQ(t.r.finish_code, 8) << t.host.dump();
    EXPECT_TRUE(t.host.has('F', "Error: The instrument did not echo session token 0x42 within 7 seconds"))
        << t.host.dump();
    EXPECT_FALSE(t.host.has('S', "Acquisition complete"));
    ASSERT_TRUE(recorded.made);
    EXPECT_EQ(recorded.blocks, 0);
    // One clock reading a block after the token went out: 7 s at 100 ms a block, after the six
    // questions of the set-up.
    EXPECT_GE(t.r.commands, 75);
    EXPECT_LE(t.r.commands, 78);
}

TEST(NordaneThread, AStopBeforeTheTokenCameBackFailsTheRun)
{
    THREAD_RUN t("60101.000641", "fault no_echo\n", stop_after(10));
    t.go();
    EXPECT_EQ(t.r.finish_code, 8) << t.host.dump();
    EXPECT_TRUE(t.host.has('F', "Aborted"));
    EXPECT_FALSE(t.host.has('S', "Acquisition complete"));
}

// A unit that sends nothing: each wait asks for the thread command every 250 ms, so a stop during
// the first wait (the stop at the second question of the stream, after the six of the set-up) or
// during the data path's reset that follows it (at the tenth) ends the run within a second of bus
// time and of the plug-in's sleeps.
TEST(NordaneThread, AStopDuringAWaitIsHonouredWithinASecond)
{
    for (const int stop_at : {7, 15}) {
        THREAD_RUN t("60101.00065" + std::to_string(stop_at % 10), "fault stall 0\n", stop_after(stop_at));
        const int64_t bus_before = nordane_sim().now_us();
        const int64_t clock_before = nordane_host.now_ms();
        t.go();
        const int64_t bus_ms = (nordane_sim().now_us() - bus_before) / 1000;
        const int64_t slept_ms = nordane_host.now_ms() - clock_before;
        EXPECT_EQ(t.r.finish_code, 8) << stop_at << t.host.dump();
        EXPECT_TRUE(t.host.has('F', "Aborted")) << stop_at;
        EXPECT_FALSE(t.host.has('F', "Timed out")) << stop_at;
        if (stop_at == 7) {
            EXPECT_LT(bus_ms, 1000);
        } else {
            EXPECT_TRUE(t.host.has('S', "Resetting FPGA . . . ")) << t.host.dump();
            EXPECT_LT(bus_ms, 2000 + 1000);
            EXPECT_LT(slept_ms, 1000);
        }
    }
}

TEST(NordaneThread, TheEfcOptionLoadsTheTuningDac)
{
    for (const auto& [unit, efc, latch] : {std::tuple{"60101.000630", "300", "LATCH EFC 44"},
                                           std::tuple{"60101.000631+W76", "300", "LATCH EFC 211"},
                                           std::tuple{"60101.000632+W76", "", "LATCH EFC 127"}}) {
        THREAD_RUN t(unit, "", done_after(0));
        t.context.option_store.put("EFC", efc);
        t.go();
        const std::vector<std::string> l = t.latches();
        EXPECT_NE(std::find(l.begin(), l.end(), latch), l.end()) << unit;
    }
}

// A segment table that cannot work refuses a noise run before the unit hears of it.
TEST(NordaneThread, ASegmentTableThatCannotWorkRefusesTheRunBeforeTheUnitHearsOfIt)
{
    THREAD_RUN t("60101.000640", "", done_after(40));
    const std::filesystem::path folder = std::filesystem::path(write_temp_file("thread-tables", {})).parent_path() / "data";
    std::filesystem::create_directories(folder / "Segment tables");
    std::ofstream(folder / "Segment tables" / "CURRENT_NORDANE_PN.TXT") << "seg 7800 90000 1024 1\nseg 1 9 1 10\n";
    std::snprintf(nordane_binding.common_data, sizeof nordane_binding.common_data, "%s/", folder.c_str());
    t.go();
    EXPECT_EQ(t.r.finish_code, 8);
    EXPECT_TRUE(t.host.has('F', "Couldn't load segment table (line 2: FFT length 1 is outside 2 to 65536"))
        << t.host.dump();
    EXPECT_FALSE(recorded.made);
    std::ifstream transcript(t.transcript);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(transcript), {}), "");
}

// A start that named no unit claimed the unit it chose in its set-up: the run connects to that
// unit under the same claim, which lasts as long as the run.
TEST(NordaneThread, TheRunOfAStartThatNamedNoUnitConnectsUnderItsSetUpsClaim)
{
    THREAD_RUN t("60101.000602", "", done_after(20));
    t.context.option_store.put("Device ID", "");
    ASSERT_TRUE(t.context.validate_setup()) << t.host.dump();
    EXPECT_STREQ(t.context.settings->device_id.value, "60101.000602");
    EXPECT_TRUE(device_claimed("60101.000602"));
    t.go();
    EXPECT_EQ(t.r.finish_code, 5) << t.host.dump();
    EXPECT_TRUE(t.host.has('D', "   Connected to Nordane, serial #60101.000602\n")) << t.host.dump();
    EXPECT_FALSE(device_claimed("60101.000602"));
}

TEST(NordaneThread, AnAbsentUnitFailsTheRun)
{
    HOST_RECORDER host;
    ACQ_CONTEXT context(0x1);
    context.option_store.put("Device ID", "60101.999998");
    RUN r;
    run = &r;
    const NORDANE_RUN_HOST saved = nordane_run_host;
    nordane_run_host = {set_state, command, done, finish};
    acquisition_thread_proc(&context);
    nordane_run_host = saved;
    run = nullptr;
    EXPECT_EQ(r.finish_code, 8);
    EXPECT_TRUE(host.has('F', "Couldn't connect to Nordane 60101.999998"));
}

TEST(NordaneThread, StatisticsDoNotOverflowInAWeek)
{
    struct ENGINE : NORDANE_PROCESS {
        bool ready() const override { return true; }
        bool start() override { return true; }
        bool begin_transfer() override { return true; }
        bool process_packet(const uint8_t*, const uint8_t*) override { return true; }
        bool run_state_machine() override { return true; }
    } e;
    e.elapsed_us = 7LL * 86400 * 1000000;
    e.packet_count = static_cast<int64_t>(236515.15 * 7 * 86400);
    RUN r;
    run = &r;
    HOST_RECORDER host;
    const NORDANE_RUN_HOST saved = nordane_run_host;
    nordane_run_host = {set_state, command, done, finish};
    EXPECT_TRUE(finish_run(e, nullptr));
    nordane_run_host = saved;
    run = nullptr;
    const long long bytes = e.packet_count * 64;
    char expected[200];
    std::snprintf(expected, sizeof expected, "%lld bytes, %lld usec = %lld bytes/sec, %lld samples/sec", bytes,
                  static_cast<long long>(e.elapsed_us), 15136969LL, 236515LL);
    EXPECT_TRUE(host.has('S', expected)) << host.dump();
}

}  // namespace
