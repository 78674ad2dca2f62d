// The checks of a Nordane set-up and the option values they derive, with the units of the
// simulated bus; boxes and questions answered through the dialog test hooks.
#include "nordane_sim_support.h"

#include "nordane/front/acq_context.h"
#include "nordane/front/stability_expressions.h"
#include "platform/sys/device_claim.h"
#include "platform/sys/planted_locks.h"
#include "platform/ui/dialog.h"
#include "platform/ui/ui_fixture.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t NO_DIALOG = 0x1;

class NordaneSetup : public UiTest {
protected:
    std::unique_ptr<ACQ_CONTEXT> context(uint32_t flags, std::vector<std::pair<const char*, const char*>> options)
    {
        auto c = std::make_unique<ACQ_CONTEXT>(flags);
        for (const auto& [name, value] : options)
            c->option_store.put(name, value);
        return c;
    }
    static std::string value(ACQ_CONTEXT& c, const char* name)
    {
        for (KVDLGFIELD* e = c.option_store.first(); e; e = c.option_store.next(e))
            if (std::string(e->name) == name)
                return e->str();
        return "(none)";
    }
    HOST_RECORDER host;
};

void answer(int button, std::string* text = nullptr)
{
    ui_test_expect_modal([=](ModalUnderTest& m) {
        if (text)
            *text = m.text();
        EXPECT_TRUE(m.press(button));
    });
}

TEST(NordaneStabilityExpressions, TheParserCountsAndRefuses)
{
    struct CASE {
        const char* text;
        int count;
        const char* error;
    };
    const CASE cases[] = {
        {"0-1, 2-1, 0-2", 3, ""},
        {"1-3", 1, ""},
        {"0-1,1-2,2-3,3-0", 4, ""},
        {"0-1,1-2,2-3,3-0,0-2", 5, "More than 4 subexpressions"},
        {"0-1-2", 0, "two ADC input channels"},
        {"0", 0, "two ADC input channels"},
        {"1-1", 0, "two different ADC input channels"},
        {"0-4", 0, "channels 0 to 3"},
        {"", 0, "at least one subexpression"},
        {" , ", 0, "at least one subexpression"},
    };
    for (const CASE& c : cases) {
        std::vector<ADC_PAIR> pairs;
        std::string error;
        const bool ok = parse_stability_expressions(c.text, pairs, error);
        EXPECT_EQ(ok, c.error[0] == '\0') << c.text;
        if (ok || c.count > 4) {
            EXPECT_EQ(static_cast<int>(pairs.size()), c.count) << c.text;
        }
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
    }
}

TEST_F(NordaneSetup, TheFirstListedUnitIsTakenAndItsClockApplied)
{
    PLUGGED_UNIT unit("60101.000700+W76");
    auto c = context(NO_DIALOG, {});
    ASSERT_TRUE(c->validate_setup()) << host.dump();
    EXPECT_EQ(value(*c, "Instrument"), "Nordane 6640A");
    EXPECT_EQ(value(*c, "Device ID"), "60101.000700");
    EXPECT_EQ(value(*c, "Options"), "W76");
    EXPECT_EQ(value(*c, "ADC Clock"), "76.050E6");
    EXPECT_DOUBLE_EQ(c->settings->sample_rate.value, 76.05e6 / 330);
}

TEST_F(NordaneSetup, SelectDeviceTexts)
{
    auto c = context(NO_DIALOG, {});
    c->select_device("Nordane 6640A (60101.000701 JL1)");
    EXPECT_EQ(value(*c, "ADC Clock"), "78.050040E6");
    c->option_store.put("ADC Clock", "78.050E6");
    c->select_device("Nordane 6640A (60101.000702)");
    EXPECT_EQ(value(*c, "Device ID"), "60101.000702");
    EXPECT_EQ(value(*c, "Options"), "");
    EXPECT_EQ(value(*c, "ADC Clock"), "78.050E6");
    c->select_device("Nordane 6640A");
    EXPECT_EQ(value(*c, "Device ID"), "60101.000702");
}

TEST_F(NordaneSetup, NoInstrumentIsARefusal)
{
    auto c = context(NO_DIALOG, {});
    EXPECT_FALSE(c->validate_setup());
    EXPECT_TRUE(host.has('F', "Error: No available instrument detected"));
}

