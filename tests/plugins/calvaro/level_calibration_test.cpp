// Input levels in dBm from the per-unit calibration tables, against the tables' telling rows with
// the rows between them on straight lines: at the unit (ties, the rows missing from the 190-row
// table, the slope and the splitter kinds), and as a user meets them in a run on the simulated
// unit: the setup phase's measured amplitudes and the input and reference amplitudes a run is
// measured with.
#include "calvaro/device/io_context.h"
#include "instrument_sim.h"
#include "run_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

namespace {

// A unit's table as its telling rows give it (frequency MHz, A, B, C), with its slope: end point
// d and values e0, e1, f.
struct TELLING_ROW {
    double mhz, a, b, c;
};
struct UNIT_TABLE {
    std::vector<TELLING_ROW> rows;
    double d, e0, e1, f;
};

const UNIT_TABLE MOD4 = {{{1, 15.79, -10.84, 3.5}, {400, 12.72, -24.27, 0}}, 400, -6, -7, -9};
const UNIT_TABLE REFERENCE = {{{1, 10.71, -10.9, 4.5}, {200, 10.37, -17.57, 0}}, 400, 0, -1, -3};
const UNIT_TABLE EARLY = {{{1, 13.46, -9.88, 6.5}, {200, 11.14, -17.43, 0}}, 800, 0, -1, -3};
const UNIT_TABLE LATER = {{{1, 13.65, -10.85, 7.5}, {200, 12.2, -12.84, 0}}, 800, 0, -1, -3};
const UNIT_TABLE OTHER = {{{1, 13.57, -9.83, 6.5}, {2, 13.14, -9.91, 6.75}, {200, 12.11, -13.03, 0}}, 400, 0, -1, -3};

// A - C - B of the row at a whole MHz, on the line between the telling rows around it.
double row_terms(const UNIT_TABLE& t, double mhz)
{
    for (size_t k = 1; k < t.rows.size(); ++k) {
        const TELLING_ROW& lo = t.rows[k - 1];
        const TELLING_ROW& hi = t.rows[k];
        if (mhz <= hi.mhz) {
            const double w = (mhz - lo.mhz) / (hi.mhz - lo.mhz);
            auto at = [w](double l, double h) { return l + w * (h - l); };
            return at(lo.a, hi.a) - at(lo.c, hi.c) - at(lo.b, hi.b);
        }
    }
    ADD_FAILURE() << mhz << " MHz lies past the table";
    return 0;
}

// The slope added for splitter kinds other than 1, at g MHz.
double slope(const UNIT_TABLE& t, double g)
{
    return g < 100 ? t.e0 + (g - 5) / 95 * (t.e1 - t.e0) : t.e1 + (g - 100) / (t.d - 100) * (t.f - t.e1);
}

double half_away(double v, double step)
{
    return (v < 0 ? -std::floor(-v / step + 0.5) : std::floor(v / step + 0.5)) * step;
}

// A simulated unit of each kind: its serial number, the option word of its descriptor and the
// model's settings (units before production have the earlier band filters).
struct UNIT_CASE {
    const char* device;
    const char* options;
    const char* settings;
    const UNIT_TABLE* table;

