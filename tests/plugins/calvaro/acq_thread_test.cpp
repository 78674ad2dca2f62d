// Whole runs of the acquisition thread and the measurement engine on the simulated instrument,
// on the simulator's virtual clock: finish codes and the ways out, the packet checks, the setup
// answers, and the stability record against closed forms.
#include "calvaro/acq_thread.h"
#include "calvaro/intref_link.h"
#include "calvaro/intref_module.h"
#include "instrument_sim.h"
#include "run_host.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr int STOP_AFTER_SAMPLES = 200;

bool enough_samples(const RUN_RECORD& r)
{
    return r.phases[0].size() >= STOP_AFTER_SAMPLES;
}

TEST(AcqThread, AStabilityRunStreamsUntilStoppedAndFinishesComplete)
{
    UNIT unit("58970.000101");
    RUN_HOST host;
    auto options = split_dut_options(10);
    options["Measure PM Noise"] = "False";
    options["Measure AM Noise"] = "False";
    options["Measure Stability"] = "True";
    auto context = host.context("58970.000101", options);
    ASSERT_TRUE(context);
    host.record.stop_when = enough_samples;
    EXPECT_EQ(host.run(*context), 1u);
    EXPECT_EQ(host.record.finish_codes, std::vector<int>{5}) << host_output();
    EXPECT_EQ(host.record.states, (std::vector<int>{1, 2}));
    EXPECT_GE(host.record.phases[0].size(), static_cast<size_t>(STOP_AFTER_SAMPLES));
    EXPECT_EQ(host.record.options["Sample Interval"], "0.01");
    EXPECT_EQ(host.record.options["ENBW"], "50");
    EXPECT_EQ(host.record.options["Segment Table"], "Default 77300A table");
}

}  // namespace

namespace {

std::map<std::string, std::string> stability_only(double mhz)
{
    auto options = split_dut_options(mhz);
    options["Measure PM Noise"] = "False";
    options["Measure AM Noise"] = "False";
    options["Measure Stability"] = "True";
    return options;
}

// Packet faults the unit puts in its stream after the input measurement, and how the run ends.
struct STREAM_CASE {
    const char* settings;
    std::vector<int> finish;
    const char* failure;
};

TEST(AcqThread, StreamFaultsEndTheRunWithErrors)
{
    const STREAM_CASE cases[] = {
        {"overrun=20000", {6}, "Acquisition error: status 0x01 in packet"},
        {"gap=20000", {6}, "Expected sync word 0x"},
        {"badtype=20000", {6}, "Unrecognized packet type 0x05"},
    };
    int serial = 200;
    for (const STREAM_CASE& c : cases) {
        const std::string name = "58970.000" + std::to_string(serial++);
        UNIT unit(name + "|" + c.settings);
        RUN_HOST host;
        auto context = host.context(name, stability_only(10));
        ASSERT_TRUE(context);
        host.record.stop_when = [](const RUN_RECORD& r) { return r.phases[0].size() >= 300; };
        host_output();
        EXPECT_EQ(host.run(*context), 1u);
        EXPECT_EQ(host.record.finish_codes, c.finish) << c.settings;
        EXPECT_NE(host_output().find(c.failure), std::string::npos) << c.settings;
    }
}

TEST(AcqThread, StatusPacketsInTheStreamRestartTheSyncWord)
{
    UNIT unit("58970.000301");
    RUN_HOST host;
    auto options = stability_only(10);
    options["$status diags"] = "True";
    auto context = host.context("58970.000301", options);
    ASSERT_TRUE(context);
    host.record.stop_when = enough_samples;
    host.run(*context);
    EXPECT_EQ(host.record.finish_codes, std::vector<int>{5}) << host_output();
}

TEST(AcqThread, AStopBeforeTheSetUpAbortsTheRun)
{
    UNIT unit("58970.000302");
    RUN_HOST host;
    auto context = host.context("58970.000302", stability_only(10));
    ASSERT_TRUE(context);
    host.record.stop_when = [](const RUN_RECORD&) { return true; };
    host_output();
    host.run(*context);
    EXPECT_EQ(host.record.finish_codes, std::vector<int>{8});
    EXPECT_EQ(host.record.states, std::vector<int>{1});
    EXPECT_NE(host_output().find("Aborted"), std::string::npos);
}

TEST(AcqThread, ATransferTimeOutEndsTheRunWithCode7)
{
    UNIT unit("58970.000303");
    RUN_HOST host;
    auto context = host.context("58970.000303", stability_only(10));
    ASSERT_TRUE(context);
    host.record.stop_when = [](const RUN_RECORD& r) {
        if (r.phases[0].size() == 10)
            sim().arm_fault("58970.000303", 0x86, USB_SIM_NEVER_COMPLETES, 1000);
        return false;
    };
    const int64_t before = sim().now_us();
    host.run(*context);
    EXPECT_EQ(host.record.finish_codes, std::vector<int>{7}) << host_output();
    EXPECT_LT(sim().now_us() - before, 60000000);
}

}  // namespace