TEST_F(NordaneSetup, SampleRateAndEstimation)
{
    auto c = context(NO_DIALOG, {{"Device ID", "60101.000703"}, {"Auto Input", "False"}, {"Auto Ref", "False"}});
    ASSERT_TRUE(c->validate_setup()) << host.dump();
    EXPECT_EQ(value(*c, "Sample Rate"), "236515.1515151515");
    EXPECT_EQ(value(*c, "Input Estimated"), "False");
    c->option_store.put("Auto Ref", "True");
    EXPECT_FALSE(c->validate_setup());
    EXPECT_TRUE(host.has('F', "Error: When input frequency is specified explicitly, the reference frequency must also be specified"));
}

// Divisors below 1 and a clock of zero, however they were set, are refused with the entry's
// range message instead of being divided by.
TEST_F(NordaneSetup, DivisorsAndClockOutOfRangeAreRefused)
{
    struct CASE {
        const char* name;
        const char* value;
        const char* message;
    };
    for (const CASE& k : {CASE{"Decimation", "0", "Decimation out of range (0): enter a value from 1 to 10000 (default = 330)"},
                          CASE{"Output Decimation", "-3", "Output Decimation out of range (-3): enter a value from 1 to 1000000000 (default = 2)"},
                          CASE{"ADC Clock", "0", "ADC Clock out of range (0): enter a value from 1E6 to 150E6 (default = 78.050E6)"}}) {
        auto c = context(NO_DIALOG, {{"Device ID", "60101.000704"}, {k.name, k.value}});
        host.lines.clear();
        EXPECT_FALSE(c->validate_setup()) << k.name;
        EXPECT_TRUE(host.has('F', std::string("Error: ") + k.message)) << host.dump();
    }
}

// The dialog's ranges hold for what the dialog reads; a script's values beyond them that still
// work are taken, and the rate follows from them.
TEST_F(NordaneSetup, AScriptsValuesBeyondTheDialogsRangesAreTaken)
{
    struct CASE {
        const char* name;
        const char* value;
        const char* sample_rate;
    };
    for (const CASE& k : {CASE{"Decimation", "20000", "3902.5"}, CASE{"ADC Clock", "200E6", "606060.6060606061"},
                          CASE{"Output Decimation", "2000000000", "236515.1515151515"}}) {
        auto c = context(NO_DIALOG, {{"Device ID", "60101.000706"}, {k.name, k.value}});
        host.lines.clear();
        EXPECT_TRUE(c->validate_setup()) << k.name << host.dump();
        EXPECT_EQ(value(*c, "Sample Rate"), k.sample_rate) << k.name;
    }
}

TEST_F(NordaneSetup, StabilityRefusalsInBothWordings)
{
    struct CASE {
        const char* stability;
        const char* bw;
        const char* line;
        const char* box;
    };
    const CASE cases[] = {
        {"", "2", "Error: No phase-difference expressions were found in the 'Stability' field",
         "Stability measurement was requested, but no phase-difference expressions were found in the 'Stability' field on the Advanced tab"},
        {"0-1,1-2,2-3,3-0,0-2", "2", "Error: 5 subexpressions were found in the 'Stability' field (max 4 supported)",
         "5 subexpressions were found in the 'Stability' field on the Advanced tab (max 4 supported)"},
        {"0-1,2-3", "3", "Error: 500 Hz BW not supported in multichannel mode.  Please choose a lower measurement bandwidth.",
         "500 Hz BW not supported in multichannel mode.  Please choose a lower measurement bandwidth."},
        {"0-1-2", "2", "Error: Stability measurement requires two ADC input channels in each 'Stability' subexpression",
         "Stability measurement requires two ADC input channels in each 'Stability' subexpression"},
    };
    for (const CASE& k : cases) {
        const std::vector<std::pair<const char*, const char*>> options = {
            {"Device ID", "60101.000705"}, {"Measure Stability", "True"}, {"Stability Ch", k.stability}, {"BW Index", k.bw}};
        host.lines.clear();
        EXPECT_FALSE(context(NO_DIALOG, options)->validate_setup());
        EXPECT_TRUE(host.has('F', k.line)) << k.stability << host.dump();
        std::string text;
        answer(id_ok, &text);
        EXPECT_FALSE(context(0, options)->validate_setup());
        EXPECT_EQ(text, k.box);
    }
}

