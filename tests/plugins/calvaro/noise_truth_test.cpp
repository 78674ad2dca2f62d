// Noise spectra of whole runs on the simulated unit against closed forms: a DUT split to jacks 3
// and 4 against clean references on jacks 1 and 2; a PM tone of index beta or an AM tone of
// depth m reads 20 log10(beta / 2) or 20 log10(m / 2) dBc at its offset, white PM of level L
// reads L in each stage's mean.
#include "instrument_sim.h"
#include "run_host.h"
#include "worker_hold.h"

#include <gtest/gtest.h>

#include "calvaro/engine/stability_chain.h"
#include "calvaro/front/acq_thread.h"
#include "tree_paths.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <cmath>
#include <cstdlib>
#include <map>
#include <numbers>
#include <optional>
#include <thread>

namespace {

// References far quieter than anything measured.
constexpr const char* QUIET_REFERENCES = "in1=10e6:-6:0:0:-170,in3=10e6:-6:0:0:-170";
// The closed forms hold for the inputs alone: the ADCs add no noise of their own.
constexpr const char* NO_ADC_NOISE = "adc_noise=off,";

// Runs the unit for `seconds` of the simulator's time after its set-up began; `watch` sees the
// record at each of the thread's command checks.
RUN_RECORD run_for(const std::string& name, const std::string& signals, std::map<std::string, std::string> options,
                   double seconds, const std::function<void(const RUN_RECORD&)>& watch = {})
{
    UNIT unit(name + "|" + NO_ADC_NOISE + signals);
    RUN_HOST host;
    options["Measure Stability"] = "False";
    auto context = host.context(name, options);
    EXPECT_TRUE(context);
    if (!context)
        return {};
    const int64_t start = sim().now_us();
    host.record.stop_when = [start, seconds, &watch](const RUN_RECORD& r) {
        if (watch)
            watch(r);
        return sim().now_us() - start > seconds * 1e6;
    };
    host.run(*context);
    EXPECT_EQ(host.record.finish_codes, std::vector<int>{5}) << host_output();
    return std::move(host.record);
}

// The narrowband rate a unit's run measures with (its ADC clock as the references read it / 460).
double narrowband_rate(const std::string& name, const std::string& signals)
{
    UNIT unit(name + "|" + NO_ADC_NOISE + signals);
    RUN_HOST host;
    auto options = split_dut_options(10);
    options["Measure PM Noise"] = "False";
    options["Measure AM Noise"] = "False";
    auto context = host.context(name, options);
    EXPECT_TRUE(context);
    host.record.stop_when = [](const RUN_RECORD& r) { return !r.phases[0].empty(); };
    host.run(*context);
    return std::stod(host.record.options["Sample Rate"]);
}

void expect_tone(const RUN_RECORD& r, bool am, double tone_hz, double bin_hz, double level_dbc, const std::string& label);

TEST(NoiseTruth, APmOrAmToneReadsHalfItsIndexInDbc)
{
    // The Hann window's tone sits on a bin of the first narrowband stage (1024 points); the flat
    // top reads a tone anywhere.
    const double hann_tone = 80 * narrowband_rate("58970.000600", "") / 1024;
    struct CASE {
        const char* window;
        double tone_hz;
        double bin_hz;
        bool am;
        double index;   // PM: peak rad; AM: depth
    };
    const CASE cases[] = {
        {"0", 20000, 250, false, 1e-3},
        {"1", hann_tone, 250, false, 1e-3},
        {"0", 200000, 1300, false, 1e-3},
        {"0", 20000, 250, true, 1e-3},
        {"0", 5000, 250, true, 1e-2},
    };
    int serial = 601;
    for (const CASE& c : cases) {
        const double expected = 20 * std::log10(c.index / 2);
        const std::string name = "58970.000" + std::to_string(serial++);
        char signals[256];
        if (c.am)
            std::snprintf(signals, sizeof signals, "in0=10e6:-6:0:0:-150,am0=%.6f:%g,src2=0,%s", c.tone_hz, c.index,
                          QUIET_REFERENCES);
        else
            std::snprintf(signals, sizeof signals, "in0=10e6:-6:%.6f:%g:-150,src2=0,%s", c.tone_hz, c.index,
                          QUIET_REFERENCES);
        auto options = split_dut_options(10);
        options["FFT Win #"] = c.window;
        const RUN_RECORD r = run_for(name, signals, options, 5);
        expect_tone(r, c.am, c.tone_hz, c.bin_hz, expected, std::string("window ") + c.window);
    }
}

// The run holds a spur of the tone within a bin of its offset, each one listed at `level_dbc`.
void expect_tone(const RUN_RECORD& r, bool am, double tone_hz, double bin_hz, double level_dbc, const std::string& label)
{
    const NOISE_RECORD::SPURS& spurs = r.noise.spurs[am ? 1 : 0];
    bool seen = false;
    for (int k = 0; k < spurs.count; ++k) {
        if (std::fabs(std::fabs(spurs.offsets[static_cast<size_t>(k)]) - tone_hz) > bin_hz)
            continue;
        seen = true;
        EXPECT_NEAR(spurs.levels[static_cast<size_t>(k)], level_dbc, 0.3)
            << (am ? "AM " : "PM ") << tone_hz << " Hz, " << label;
    }
    EXPECT_TRUE(seen) << (am ? "AM " : "PM ") << tone_hz << " Hz among " << spurs.count << " spurs, " << label;
}

// The mean of a stage's visible PM column (dB).
double stage_mean(const NOISE_RECORD::STAGE& s)
{
    double sum = 0;
    for (int b = s.first_visible; b <= s.last_visible; ++b)
        sum += s.pm[static_cast<size_t>(b)];
    return sum / (s.last_visible - s.first_visible + 1);
}

TEST(NoiseTruth, WhitePmReadsItsLevelInEveryAveragedStage)
{
    constexpr double L = -130;
    struct CASE {
        const char* name;
        const char* unit;
    };
    // A wideband packet one sample short (packet 200000, about a second into the stream) restarts
    // the wideband segments; the averages gathered so far stay.
    const CASE cases[] = {{"58970.000610", ""}, {"58970.000611", "count=200000:14,"}};
    for (const CASE& c : cases) {
        auto options = split_dut_options(10);
        std::map<int, int> most;   // the most averages each stage has shown so far
        int fell = 0;
        auto watch = [&](const RUN_RECORD& r) {
            for (const auto& [stage, s] : r.noise.stages) {
                fell += s.averages < most[stage] ? 1 : 0;
                most[stage] = std::max(most[stage], s.averages);
            }
        };
        const RUN_RECORD r = run_for(c.name, std::string(c.unit) + "in0=10e6:-6:0:0:-130,src2=0," + QUIET_REFERENCES,
                                     options, 5, watch);
        int checked = 0;
        for (const auto& [stage, s] : r.noise.stages) {
            if (s.averages < 30)
                continue;
            EXPECT_NEAR(stage_mean(s), L, 0.5) << c.unit << "stage " << stage << ", " << s.averages << " averages";
            ++checked;
        }
        EXPECT_GE(checked, 3) << c.unit;
        EXPECT_EQ(fell, 0) << c.unit;
    }
}

}  // namespace

