// The measurement state machine on a small instrument model: tones of given frequency and level
// on the four ADCs, attenuators, local oscillators clocked by an ADC clock that may be off.
#include <gtest/gtest.h>

#include "nordane/engine/engine.h"
#include "recording_host.h"

#include <algorithm>
#include <cmath>

namespace {

class MODEL : public INSTRUMENT_CONTROL {
public:
    double nominal_clock = 24000.0 * 330;
    double clock_error = 0;           // Hz of the real ADC clock over the nominal one
    double f[4] = {10e6, 10e6, 10e6, 10e6};
    double level_dbm[4] = {-5, -5, -5, -5};
    double gain[4] = {-7, -7, -7, -7};
    double lo[4] = {};                // the local oscillators' real frequencies
    int dds_calls = 0;

    double input_level_correction(int, double) override { return 0.0; }
    bool stream_ended() override { return false; }
    bool set_channel_gain(int k, double& gain_db) override
    {
        gain_db = std::clamp(std::round(gain_db * 2) / 2, -31.5, 31.5);
        gain[k] = gain_db;
        return true;
    }
    void set_dds(double clock, double input_hz, double reference_hz, uint32_t mask, double& achieved_input,
                 double& achieved_reference) override
    {
        ++dds_calls;
        achieved_input = input_hz;
        achieved_reference = reference_hz;
        // Tuning words computed for the given clock run from the real one.
        double real = (nominal_clock + clock_error) / clock;
        for (int k = 0; k < 4; ++k)
            lo[k] = ((mask >> k) & 1 ? reference_hz : input_hz) * real;
    }
    // Packet n: counters of whole cycles and the baseband samples after the local oscillators.
    void packet(long n, uint32_t counters[4], int32_t iq[8]) const
    {
        double t = n / ((nominal_clock + clock_error) / 330);
        for (int k = 0; k < 4; ++k) {
            counters[k] = static_cast<uint32_t>(static_cast<uint64_t>(std::floor(f[k] * t)));
            double amplitude = f[k] > 0 ? std::sqrt(std::pow(10.0, (level_dbm[k] - 7.1 + gain[k]) / 10)) : 0.0;
            amplitude = std::min(amplitude, 0.999);
            double phase = 2 * M_PI * std::fmod((f[k] - lo[k]) * t, 1.0);
            iq[2 * k] = static_cast<int32_t>(std::lround(amplitude * 2147483647.0 * std::cos(phase)));
            iq[2 * k + 1] = static_cast<int32_t>(std::lround(amplitude * 2147483647.0 * std::sin(phase)));
        }
    }
};

struct RUN {
    RECORDING_HOST host;
    MODEL model;
    ENGINE_SETTINGS settings;
    std::unique_ptr<NORDANE_ENGINE> engine;
    long n = 0;

    RUN()
    {
        settings.chain.flags = MEASURE_STABILITY;
        settings.chain.sample_rate = 24000.0;
        settings.adc_clock = model.nominal_clock;
        settings.bw_index = 3;
        settings.stability_ch = "0-1";
        settings.ref_ch = "1";
    }
    void open() { engine = std::make_unique<NORDANE_ENGINE>(host, settings, &model); }
    // Runs transfers until the state is reached, an error ends the run or the time is out.
    bool run_until(int state, double seconds)
    {
        uint32_t counters[4];
        int32_t iq[8];
        const double transfer_us = PACKETS_PER_TRANSFER / settings.chain.sample_rate * 1e6;
        for (double t = 0; t < seconds; t += transfer_us / 1e6) {
            host.now_us += static_cast<int64_t>(transfer_us);
            if (!engine->begin_transfer())
                return false;
            for (int p = 0; p < PACKETS_PER_TRANSFER; ++p, ++n) {
                model.packet(n, counters, iq);
                engine->process_packet(counters, iq);
            }
            if (!engine->end_transfer())
                return false;
            if (engine->path().state == state)
                return true;
        }
        return false;
    }
    std::vector<std::string> statuses() const
    {
        std::vector<std::string> texts;
        for (const auto& [level, text] : host.reports)
            if (level == REPORT::STATUS)
                texts.push_back(text);
        return texts;
    }
};

} // namespace