TEST_F(NordaneSetup, RecordSizeQuestionOncePerSize)
{
    const std::vector<std::pair<const char*, const char*>> small = {
        {"Device ID", "60101.000706"}, {"Measure Stability", "True"}, {"Stability Ch", "0-1"}, {"BW Index", "2"},
        {"Duration", "3"}, {"Duration Type", "2"}, {"Output Decimation", "2"}};
    auto c = context(0, small);
    ASSERT_TRUE(c->validate_setup());
    EXPECT_EQ(value(*c, "$last_n_TIC_points"), "18000");
    EXPECT_EQ(value(*c, "Stability Channel Count"), "1");

    auto big = context(0, small);
    big->option_store.put("Duration", "3");
    big->option_store.put("Duration Type", "3");   // 3 hours: 1,080,000 points x 3 expressions
    big->option_store.put("Stability Ch", "0-1,2-1,0-2");
    std::string text;
    answer(id_no, &text);
    EXPECT_FALSE(big->validate_setup());
    EXPECT_NE(text.find("approximately 3.2E+06 points (1.6E+08 bytes)"), std::string::npos) << text;
    answer(id_yes);
    EXPECT_TRUE(big->validate_setup());
    EXPECT_EQ(value(*big, "$last_n_TIC_points"), "3240000");
    EXPECT_TRUE(big->validate_setup());   // the same size is not asked again

    big->option_store.put("Duration Type", "4");
    big->option_store.put("Duration", "30");
    answer(id_ok, &text);
    EXPECT_FALSE(big->validate_setup());
    EXPECT_NE(text.find("Supported record size is limited to 2.0E+08 points."), std::string::npos) << text;
}

// A request without a dialog (a script's run) is told of its record's size without a box that
// nobody may be there to answer: a size the user would be asked about runs with a warning line,
// one that is refused says why in a failure line.
TEST_F(NordaneSetup, RecordSizesOfARequestWithoutADialogAreLines)
{
    struct CASE {
        const char* duration_type;
        const char* duration;
        bool accepted;
        char kind;
        const char* text;
    };
    const CASE cases[] = {
        {"3", "3", true, 'W',
         "The phase record associated with the requested measurement duration and bandwidth will be approximately "
         "3.2E+06 points (1.6E+08 bytes) in size.  Acquisition performance and stability may be compromised at record "
         "sizes exceeding 2.0E+06 points."},
        {"4", "30", false, 'F',
         "Error: The phase record associated with the requested measurement duration and bandwidth would be "
         "approximately 7.8E+08 points (3.7E+10 bytes) in size.  Supported record size is limited to 2.0E+08 points."},
    };
    for (const CASE& k : cases) {
        SCOPED_TRACE(k.duration_type);
        host.lines.clear();
        auto c = context(NO_DIALOG, {{"Device ID", "60101.000708"}, {"Measure Stability", "True"},
                                     {"Stability Ch", "0-1,2-1,0-2"}, {"BW Index", "2"}, {"Output Decimation", "2"},
                                     {"Duration Type", k.duration_type}, {"Duration", k.duration}});
        EXPECT_EQ(c->validate_setup(), k.accepted) << host.dump();
        EXPECT_TRUE(host.has(k.kind, k.text)) << host.dump();
    }
}

TEST_F(NordaneSetup, FftWindowAndCrossId)
{
    auto c = context(0x20000000 | NO_DIALOG, {{"Device ID", "60101.000707"}, {"FFT Win #", "1"}, {"Overlapped", "True"},
                                              {"Measure Stability", "True"}, {"Stability Ch", "0-1,2-3"},
                                              {"Cross Stability Metrics", "True"}, {"Duration", "10"}});
    ASSERT_TRUE(c->validate_setup()) << host.dump();
    EXPECT_EQ(value(*c, "FFT Window"), "Hann");
    EXPECT_EQ(value(*c, "Overlap %"), "50");
    const std::string id = value(*c, "Cross ID");
    EXPECT_NE(id.find(".60101.000707"), std::string::npos) << id;
    c->option_store.put("FFT Win #", "0");
    c->option_store.put("Overlapped", "False");
    c->option_store.put("Stability Ch", "0-1");
    ASSERT_TRUE(c->validate_setup());
    EXPECT_EQ(value(*c, "FFT Window"), "Flat top");
    EXPECT_EQ(value(*c, "Overlap %"), "0");
    EXPECT_EQ(value(*c, "Cross ID"), "");
}