namespace {

// The overlapping Allan deviation of phase samples x (s) at tau = m tau0.
double overlapping_adev(const std::vector<double>& x, size_t first, size_t m, double tau0)
{
    double sum = 0;
    size_t n = 0;
    for (size_t i = first; i + 2 * m < x.size(); ++i, ++n) {
        const double d = x[i + 2 * m] - 2 * x[i + m] + x[i];
        sum += d * d;
    }
    const double tau = static_cast<double>(m) * tau0;
    return std::sqrt(sum / (2.0 * static_cast<double>(n) * tau * tau));
}

TEST(NoiseTruth, WhitePmGivesTheAllanDeviationOfItsPhaseJitter)
{
    constexpr double L = -120;          // dBc/Hz, white, on the DUT split to jacks 3 and 4
    constexpr double F0 = 10e6;
    constexpr double TAU0 = 0.01;       // "Rate Index" 6, "Output Decimation" 2
    constexpr size_t SAMPLES = 4000;
    UNIT unit(std::string("58970.000620|") + NO_ADC_NOISE + "in0=10e6:-6:0:0:-120,src2=0," + QUIET_REFERENCES);
    RUN_HOST host;
    auto options = split_dut_options(10);
    options["Measure PM Noise"] = "False";
    options["Measure AM Noise"] = "False";
    auto context = host.context("58970.000620", options);
    ASSERT_TRUE(context);
    host.record.stop_when = [](const RUN_RECORD& r) { return r.phases[0].size() >= SAMPLES; };
    host.run(*context);
    ASSERT_EQ(host.record.finish_codes, std::vector<int>{5}) << host_output();

    // sigma_x from L: the one-sided phase spectrum of white PM is S_phi = 2 x 10^(L/10) rad^2/Hz;
    // stability channel "3-1" sees the DUT's phase on jack 3 (jack 1's reference is 50 dB
    // quieter); the chain's COMB is flat below its output rate and its VAR passes a noise
    // bandwidth B (one-sided, from its kernel), so sigma_phi^2 = S_phi B, and the phase record
    // holds x = phi / (2 pi f0).
    const double narrowband_hz = std::stod(host.record.options["Sample Rate"]);
    VAR chain;
    ASSERT_TRUE(chain.init(4, narrowband_hz / 64, 200, 0.285, 0.215, 0, 5));
    const double sigma_phi = std::sqrt(2 * std::pow(10.0, L / 10) * chain.enbw_hz());
    const double sigma_x = sigma_phi / (2 * std::numbers::pi * F0);
    const std::vector<double>& x = host.record.phases[0];
    for (size_t m : {size_t{20}, size_t{50}, size_t{100}, SAMPLES / 20}) {
        const double expected = std::sqrt(3.0) * sigma_x / (static_cast<double>(m) * TAU0);
        EXPECT_NEAR(overlapping_adev(x, 50, m, TAU0) / expected, 1.0, 0.05) << "m = " << m;
    }
}

}  // namespace

