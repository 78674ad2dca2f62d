// The engine's set-up on the simulated unit: each refusal of a channel set-up with its text and
// without a word to the instrument, the refusals that need the inputs found and measured, and
// the options a run is measured with.
#include "calvaro/host/acq_settings.h"
#include "calvaro/front/acq_thread.h"
#include "calvaro/device/io_context.h"
#include "calvaro/engine/rf_process.h"
#include "instrument_sim.h"
#include "run_host.h"
#include "tree_paths.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// An engine host that records reports and options only.
class REPORT_HOST : public ENGINE_HOST {
public:
    void lock() override {}
    void unlock() override {}
    bool alloc_stage_records(int, int, int, int, const double*) override { return true; }
    STAGE_RECORD stage_records(int) override { return {}; }
    double* raw_channel_records(int, bool, int) override { return nullptr; }
    int thread_command() override { return VXL_CMD_RUN; }
    bool alloc_fpn_records(int, int, int) override { return true; }
    bool alloc_timing_records() override { return true; }
    void failure(const std::string& text) override { failures += text + "\n"; }
    void debug(const std::string&) override {}
    std::string failures;
};

struct CHANNEL_CASE {
    std::map<std::string, std::string> options;   // written after the set-up check
    const char* failure;
};

TEST(EngineSetup, ChannelSetUpsAreRefusedWithTheirTextsAndNoInstrumentAccess)
{
    const char* nothing =
        "Stability measurement is not enabled, and no noise reference channel pair is specified.  Nothing to do";
    const CHANNEL_CASE cases[] = {
        {{{"$PM_OK", "False"}, {"$AM_OK", "False"}, {"Measure Stability", "False"}}, nothing},
        {{{"$PM_OK", "True"}, {"Measure AM Noise", "False"}, {"FFT 1", ""}},
         "When AM or phase noise measurements are enabled, two noise reference input channels must be specified"},
        {{{"Stability Ch", "3-3"}}, "Stability measurement requires two different inputs"},
        {{{"Stability Ch", "3"}}, "Stability measurement requires at least two input jacks in each channel pair"},
        {{{"Stability Ch", "3-1,4-2,3-2,4-1,1-2,2-1,3-4"}}, "More than 6 stability channel pairs were specified"},
        {{{"Stability Ch", ""}},
         "Stability measurement requires at least one channel with a valid stability reference assignment"},
        {{{"Ch 1 Enabled", "False"}},
         "Input channel 1 is used as a noise or stability reference, but was not enabled in the acquisition dialog"},
        {{{"Ref Ch", "x"}}, "Syntax error in reference channel list"},
    };
    UNIT unit("58970.000501");
    RUN_HOST run;
    for (const CHANNEL_CASE& c : cases) {
        auto context = run.context("58970.000501", split_dut_options(10));
        ASSERT_TRUE(context);
        for (const auto& [name, value] : c.options)
            context->option_store.put(name.c_str(), value.c_str());
        CV_IO_CONTEXT io("58970.000501", 4, 65536);
        ASSERT_TRUE(io.connect());
        journal(io);
        REPORT_HOST host;
        RF_PROCESS engine(host, *context->settings, context->flags, io, calvaro_engine_clocks, {VARNEX_SOURCE_DIR "/data/"});
        EXPECT_FALSE(engine.is_ready());
        EXPECT_EQ(host.failures, std::string(c.failure) + "\n");
        EXPECT_EQ(journal(io), "") << c.failure;
        io.disconnect();
    }
}

TEST(EngineSetup, RefusalsAfterTheInputsAreFoundAndMeasured)
{
    struct CASE {
        const char* unit;
        std::map<std::string, std::string> options;
        const char* failure;
    };
    const CASE cases[] = {
        {"in0=900000:-6", {{"Ch 3 Specified Frequency", "0.9"}},
         "Channel 3 input at 900.0 kHz is below minimum frequency (950.0 kHz)"},
        {"in0=10000000:-50", {}, "Channel 3 input (10.0 MHz, -23 dBm) is below minimum power (-20.0 dBm)"},
        {"", {{"Rate Index", "11"}}, "Unsupported rate/BW selection (11)"},
        {"", {{"Decimation", "0"}}, "Invalid decimation (0)"},
    };
    int serial = 510;
    for (const CASE& c : cases) {
        const std::string name = "58970.000" + std::to_string(serial++);
        UNIT unit(name + "|" + c.unit);
        RUN_HOST run;
        auto options = split_dut_options(10);
        options["Measure PM Noise"] = "False";
        options["Measure AM Noise"] = "False";
        for (const auto& [key, value] : c.options)
            options[key] = value;
        auto context = run.context(name, options);
        ASSERT_TRUE(context);
        host_output();
        run.record.stop_when = [](const RUN_RECORD& r) { return r.phases[0].size() >= 10; };
        run.run(*context);
        EXPECT_EQ(run.record.finish_codes, std::vector<int>{8}) << c.failure;
        EXPECT_NE(host_output().find(c.failure), std::string::npos) << c.failure;
    }
}

// An engine host that answers the question for the stop with the stop from question stop_at on.
class STOPPING_HOST : public REPORT_HOST {
public:
    int thread_command() override { return questions++ >= stop_at ? VXL_CMD_STOP : VXL_CMD_RUN; }
    int stop_at = INT_MAX;
    int questions = 0;
};