TEST(StateMachine, WalksFromLookingForSignalToAcquiring)
{
    RUN run;
    run.model.f[0] = 10e6 + 0.37;
    run.model.f[1] = 10e6;
    run.open();
    ASSERT_TRUE(run.engine->is_ready());
    ASSERT_TRUE(run.run_until(STATE_ACQUIRING, 10.0));
    std::vector<std::string> expected = {"Looking for input signal . . .", "Pretuning . . .",
                                         "Setting attenuators . . .",      "Measuring amplitude . . .",
                                         "Measuring frequency . . .",      "Calibrating measurement . . ."};
    EXPECT_EQ(run.statuses(), expected);
    EXPECT_NEAR(std::stod(run.host.options["Input Amplitude"]), -5.0, 0.2);
    EXPECT_NEAR(std::stod(run.host.options["Ref Amplitude"]), -5.0, 0.2);
    EXPECT_NEAR(std::stod(run.host.options["Input Freq"]), 10e6 + 0.37, 0.01);
    EXPECT_NEAR(std::stod(run.host.options["Ref Freq"]), 10e6, 0.01);
    EXPECT_EQ(run.engine->error_count(), 0);
}

TEST(StateMachine, NoSignalWaitsAndGoesOnWhenItAppears)
{
    RUN run;
    run.model.f[0] = 0;
    run.open();
    EXPECT_FALSE(run.run_until(STATE_ACQUIRING, 3.0));
    EXPECT_EQ(run.engine->path().state, 2);
    std::vector<std::string> statuses = run.statuses();
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), "Waiting for valid input signal . . ."), 1);
    run.model.f[0] = 10e6;
    EXPECT_TRUE(run.run_until(STATE_ACQUIRING, 10.0));
}

TEST(StateMachine, FrequencyLimits)
{
    RUN fast;
    fast.model.f[0] = 35e6;
    fast.open();
    EXPECT_FALSE(fast.run_until(STATE_ACQUIRING, 3.0));
    EXPECT_TRUE(fast.host.has_report(REPORT::FAILURE, "Error: ADC channel 0 frequency = 3500000"));
    EXPECT_EQ(fast.engine->failure_count(), 1);

    RUN slow;
    slow.model.f[0] = 300e3;
    slow.open();
    EXPECT_FALSE(slow.run_until(STATE_ACQUIRING, 3.0));
    EXPECT_EQ(slow.engine->error_count(), 0);
    EXPECT_LE(slow.engine->path().state, 3);   // counting again and again
    EXPECT_TRUE(slow.host.has_report(REPORT::STATUS, "Waiting for valid input signal . . ."));
}

TEST(StateMachine, SpecifiedReferenceFindsTheClockError)
{
    RUN run;
    run.model.clock_error = 40.0 * 24000.0 * 330 / 78.05e6;   // 40 Hz at the default clock, scaled
    run.settings.auto_ref = false;
    run.settings.specified_reference = 10e6;
    run.open();
    ASSERT_TRUE(run.run_until(STATE_ACQUIRING, 20.0));
    EXPECT_NEAR(std::stod(run.host.options["ADC Clock"]), run.model.nominal_clock + run.model.clock_error, 0.1);

    RUN far;
    far.settings.auto_ref = false;
    far.settings.specified_reference = 10e6 + 1500.0;
    far.open();
    EXPECT_FALSE(far.run_until(STATE_ACQUIRING, 3.0));
    EXPECT_TRUE(far.host.has_report(REPORT::FAILURE, "Reference frequency error exceeds 1000.0 Hz"));
}

TEST(StateMachine, LowLevelRetriesOnceThenFails)
{
    RUN run;
    run.model.level_dbm[0] = -45.0;
    run.open();
    EXPECT_FALSE(run.run_until(STATE_ACQUIRING, 10.0));
    int retries = 0;
    for (const auto& [level, text] : run.host.reports)
        retries += text.find("(Signal level was too low with max attenuation, retrying)") != std::string::npos;
    EXPECT_EQ(retries, 1);
    EXPECT_TRUE(run.host.has_report(REPORT::FAILURE, "Error: Low input channel amplitude (at least -10.0 dBm required)"));
    EXPECT_EQ(run.engine->failure_count(), 1);
}