namespace {

// The mean (dB) of a column over a stage's visible bins.
double column_mean(const NOISE_RECORD::STAGE& s, const std::vector<double>& column)
{
    double sum = 0;
    for (int b = s.first_visible; b <= s.last_visible; ++b)
        sum += column[static_cast<size_t>(b)];
    return sum / (s.last_visible - s.first_visible + 1);
}

TEST(NoiseTruth, TheFloorFallsWithAveragesUnderACommonDut)
{
    // Independent reference noise on jacks 1 and 2 (-125 dBc/Hz each) leaves the cross spectrum
    // of the split DUT (-120 dBc/Hz on jacks 3 and 4); what remains of the references falls as
    // the square root of the averages: 5 dB per decade. The fall is read from one realisation of
    // the noise, whose own fall scatters by about 0.45 dB per decade about the ensemble's: the seed
    // gives one near the ensemble's mean, so that the reading depends on the chain, not the draw.
    UNIT unit(std::string("58970.000630|") + NO_ADC_NOISE +
              "seed=17,in0=10e6:-6:0:0:-120,src2=0,in1=10e6:-6:0:0:-125,in3=10e6:-6:0:0:-125");
    RUN_HOST host;
    auto options = split_dut_options(10);
    options["Measure Stability"] = "False";
    options["Measure AM Noise"] = "False";
    auto context = host.context("58970.000630", options);
    ASSERT_TRUE(context);
    // The first narrowband stage: its floor once it has 10, 100 and 1000 averages, read as the
    // run goes (a minute of the unit's time at most).
    constexpr int STAGE = 1;
    std::vector<double> floors;
    std::vector<int> at;
    const int64_t start = sim().now_us();
    host.record.stop_when = [&](const RUN_RECORD& r) {
        const auto s = r.noise.stages.find(STAGE);
        if (s != r.noise.stages.end() && floors.size() < 3 &&
            s->second.averages >= 10 * static_cast<int>(std::pow(10.0, static_cast<double>(floors.size())))) {
            at.push_back(s->second.averages);
            floors.push_back(column_mean(s->second, s->second.pm_floor));
        }
        return floors.size() == 3 || sim().now_us() - start > 60000000;
    };
    host.run(*context);
    ASSERT_EQ(host.record.finish_codes, std::vector<int>{5}) << host_output();
    ASSERT_EQ(floors.size(), 3u);
    const double per_decade = (floors[0] - floors[2]) / std::log10(static_cast<double>(at[2]) / at[0]);
    EXPECT_NEAR(per_decade, 5, 1) << at[0] << " to " << at[2] << " averages";
    const NOISE_RECORD::STAGE& s = host.record.noise.stages[STAGE];
    EXPECT_NEAR(column_mean(s, s.pm), -120, 0.5);
}

TEST(NoiseTruth, TheDemoScenarioListsItsAmToneAlone)
{
    // The demo's DUT (without the ADCs' own noise, as in every run here) carries a 2 kHz AM tone of
    // depth 0.002 over white AM of -140 dBc/Hz. The 50-500 Hz stage decimates to about 2489 Hz,
    // where the tone would fold to 489 Hz: its low-pass holds that image below the floor, so the
    // AM spur list holds the tone alone, at 20 log10(0.002 / 2) dBc.
    setenv("VARNEX_SIM_CALVARO", VARNEX_SOURCE_DIR "/data/samples/calvaro_scenario.txt", 1);
    auto options = split_dut_options(10);
    options["Measure PM Noise"] = "False";
    const RUN_RECORD r = run_for("58970.000640", "", options, 10);
    unsetenv("VARNEX_SIM_CALVARO");
    ASSERT_TRUE(r.noise.stages.contains(3));
    ASSERT_GE(r.noise.stages.at(3).averages, 10);

    const NOISE_RECORD::SPURS& spurs = r.noise.spurs[1];
    std::string listed;
    for (int k = 0; k < spurs.count; ++k)
        listed += " " + std::to_string(spurs.offsets[static_cast<size_t>(k)]) + " Hz " +
                  std::to_string(spurs.levels[static_cast<size_t>(k)]) + " dBc;";
    ASSERT_EQ(spurs.count, 1) << listed;
    // The tone's bin in the 500-5000 Hz stage (24.3 Hz wide).
    EXPECT_NEAR(spurs.offsets[0], 2000, 24.3);
    EXPECT_NEAR(spurs.levels[0], 20 * std::log10(0.002 / 2), 0.3);
    // The white AM in every averaged stage: the median of its visible bins, which the tone's own
    // bins do not move.
    for (const auto& [stage, s] : r.noise.stages) {
        if (s.averages < 10)
            continue;
        std::vector<double> am(s.am.begin() + s.first_visible, s.am.begin() + s.last_visible + 1);
        std::nth_element(am.begin(), am.begin() + am.size() / 2, am.end());
        EXPECT_NEAR(am[am.size() / 2], -140, 0.5) << "stage " << stage;
    }
}

}  // namespace