namespace {

// The least-squares slope of a phase record (s per sample interval) from sample `skip` on,
// past the chain's start-up.
double record_slope(const std::vector<double>& x, double interval_s, size_t skip)
{
    double st = 0, sx = 0, stt = 0, stx = 0;
    const double n = static_cast<double>(x.size() - skip);
    for (size_t k = skip; k < x.size(); ++k) {
        const double t = static_cast<double>(k) * interval_s;
        st += t;
        sx += x[k];
        stt += t * t;
        stx += t * x[k];
    }
    return (n * stx - st * sx) / (n * stt - st * st);
}

// A DUT offset by y, split to jacks 3 and 4 (ADCs 0 and 2), against clean 10 MHz references on
// jacks 1 and 2, through an external converter in front of the DUT's jacks.
struct SLOPE_CASE {
    double dut_mhz;          // at the instrument's jacks
    double specified_mhz;    // the DUT's nominal frequency in front of the converter
    int converter;
    double lo_mhz, n;
    double expected_y;       // the DUT's own fractional frequency
};

TEST(AcqThread, ThePhaseRecordRisesByTheDutsFractionalFrequency)
{
    constexpr double Y = 1e-9;
    const SLOPE_CASE cases[] = {
        {10, 10, 0, 0, 1, Y},
        {5, 5, 0, 0, 1, Y},
        {10, 110, 1, 100, 1, Y * 10 / 110},
        {10, 100, 2, 110, 1, -Y * 10 / 100},
        {10, 40, 3, 0, 4, Y},
    };
    int serial = 400;
    for (const SLOPE_CASE& c : cases) {
        const std::string name = "58970.000" + std::to_string(serial++);
        const double dut_hz = c.dut_mhz * 1e6 * (1 + Y);
        char settings[256];
        std::snprintf(settings, sizeof settings, "|in0=%.6f:-6,in2=%.6f:-6,in1=10000000:-6,in3=10000000:-6", dut_hz,
                      dut_hz);
        UNIT unit(name + settings);
        RUN_HOST host;
        auto options = stability_only(10);
        for (const char* jack : {"Ch 3 ", "Ch 4 "})
            options[std::string(jack) + "Specified Frequency"] = std::to_string(c.specified_mhz);
        options["Ext Converter"] = std::to_string(c.converter);
        options["Ext LO"] = std::to_string(c.lo_mhz);
        options["Ext N"] = std::to_string(c.n);
        auto context = host.context(name, options);
        ASSERT_TRUE(context);
        host.record.stop_when = [](const RUN_RECORD& r) { return r.phases[0].size() >= 400; };
        host.run(*context);
        ASSERT_EQ(host.record.finish_codes, std::vector<int>{5}) << host_output();
        EXPECT_NEAR(record_slope(host.record.phases[0], 0.01, 100), c.expected_y, 1e-13)
            << c.dut_mhz << " MHz, converter " << c.converter;
    }
}

}  // namespace

