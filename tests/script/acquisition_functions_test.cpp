// The Acq* functions on plots filled by hand: parameters, spur tables, deviation bins and
// charts, frequencies, channels, and the driver lookup.
#include "script_test_support.h"

#include "model/deviation_tables.h"
#include "model/phase_record.h"
#include "tree_paths.h"

#include <cmath>
#include <memory>

namespace {

struct CALL_CASE {
    const char* js;
    const char* expected;
};

class AcqFunctions : public ScriptTest {
protected:
    static void check(SCRIPT_SLOT& slot, std::initializer_list<CALL_CASE> cases)
    {
        for (const CALL_CASE& c : cases)
            EXPECT_EQ(eval(slot, c.js), c.expected) << c.js;
    }
};

// White phase noise of 1 ns, deterministic, in a record of n points at 1 s.
void fill_phase(SOURCE& plot, int n)
{
    plot.P[0] = std::make_unique<PHASE_RECORD>(1.0, n);
    plot.P[0]->set_freq(10e6, 10e6);
    plot.P[0]->init();
    uint32_t state = 12345;
    for (int i = 0; i < n; ++i) {
        state = state * 1664525u + 1013904223u;
        plot.P[0]->add_sample(1e-9 * (static_cast<double>(state) / 4294967296.0 - 0.5), FullMode::refuse, false);
    }
    plot.trace_history = 1;
    DEVIATION_SETUP setup;
    setup.trace_window = n;
    ASSERT_TRUE(plot.deviations.create(*plot.P[0], nullptr, false, setup));
    while (plot.deviations.deviation_step(0)) {
    }
}

TEST_F(AcqFunctions, ParametersGoToTheStoreInOrderAndNumbersReadWhole)
{
    SCRIPT_SLOT& slot = live_script();
    check(slot, {
                    {"AcqSetParam('Duration', '60'); AcqSetParam('Mode', 'fast'); AcqSetParam('Mode', 'slow')", "undefined"},
                    {"AcqNumParam('Duration')", "60"},
                    {"AcqNumParam('Mode')", "0"},
                    {"AcqNumParam('Never')", ""},
                    {"AcqParam('Never')", ""},
                    {"AcqSetParam('Gain', ' 2.5e1 ')", "undefined"},
                    {"AcqNumParam('Gain')", "25"},
                    {"AcqSetParam('Part', '12abc'); AcqNumParam('Part')", "0"},
                    {"AcqSetParam('Only')", "throw: Usage: AcqSetParam(key_string, value_string)"},
                    {"AcqCheckOptions('x', 'y')", "true"},
                    {"AcqStartAcquisition('No Such Driver', true)", "throw: Driver unavailable (No Such Driver)"},
                    {"AcqNumAcquiredPoints()", "throw: AcqNumAcquiredPoints(): No measurement is associated with this script instance"},
                });
    std::vector<std::string> modes;
    for (const KVAL* e = slot.options.first(); e != nullptr; e = KVSTORE<KVAL>::next(e)) {
        if (std::string(e->name) == "Mode")
            modes.push_back(e->str());
    }
    EXPECT_EQ(modes, (std::vector<std::string>{"fast", "slow"}));
    check(slot, {{"AcqClearParams(); AcqParam('Duration')", ""}});
}

// The shipped sample script, run where its driver is not loaded, tells the user how to load it
// instead of stopping on the lookup's exception. The box never breaks the command for the user
// to copy: at every width from the first that shows it whole on a line, whatever the font.
TEST_F(AcqFunctions, TheSampleScriptWithoutItsDriverSaysHowToStartIt)
{
    constexpr const char* COMMAND = "scripts/run --simulated";
    ShownMessage seen;
    int first_whole = 0;
    int broken = 0;
    ui_test_expect_modal([&](ModalUnderTest& m) {
        seen = {m.title(), m.text(), m.style()};
        for (int width = 1; width <= 2000 && broken == 0; ++width) {
            bool whole = false;
            for (const std::string& line : m.text_lines(width))
                whole = whole || line.find(COMMAND) != std::string::npos;
            if (whole && first_whole == 0)
                first_whole = width;
            if (!whole && first_whole != 0)
                broken = width;
        }
        EXPECT_TRUE(m.press(id_ok));
    });
    run_script(VARNEX_SOURCE_DIR "/data/Scripts/simulated_run.js");
    EXPECT_EQ(seen.caption, "simulated_run.js");
    EXPECT_EQ(seen.text, std::string("The simulated driver did not start: run the program with\n") + COMMAND);
    EXPECT_GT(first_whole, 0);
    EXPECT_EQ(broken, 0) << "whole from " << first_whole << " px, broken at " << broken << " px";
}

TEST_F(AcqFunctions, BoundPlotAttributesAnswerAndFollowSetParam)
{
    SCRIPT_SLOT& slot = live_script();
    SOURCE& plot = add_plot(0);
    plot.attributes.adddbl("Sample Interval", 0.5, 0, 0);
    plot.attributes.addnum("Bins", nullptr, "29");
    plot.attributes.addstr("Device ID", nullptr, "A1");
    slot.bound_plot = &plot;
    check(slot, {
                    {"AcqNumParam('Sample Interval')", "0.5"},
                    {"AcqNumParam('Bins')", "29"},
                    {"AcqSetParam('Sample Interval', '2'); AcqNumParam('Sample Interval')", "2"},
                    {"AcqSetParam('Device ID', 'B2'); AcqParam('Device ID')", "A1"},
                    {"AcqNumAcquiredPoints()", "0"},
                    {"AcqFreqMHz()", "throw: AcqFreqMHz(): No phase stability data is associated with this measurement"},
                    {"AcqReadPMNoiseTrace(100)", "2147483647"},
                });
}

TEST_F(AcqFunctions, SpurTablesAreFilteredAndLabelsReadWithTheirUnit)
{
    SCRIPT_SLOT& slot = live_script();
    SOURCE& plot = add_plot(0);
    plot.spur_min_hz = 10;
    plot.attributes.adddbl("PN Max Offset", 1e5, 0, 0);
    plot.attributes.adddbl("Add'l PN Gain", 3.0, 0, 0);
    SPUR_TABLE& t = plot.PN_spurs;
    t.reset();
    t.add(-80, 5, 0, 0, 0, 0, nullptr);            // below "Spur Min Hz"
    t.add(-70, 50, 0, 0, 0, 0, nullptr);           // reported
    t.add(-60, 1499.7, 0, 0, 0, 0, "1.5kHz");      // reported at its label
    t.add(-50, 2e5, 0, 0, 0, 0, nullptr);          // above "PN Max Offset"
    t.add(-40, 300, 0, 0, 0, 0, nullptr);          // inside the flattened span
    t.add(-90, -300, 20, 20, 0, 0, "(Flattened)");
    slot.bound_plot = &plot;
    check(slot, {
                    {"var o = [], a = []; var n = AcqGetPMSpurTable(o, a); [n, o.length, o, a].join(';')", "2;2;50,1500;-67,-57"},
                    {"AcqGetAMSpurTable([], [])", "0"},
                    {"AcqGetPMSpurTable(1, [])", "throw: Usage: AcqGetPMSpurTable(offset_array, amplitude_array)"},
                });
}

TEST_F(AcqFunctions, IndexSettersRunWithThePlotUnlocked)
{
    SCRIPT_SLOT& slot = live_script();
    SOURCE& plot = add_plot(0);
    plot.PN_spurs.reset();
    plot.PN_spurs.add(-70, 50, 0, 0, 0, 0, nullptr);
    fill_phase(plot, 64);
    slot.bound_plot = &plot;
    static SOURCE* watched = nullptr;
    static int seen_lock_count = -1;
    watched = &plot;
    v8::Isolate* isolate = script_isolate();
    {
        v8::HandleScope scope(isolate);
        v8::Local<v8::Context> context = slot_context(isolate, slot);
        v8::Context::Scope context_scope(context);
        v8::Local<v8::Function> probe =
            v8::Function::New(context, [](const v8::FunctionCallbackInfo<v8::Value>& info) {
                seen_lock_count = watched->lock_count;
                info.GetReturnValue().Set(0);
            }).ToLocalChecked();
        ASSERT_TRUE(context->Global()->Set(context, v8_text(isolate, "probe"), probe).FromJust());
    }
    for (const char* js : {"var o = []; Object.defineProperty(o, 0, {set(v) { probe(); }}); AcqGetPMSpurTable(o, [])",
                           "var t = []; Object.defineProperty(t, 0, {set(v) { probe(); }}); AcqGetXDEVBins('A', t, [])",
                           "var c = []; Object.defineProperty(c, 0, {set(v) { probe(); }}); AcqGetXDEVChart('A', c, [])"}) {
        seen_lock_count = -1;
        eval(slot, js);
        EXPECT_EQ(seen_lock_count, 0) << js;
    }
    EXPECT_EQ(eval(slot, "var s = []; Object.defineProperty(s, 0, {set(v) { throw 'mine'; }}); AcqGetPMSpurTable(s, [])"),
              "throw: mine");
}

TEST_F(AcqFunctions, BinsAndChartFollowTheEstimator)
{
    SCRIPT_SLOT& slot = live_script();
    SOURCE& plot = add_plot(0);
    fill_phase(plot, 4000);
    plot.attributes.adddbl("Sample Interval", 1.0, 0, 0);
    slot.bound_plot = &plot;
    const std::string bins = eval(slot, "var t = [], s = []; AcqGetXDEVBins('A', t, s); t.join(',')");
    EXPECT_EQ(bins.substr(0, 4), "1,2,");
    const std::string chart = eval(slot, "var t = [], s = []; AcqGetXDEVChart('a', t, s); t.join(',')");
    EXPECT_EQ(chart, "1,2,4,8,10,20,40,80,100,200,400,800,1000");
    // White phase noise: ADEV falls as 1/tau.
    const double ratio = std::stod(eval(slot, "var t = [], s = []; AcqGetXDEVChart('A', t, s); s[0] / s[3]"));
    EXPECT_NEAR(ratio, 8.0, 1.0);
    check(slot, {
                    {"var t = []; AcqGetXDEVBins('Q', t, []); t.length", "0"},
                    {"var t = []; AcqGetXDEVBins('m', t, []); t.length > 0", "true"},
                    {"var t = []; AcqGetXDEVChart('A', t, [], 0.1); t[0]", "1"},
                });
    plot.trace_history = 0;
    check(slot, {
                    {"var t = [], s = []; [AcqGetXDEVBins('A', t, s), t.length].join(';')", ";0"},
                    {"var t = [], s = []; [AcqGetXDEVChart('A', t, s), t.length].join(';')", ";0"},
                });
}

TEST_F(AcqFunctions, FrequencyOfTheRecordAndOfShortRecords)
{
    SCRIPT_SLOT& slot = live_script();
    SOURCE& plot = add_plot(0);
    plot.P[0] = std::make_unique<PHASE_RECORD>(1.0, 10);
    plot.P[0]->set_freq(10e6 + 1, 10e6);
    plot.P[0]->init();
    slot.bound_plot = &plot;
    check(slot, {{"AcqFreqMHz()", "10.000001"}, {"AcqFreqErr()", "1e-7"}, {"AcqNumAcquiredPoints()", "0"}});
    for (int i = 0; i < 10; ++i)
        plot.P[0]->add_sample(1e-9 * i, FullMode::refuse, false);
    check(slot, {{"AcqNumAcquiredPoints()", "10"}, {"Math.abs(AcqFreqErr() - (1e-9 * 10000001 / 10000000 + 1e-7)) < 1e-15", "true"}});
}

TEST_F(AcqFunctions, ChannelsOfTheRun)
{
    SCRIPT_SLOT& slot = live_script();
    SOURCE& head = add_plot(0);
    SOURCE& second = add_plot(1);
    second.owner = second.primary = &head;
    head.children[0] = &second;
    head.n_children = 1;
    head.script = &slot;
    head.script_value = 7;
    slot.bound_plot = &second;
    check(slot, {
                    {"AcqNumChannels()", "2"},
                    {"AcqChannel(0)", "0"},
                    {"AcqChannel(1)", "1"},
                    {"AcqChannel(5)", "throw: AcqChannel(): Out of range"},
                    {"AcqChannel(7, 1)", "1"},
                    {"AcqChannel(8, 0)", "throw: AcqChannel(): No acquisition found with specified user value"},
                });
}

}  // namespace