namespace {

constexpr double AM_TONE_HZ = 5000, AM_DEPTH = 1e-2;

std::string am_tone_signals()
{
    char signals[256];
    std::snprintf(signals, sizeof signals, "in0=10e6:-6:0:0:-150,am0=%.6f:%g,src2=0,%s", AM_TONE_HZ, AM_DEPTH,
                  QUIET_REFERENCES);
    return signals;
}

TEST(NoiseTruth, AnAmToneReadsItsLevelThoughTheWorkersStoodStillForSecondsMidRun)
{
    // The unit's stream waits for the run's reader: while both workers stand still the intake
    // fills their rings and then waits, the bus's clock with it; three seconds later they move
    // again and the run goes on complete.
    WORKER_HOLD hold(std::nullopt, sim().now_us() + 2500000, std::chrono::seconds(3));
    auto options = split_dut_options(10);
    options["FFT Win #"] = "0";
    const RUN_RECORD r = run_for("58970.000650", am_tone_signals(), options, 5);
    expect_tone(r, true, AM_TONE_HZ, 250, 20 * std::log10(AM_DEPTH / 2), "workers held");
    ASSERT_GE(hold.bus_moved_us[1], 0) << "the wideband worker was never held";
    // The wideband ring holds under a second of the unit's wideband stream: the stream stopped when
    // it was full. (One that went on would keep the workers held until the run's end.)
    EXPECT_LT(hold.bus_moved_us[1], 2000000);
}

TEST(NoiseTruth, AWorkerStandingStillOverrunsARingThatCannotWait)
{
    // As with a real unit, whose FIFO fills on: the wideband worker stands still from a second into
    // the run until the run stops it, and the full ring ends the run with an overrun. An intake
    // that waited for the worker all the same would stop the stream and with it the bus's clock:
    // the run is stopped once the clock has stood still for two seconds, and ends without one. A
    // run that never asks the worker to end has it let go once the clock stood still for a minute.
    WORKER_HOLD hold(false, sim().now_us() + 1000000, std::chrono::minutes(1));
    UNIT unit(std::string("58970.000651|") + NO_ADC_NOISE + am_tone_signals());
    RUN_HOST host;
    auto options = split_dut_options(10);
    options["Measure Stability"] = "False";
    auto context = host.context("58970.000651", options);
    ASSERT_TRUE(context);
    const int64_t start = sim().now_us();
    BUS_STILL still(std::chrono::seconds(2));
    host.record.stop_when = [start, &hold, &still](const RUN_RECORD&) {
        return sim().now_us() - start > 60000000 || (hold.held(true) && still());
    };
    host.run(*context);
    EXPECT_EQ(host.record.finish_codes, std::vector<int>{6});
    EXPECT_NE(host_output().find("Wideband data overrun: try unchecking 'Overlapped acquisition'"), std::string::npos);
    EXPECT_TRUE(hold.stopped_while_held[1]) << "the run never asked the held worker to end";
}

}  // namespace