namespace {

// Ways out of a run, each with "Power plan" 1: the hold taken is released on every one.
TEST(AcqThread, ThePowerHoldIsReleasedOnEveryWayOut)
{
    struct CASE {
        const char* unit_settings;
        std::map<std::string, std::string> options;
        bool stop_at_once;
        int finish;
    };
    const CASE cases[] = {
        {"", {}, false, 5},
        {"", {}, true, 8},
        {"", {{"Rate Index", "11"}}, false, 8},
        {"gap=20000", {}, false, 6},
    };
    int serial = 700;
    for (const CASE& c : cases) {
        const std::string name = "58970.000" + std::to_string(serial++);
        UNIT unit(name + "|" + c.unit_settings);
        RUN_HOST host;
        host.power_bus.daemon = true;
        host.power_bus.active_profile = "power-saver";
        auto options = stability_only(10);
        options["Power plan"] = "1";
        for (const auto& [key, value] : c.options)
            options[key] = value;
        auto context = host.context(name, options);
        ASSERT_TRUE(context);
        const bool at_once = c.stop_at_once;
        host.record.stop_when = [at_once](const RUN_RECORD& r) { return at_once || r.phases[0].size() >= 300; };
        host.run(*context);
        EXPECT_EQ(host.record.finish_codes, std::vector<int>{c.finish}) << c.unit_settings;
        EXPECT_EQ(host.power_bus.held, std::vector<std::string>{"performance"});
        EXPECT_EQ(host.power_bus.released, 1) << "finish " << c.finish;
        EXPECT_STREQ(context->option_store.find("$OS_power_scheme")->str(), "3");
    }
}

TEST(AcqThread, WithoutTheDaemonAndWithPlan2NothingIsHeld)
{
    for (const bool daemon : {false, true}) {
        UNIT unit("58970.000710");
        RUN_HOST host;
        host.power_bus.daemon = daemon;
        auto options = stability_only(10);
        options["Power plan"] = daemon ? "2" : "1";
        auto context = host.context("58970.000710", options);
        ASSERT_TRUE(context);
        host.record.stop_when = [](const RUN_RECORD&) { return true; };
        host.run(*context);
        EXPECT_TRUE(host.power_bus.held.empty());
    }
}

}  // namespace

namespace {

// A unit with the internal reference module: the run identifies it before the setup phase, polls
// its INFO lines while streaming, lends its link through the table and takes it back at the end.
TEST(AcqThread, ARunIdentifiesAndPollsTheInternalReferenceModule)
{
    UNIT unit("58970.000109 intref");
    RUN_HOST host;
    auto context = host.context("58970.000109", stability_only(10));
    ASSERT_TRUE(context);
    bool lent_while_running = false;
    host.record.stop_when = [&](const RUN_RECORD& r) {
        if (ACQ_CONTEXT* owner = intref_link_join("58970.000109")) {
            lent_while_running = owner == context.get();
            intref_link_leave(owner);
        }
        return r.phases[0].size() >= 400;   // 4 s of the run: INFO polls every 250 ms
    };
    EXPECT_EQ(host.run(*context), 1u);
    EXPECT_EQ(host.record.finish_codes, std::vector<int>{5}) << host_output();
    EXPECT_STREQ(context->settings->reference_id.value, "2X10 100042");
    EXPECT_EQ(std::string(context->settings->ir_ch1.value).rfind("CH1:INFO ", 0), 0u);
    const INTREF_STATUS status = context->intref->status();
    EXPECT_FALSE(status.ch1.empty());
    EXPECT_FALSE(status.ch2.empty());
    EXPECT_TRUE(lent_while_running);
    EXPECT_EQ(intref_link_join("58970.000109"), nullptr);
    EXPECT_FALSE(context->intref->has_link());
}

}  // namespace