TEST(EngineSetup, AStopAtEachStepEndsTheSetUpAtTheNextQuestion)
{
    UNIT unit("58970.000530");
    RUN_HOST run;
    auto context = run.context("58970.000530", split_dut_options(10));
    ASSERT_TRUE(context);
    ACQ_SETTINGS& s = *context->settings;
    const auto set_up = [&](STOPPING_HOST& host) {
        CV_IO_CONTEXT io("58970.000530", 4, 65536);
        if (!io.connect() || !io.initialize_channels(false, s.dcs.value, true, true, s.reset_adcs.value))
            return false;
        const bool ready =
            RF_PROCESS(host, s, context->flags, io, calvaro_engine_clocks, {VARNEX_SOURCE_DIR "/data/"}).is_ready();
        io.disconnect();
        return ready;
    };
    STOPPING_HOST whole;
    ASSERT_TRUE(set_up(whole)) << whole.failures;
    // The channels, the input search and clock plan, the segment table, the segments and the
    // stability chain each end with a question.
    ASSERT_GE(whole.questions, 5);
    for (int stop_at = 0; stop_at < whole.questions; ++stop_at) {
        STOPPING_HOST host;
        host.stop_at = stop_at;
        EXPECT_FALSE(set_up(host)) << stop_at;
        EXPECT_EQ(host.questions, stop_at + 1) << stop_at;
        EXPECT_EQ(host.failures, "") << stop_at;
    }
}

// A 12.8 MHz DUT against 10 MHz references: the searched clock's spur margin is 0.07, the first
// candidate's 0.33, so the plan moves once. A unit that never answers the session token gives its
// measurements no sample: each round then judges, and the run keeps, the clock it programmed, and
// the plan ends on the same candidate as with measured clocks.
TEST(EngineSetup, TheClockPlanJudgesEachCandidateWithTheClockItProgrammed)
{
    class LOG_HOST : public REPORT_HOST {
    public:
        void debug(const std::string& text) override { log += text + "\n"; }
        std::string log;
    };
    constexpr double PLANNED_HZ = 123.1915e6;
    int serial = 540;
    for (const bool echoes : {true, false}) {
        const std::string name = "58970.000" + std::to_string(serial++);
        SCOPED_TRACE(echoes ? "measured" : "no samples");
        UNIT unit(name + "|in0=12800000:-3,src2=0,in1=10e6:-3,in3=10e6:-3" + (echoes ? "" : ",no_echo=1"));
        RUN_HOST run;
        auto options = split_dut_options(10);
        options["Ch 3 Specified Frequency"] = options["Ch 4 Specified Frequency"] = "12.8";
        options["Measure PM Noise"] = "False";
        options["Measure AM Noise"] = "False";
        auto context = run.context(name, options);
        ASSERT_TRUE(context);
        CV_IO_CONTEXT io(name.c_str(), 4, 65536);
        ASSERT_TRUE(io.connect());
        const BUS_CLOCK bus_clock;
        host_output();
        LOG_HOST host;
        const RF_PROCESS engine(host, *context->settings, context->flags, io, calvaro_engine_clocks,
                                {VARNEX_SOURCE_DIR "/data/"});
        const std::string output = host_output() + host.log;
        EXPECT_NE(output.find("Spur margin = 0.07"), std::string::npos) << output;
        EXPECT_NE(output.find("Spur margin = 0.33"), std::string::npos) << output;
        EXPECT_EQ(lines_with(output, "   Adjusting clock to "), "   Adjusting clock to 123.191500 MHz nominal\n");
        EXPECT_EQ(output.find("too few samples") == std::string::npos, echoes) << output;
        if (echoes)
            EXPECT_NEAR(engine.adc_clock_hz(), PLANNED_HZ, PLANNED_HZ * 1e-6);
        else
            EXPECT_EQ(engine.adc_clock_hz(), PLANNED_HZ);
        io.disconnect();
    }
}

TEST(EngineSetup, ARunWritesTheOptionsItIsMeasuredWith)
{
    UNIT unit("58970.000520");
    RUN_HOST run;
    auto context = run.context("58970.000520", split_dut_options(10));
    ASSERT_TRUE(context);
    run.record.stop_when = [](const RUN_RECORD& r) { return !r.phases[0].empty(); };
    run.run(*context);
    ASSERT_EQ(run.record.finish_codes, std::vector<int>{5}) << host_output();
    std::map<std::string, std::string>& o = run.record.options;
    // The clock as the reference input measures it: the preferred one, planned on a synthesiser
    // reference 10 kHz high that the trim code pulls the oscillator to, within a step of the code.
    EXPECT_NEAR(std::stod(o["ADC Clock"]), 114.489725e6, 114.489725e6 * 1e-6);
    EXPECT_NEAR(std::stod(o["Sample Rate"]), std::stod(o["ADC Clock"]) / 460, 1e-6);
    EXPECT_EQ(o["ENBW"], "50");
    EXPECT_EQ(o["Sample Interval"], "0.01");
    EXPECT_EQ(o["Segment Table"], "Default 77300A table");
    EXPECT_EQ(o["Input Freq"], "10000000");
    EXPECT_EQ(o["Ref Freq"], "10000000");
    EXPECT_EQ(o["Input Estimated"], "False");
    EXPECT_EQ(o["Input Precision"], "0");
    EXPECT_EQ(o["Multichannel Input Hz"], "10000000");
    EXPECT_EQ(o["Multichannel Ref Hz"], "10000000");
    EXPECT_EQ(o["Multichannel Input Precision"], "0");
    EXPECT_EQ(o["Multichannel Ref Estimation"], "0");
    EXPECT_FALSE(o["Input Amplitude"].empty());
    EXPECT_EQ(o["Input Amplitude"], o["Multichannel Input dBm"].substr(0, o["Input Amplitude"].size()));
}

}  // namespace