TEST_F(NordaneSetup, TheDeviceListShowsClaimedUnitsInUseAndFollowsArrivals)
{
    PLUGGED_UNIT a("60101.000710");
    PLUGGED_UNIT b("60101.000711+JL1");
    CLAIM_RESULT result;
    auto claim = claim_device("60101.000710", result);
    ASSERT_EQ(result, CLAIM_RESULT::HELD);
    auto c = context(0, {});
    c->enumerate_or_wait();
    bool changed = false;
    std::vector<std::string> list = c->device_list_copy(&changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(list[0], "Nordane 6640A (60101.000710) (In use)");
    EXPECT_EQ(list[1], "Nordane 6640A (60101.000711 JL1)");
    EXPECT_EQ(list[2], "");
    // Without a chosen unit, a start takes the first one that no run holds.
    auto start = context(NO_DIALOG, {});
    ASSERT_TRUE(start->validate_setup()) << host.dump();
    EXPECT_EQ(value(*start, "Device ID"), "60101.000711");
    claim.reset();
    {
        PLUGGED_UNIT later("60101.000712");
        c->start_device_enum();
        c->start_device_enum();   // during a pass: one more is queued
        c->wait_for_enumeration();
        list = c->device_list_copy(&changed);
        EXPECT_TRUE(changed);
        EXPECT_NE(std::find(list.begin(), list.end(), "Nordane 6640A (60101.000712)"), list.end());
        EXPECT_NE(std::find(list.begin(), list.end(), "Nordane 6640A (60101.000710)"), list.end());
    }
    c->enumerate_or_wait();
    list = c->device_list_copy();
    EXPECT_EQ(std::find(list.begin(), list.end(), "Nordane 6640A (60101.000712)"), list.end());
    EXPECT_TRUE(host.has('D', "   Removed Nordane 6640A (60101.000712) from device list\n"));
}

// Another scan, of this or another program, holds a free unit's interface for a look: a scan
// meanwhile lists the unit free and asks it nothing, where its claim would be refused.
TEST_F(NordaneSetup, AUnitThatAnotherScanLooksAtIsListedFreeAndTaken)
{
    PLUGGED_UNIT unit("60101.000714");
    CLAIM_RESULT result;
    const auto turn = take_look_turn("60101.000714", result);
    ASSERT_EQ(result, CLAIM_RESULT::HELD);
    const auto look = held_by_another_run("60101.000714", false);
    traffic_of("60101.000714");
    auto c = context(NO_DIALOG, {});
    ASSERT_TRUE(c->validate_setup()) << host.dump();
    EXPECT_EQ(value(*c, "Device ID"), "60101.000714");
    EXPECT_EQ(c->device_list_copy()[0], "Nordane 6640A (60101.000714)");
    EXPECT_EQ(traffic_of("60101.000714").claims, 0u);
}

// Two starts that name no unit, the second listing the units before the first took one: the first
// takes the first unit, claimed by name with the choice, and the second, finding that claim on
// it, takes the next unit instead of choosing one it would be refused. With every unit held a
// start says so for each unit; the unit of a start refused later in its checks is let go.
TEST_F(NordaneSetup, StartsThatNameNoUnitTakeTheFreeUnitsInTurn)
{
    PLUGGED_UNIT a("60101.000720");
    PLUGGED_UNIT b("60101.000721");
    auto second = context(NO_DIALOG, {});
    second->enumerate_or_wait();
    EXPECT_EQ(second->device_list_copy()[0], "Nordane 6640A (60101.000720)");
    auto first = context(NO_DIALOG, {});
    ASSERT_TRUE(first->validate_setup()) << host.dump();
    EXPECT_EQ(value(*first, "Device ID"), "60101.000720");
    ASSERT_TRUE(second->validate_setup()) << host.dump();
    EXPECT_EQ(value(*second, "Device ID"), "60101.000721");
    for (const char* unit : {"60101.000720", "60101.000721"}) {
        CLAIM_RESULT result;
        EXPECT_FALSE(claim_device(unit, result)) << unit;
        EXPECT_EQ(result, CLAIM_RESULT::HELD_ELSEWHERE) << unit;
    }

    auto third = context(NO_DIALOG, {});
    EXPECT_FALSE(third->validate_setup());
    EXPECT_TRUE(host.has('F', "Error: Nordane 60101.000720 is already in use\nNordane 60101.000721 is already in use"))
        << host.dump();
    EXPECT_FALSE(host.has('F', "No available instrument detected"));

    first.reset();
    auto refused = context(NO_DIALOG, {{"Auto Input", "False"}, {"Auto Ref", "True"}});
    EXPECT_FALSE(refused->validate_setup());
    EXPECT_EQ(value(*refused, "Device ID"), "60101.000720");
    EXPECT_FALSE(device_claimed("60101.000720"));
}

// A refused lock folder leaves the bus as it is: a real bus lists and lends its units whatever
// stands in the program's lock folder's place, so the scan's look claims a unit's interface and
// asks it as ever and lists it free, and a start that names none says why no run can claim one,
// naming the folder, where it said that no instrument was detected. A unit whose own claim file is
// refused is passed over for the next free one.
TEST_F(NordaneSetup, ARefusedLockFolderHidesNoUnitAndAStartThatNamesNoneSaysWhy)
{
    PLUGGED_UNIT unit("60101.000730");
    for (const PlantedLocks::CASE& c : PlantedLocks::CASES) {
        if (!PlantedLocks::can_plant(c) || !PlantedLocks::refuses_folder(c))
            continue;
        SCOPED_TRACE(c.what);
        const PlantedLocks planted(c, "unused.lock");
        host.lines.clear();
        traffic_of("60101.000730");
        auto start = context(NO_DIALOG, {});
        EXPECT_FALSE(start->validate_setup());
        EXPECT_EQ(start->device_list_copy()[0], "Nordane 6640A (60101.000730)");
        const USB_SIM_TRAFFIC looked = traffic_of("60101.000730");
        EXPECT_GE(looked.claims, 1u);
        EXPECT_EQ(looked.refused, 0u);
        EXPECT_GE(looked.interface_requests, 1u);
        EXPECT_TRUE(host.has('F', "Error: " + planted.refusal())) << host.dump();
        EXPECT_FALSE(host.has('F', "No available instrument detected"));
        EXPECT_TRUE(planted.nothing_made_through_a_link());
    }
    PLUGGED_UNIT next("60101.000731");
    const PlantedLocks fifo(PlantedLocks::CASES[7], "varnex-claim-60101.000730.lock");
    ASSERT_EQ(PlantedLocks::CASES[7].kind, PlantedLocks::FIFO_AT_LOCK);
    auto start = context(NO_DIALOG, {});
    EXPECT_TRUE(fifo.returns_in_time([&] { EXPECT_TRUE(start->validate_setup()) << host.dump(); }));
    EXPECT_EQ(value(*start, "Device ID"), "60101.000731");
    auto none_left = context(NO_DIALOG, {});
    host.lines.clear();
    EXPECT_FALSE(none_left->validate_setup());
    EXPECT_TRUE(host.has('F', "Error: " + fifo.refusal() + "\nNordane 60101.000731 is already in use")) << host.dump();
}

// Start racing an enumeration: validate_setup waits for the running pass instead of failing.
TEST_F(NordaneSetup, ValidationWaitsForARunningEnumeration)
{
    PLUGGED_UNIT unit("60101.000713");
    for (int i = 0; i < 20; ++i) {
        auto c = context(NO_DIALOG, {});
        c->start_device_enum();
        EXPECT_TRUE(c->validate_setup()) << host.dump();
        EXPECT_EQ(value(*c, "Device ID"), "60101.000713");
    }
}

}  // namespace