TEST(StateMachine, LevelsReadWithAndWithoutTheSplitter)
{
    for (bool splitter : {true, false}) {
        RUN run;
        run.settings.input_splitter = splitter;
        // Without the splitter ADCs 0 and 2 see the input 3 dB stronger.
        run.model.level_dbm[0] = splitter ? -5.0 : -2.0;
        run.open();
        ASSERT_TRUE(run.run_until(STATE_ACQUIRING, 10.0));
        EXPECT_NEAR(std::stod(run.host.options["Input Amplitude"]), -5.0, 0.2) << splitter;
        EXPECT_NE(run.host.options["Multichannel Input dBm"].find("-5.0"), std::string::npos);
    }
}

TEST(StateMachine, ReferenceOffItsSpecificationIsAbsorbedByTheClock)
{
    RUN run;
    run.settings.auto_ref = false;
    run.settings.specified_reference = 10e6 + 500.0;
    run.open();
    ASSERT_TRUE(run.run_until(STATE_ACQUIRING, 20.0));
    // The instrument's clock looks 50 ppm fast: more than the 300 Hz a warm unit should be off.
    EXPECT_TRUE(run.host.has_report(REPORT::WARNING, "Warning: Excessive self-calibration error"));
    EXPECT_EQ(run.engine->error_count(), 0);

    RUN strict;
    strict.settings.auto_ref = false;
    strict.settings.specified_reference = 10e6 + 500.0;
    strict.settings.warnings_as_errors = true;
    strict.open();
    EXPECT_FALSE(strict.run_until(STATE_ACQUIRING, 20.0));
    EXPECT_TRUE(strict.host.has_report(REPORT::FAILURE, "Error: Excessive self-calibration error"));
}

TEST(StateMachine, ClockCorrectionsAboveTheGoalRetune)
{
    RUN run;
    run.settings.bw_index = 0;   // goal 0.05 Hz
    run.model.clock_error = 3.0;
    run.settings.auto_ref = false;
    run.settings.specified_reference = 10e6;
    run.open();
    ASSERT_TRUE(run.engine->is_ready());
    run.run_until(STATE_ACQUIRING, 30.0);
    bool zeroing = false;
    for (const std::string& text : run.statuses())
        zeroing |= text.rfind("Zeroing baseband IF (limit 0.05 Hz, current ", 0) == 0;
    EXPECT_TRUE(zeroing);
    EXPECT_EQ(run.engine->path().state, STATE_ACQUIRING);
    EXPECT_NEAR(std::stod(run.host.options["ADC Clock"]), run.model.nominal_clock + 3.0, 0.05);
}

TEST(StateMachine, DriftWarningsComeInTheInputsHalfOfEverySixSeconds)
{
    for (int drifting : {0, 1}) {   // the input ADC, then the reference ADC
        RUN run;
        run.open();
        ASSERT_TRUE(run.run_until(STATE_ACQUIRING, 10.0));
        run.model.f[drifting] += 100.0;   // beyond the tolerance of a tenth of 500 Hz
        size_t seen = run.host.reports.size();
        int warnings = 0;
        for (int piece = 0; piece < 240; ++piece) {
            run.run_until(-1, 0.05);
            for (; seen < run.host.reports.size(); ++seen) {
                const auto& [level, text] = run.host.reports[seen];
                if (level != REPORT::WARNING)
                    continue;
                ++warnings;
                int64_t in_period = run.host.now_us % 6000000;   // the engine's clock at this transfer
                if (drifting == 0) {
                    EXPECT_NE(text.find("Warning: Input channel drift +"), std::string::npos) << text;
                    EXPECT_LT(in_period, 3000000);
                } else {
                    EXPECT_NE(text.find("Warning: Reference channel drift"), std::string::npos) << text;
                    EXPECT_GE(in_period, 3000000);
                }
            }
        }
        EXPECT_GT(warnings, 6) << drifting;
        EXPECT_EQ(run.engine->error_count(), 0);
    }
}

TEST(StateMachine, DriftIsAnErrorWhenWarningsAreErrors)
{
    RUN run;
    run.settings.warnings_as_errors = true;
    run.open();
    ASSERT_TRUE(run.run_until(STATE_ACQUIRING, 10.0));
    run.model.f[0] += 100.0;
    EXPECT_FALSE(run.run_until(-1, 3.0));
    EXPECT_TRUE(run.host.has_report(REPORT::FAILURE, "Error: Input channel drift +"));
    EXPECT_EQ(run.engine->error_count(), 1);
    EXPECT_EQ(run.engine->failure_count(), 0);
}