    std::string text(const std::string& signals = "") const
    {
        std::string settings_text = settings;
        if (!signals.empty())
            settings_text += (settings_text.empty() ? "" : ",") + signals;
        return device + std::string(options) + (settings_text.empty() ? "" : "|" + settings_text);
    }
};
const UNIT_CASE LATER_UNIT = {"58970.000840", "", "", &LATER};
const UNIT_CASE EARLY_UNIT = {"58680.000841", "", "", &EARLY};
const UNIT_CASE REFERENCE_UNIT = {"58526.447544", "", "bands=preproduction", &REFERENCE};
const UNIT_CASE OTHER_UNIT = {"58500.000842", "", "bands=preproduction", &OTHER};
const UNIT_CASE MOD4_UNIT = {"58970.000843", " mod4", "", &MOD4};

// The reference unit's corrections at the ends of its range.
double reference_correction(const UNIT_CASE& unit, double mhz)
{
    if (unit.table != &REFERENCE)
        return 0;
    return mhz < 12 ? -0.5 : mhz > 105 ? 0.5 : 0;
}

TEST(LevelCalibration, EachUnitsTableByItsTellingRowsTiesAndSlope)
{
    struct CASE {
        const UNIT_CASE* unit;
        double hz;
        int kind;
        double row_mhz;   // the row the frequency takes
    };
    const CASE cases[] = {
        {&LATER_UNIT, 1e6, 1, 1},
        {&LATER_UNIT, 200e6, 1, 200},
        {&LATER_UNIT, 10.5e6, 1, 10},     // halfway: the earlier row
        {&LATER_UNIT, 10.5001e6, 1, 11},
        {&LATER_UNIT, 45.5e6, 1, 40},     // no rows from 41 to 50 MHz: 40 and 51 tie
        {&LATER_UNIT, 45.6e6, 1, 51},
        {&LATER_UNIT, 250e6, 1, 200},     // past the last row
        {&LATER_UNIT, 10e6, 0, 10},
        {&LATER_UNIT, 150e6, 2, 150},
        {&LATER_UNIT, 10e6, 3, 10},
        {&EARLY_UNIT, 1e6, 1, 1},
        {&EARLY_UNIT, 200e6, 1, 200},
        {&EARLY_UNIT, 45.5e6, 1, 45},     // the 200-row table has them
        {&EARLY_UNIT, 150e6, 0, 150},
        {&REFERENCE_UNIT, 1e6, 1, 1},
        {&REFERENCE_UNIT, 12e6, 1, 12},     // the corrections start below 12 MHz and above 105 MHz
        {&REFERENCE_UNIT, 105.5e6, 1, 105},
        {&REFERENCE_UNIT, 200e6, 0, 200},
        {&OTHER_UNIT, 1e6, 1, 1},
        {&OTHER_UNIT, 2e6, 1, 2},
        {&OTHER_UNIT, 101e6, 1, 101},
        {&OTHER_UNIT, 200e6, 0, 200},
        {&MOD4_UNIT, 1e6, 1, 1},
        {&MOD4_UNIT, 400e6, 0, 400},
        {&MOD4_UNIT, 450e6, 0, 400},      // frequencies above 400 MHz read as 400 MHz
        {&MOD4_UNIT, 0, 1, 1},
    };
    constexpr double ATTENUATION_DB = 7.25, LEVEL_DBFS = -21.5;
    for (const CASE& c : cases) {
        SCOPED_TRACE(std::string(c.unit->device) + " at " + std::to_string(c.hz) + " Hz, kind " +
                     std::to_string(c.kind));
        UNIT unit(c.unit->text());
        CV_IO_CONTEXT io(c.unit->device, 4, 65536);
        ASSERT_TRUE(io.connect());
        const UNIT_TABLE& t = *c.unit->table;
        const double g = std::min(c.hz, 400e6) / 1e6;
        const double kind_db = c.kind == 1 ? 0 : slope(t, g) + (c.kind == 2 ? 3 : c.kind == 3 ? 6 : 0);
        const double expected =
            row_terms(t, c.row_mhz) + LEVEL_DBFS + ATTENUATION_DB + kind_db + reference_correction(*c.unit, g);
        EXPECT_NEAR(io.calibrated_level(c.hz, ATTENUATION_DB, LEVEL_DBFS, c.kind), expected, 1e-9);
        io.disconnect();
    }
}

TEST(LevelCalibration, ARunReadsItsInputsInDbmFromTheUnitsTable)
{
    struct CASE {
        const UNIT_CASE* unit;
        double mhz;   // all four jacks
    };
    const CASE cases[] = {
        {&LATER_UNIT, 1},      {&LATER_UNIT, 100},    {&EARLY_UNIT, 200}, {&REFERENCE_UNIT, 1},
        {&REFERENCE_UNIT, 200}, {&OTHER_UNIT, 2},     {&MOD4_UNIT, 400},
    };
    // Levels per ADC at the default 10 dB; the DUT's splitter kind 2, the references' 0.
    const double level_dbfs[4] = {-20, -15, -25, -10};
    for (const CASE& c : cases) {
        char signals[256];
        std::snprintf(signals, sizeof signals, "in0=%g:%g,in1=%g:%g,in2=%g:%g,in3=%g:%g", c.mhz * 1e6, level_dbfs[0],
                      c.mhz * 1e6, level_dbfs[1], c.mhz * 1e6, level_dbfs[2], c.mhz * 1e6, level_dbfs[3]);
        SCOPED_TRACE(std::string(c.unit->device) + " at " + std::to_string(c.mhz) + " MHz");
        const std::string device = c.unit->device;
        UNIT unit(c.unit->text(signals));
        RUN_HOST host;
        auto options = split_dut_options(c.mhz);
        options["Measure PM Noise"] = "False";
        options["Measure AM Noise"] = "False";
        options["Input Splitter (DUT)"] = "2";
        options["Input Splitter (Ref)"] = "0";
        auto context = host.context(device, options);
        ASSERT_TRUE(context);
        // Detect, measure, then the measured amplitude of each input.
        auto ask = [&](int command, int argument) {
            SETUP_MAILBOX box{};
            box.command = command;
            box.argument = argument;
            box.value = -300;
            host.record.setup_queue.push_back(box);
        };
        ask(2, 0);
        ask(6, 0);
        for (int k = 0; k < 4; ++k)
            ask(8, k);
        host.record.stop_when = [](const RUN_RECORD& r) { return !r.phases[0].empty(); };
        host.run(*context);
        ASSERT_EQ(host.record.finish_codes, std::vector<int>{5}) << host_output();
        const std::vector<SETUP_MAILBOX>& answers = host.record.setup_answers;
        ASSERT_EQ(answers.size(), 6u);
        EXPECT_EQ(answers[0].failure, 0);
        EXPECT_EQ(answers[1].failure, 0);
        const UNIT_TABLE& t = *c.unit->table;
        // The level the ADC sees, less the attenuation the search set, plus that attenuation: the
        // level at the default 10 dB plus 10 dB, whatever the attenuator.
        const double terms = row_terms(t, c.mhz) + reference_correction(*c.unit, c.mhz);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(answers[static_cast<size_t>(2 + k)].argument, k);
            EXPECT_NEAR(answers[static_cast<size_t>(2 + k)].value, half_away(terms + level_dbfs[k] + 10, 0.1), 1e-9)
                << "ADC " << k;
        }
        // Jack 3 (ADC 0) is the first input, jack 1 (ADC 1) the first reference; whole dB.
        std::map<std::string, std::string>& o = host.record.options;
        EXPECT_EQ(std::stod(o["Input Amplitude"]), half_away(terms + level_dbfs[0] + 10 + slope(t, c.mhz) + 3, 1));
        EXPECT_EQ(std::stod(o["Ref Amplitude"]), half_away(terms + level_dbfs[1] + 10 + slope(t, c.mhz), 1));
    }
}

}  // namespace
