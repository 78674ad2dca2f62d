// The checks of a Calvaro set-up and the option values they derive, on a fake instrument list;
// boxes and questions answered through the dialog test hooks.
#include <gtest/gtest.h>

#include "calvaro/front/acq_context.h"
#include "calvaro/host/host_binding.h"
#include "platform/sys/device_claim.h"
#include "platform/ui/dialog.h"
#include "platform/ui/ui_fixture.h"
#include "platform/ui/ui_test.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<std::string> failures;
std::vector<FOUND_DEVICE> attached;
int scans = 0;

void record_failure(const char* fmt, ...)
{
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    failures.emplace_back(text);
}

// The failure reported last; a start that reported none fails its check here, not the program.
std::string last_failure()
{
    return failures.empty() ? "(no failure reported)" : failures.back();
}

std::vector<FOUND_DEVICE> fake_scan()
{
    ++scans;
    return attached;
}

constexpr uint32_t NO_DIALOG = 0x1;
constexpr uint32_t BY_SCRIPT = 0x10000000;

class SetupValidation : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        failures.clear();
        scans = 0;
        attached = {{"Brisvale 77300A (58526 447544)", false}};
        calvaro_host.failure_printf = record_failure;
        calvaro_device_scan = fake_scan;
        prepare_acq_option_texts(false);
    }
    void TearDown() override
    {
        calvaro_host.failure_printf = VX_failure_printf;
        UiTest::TearDown();
    }

    // A context whose options were set by the given lines, as the option file would set them.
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
};

// Rows 1 and 2 enabled, row 2 against row 1 for stability: one expression; Duration counts
// samples (Duration Type 0) so that the record holds exactly Duration points.
std::vector<std::pair<const char*, const char*>> points(const char* count)
{
    return {{"Ch 3 Enabled", "False"}, {"Ch 4 Enabled", "False"}, {"Ch 2 Stability Ref", "0"},
            {"Duration Type", "0"},    {"Output Decimation", "1"}, {"Duration", count},
            {"Measure PM Noise", "False"}, {"Measure AM Noise", "False"}};
}

void answer(int button, std::string* text = nullptr, std::string* title = nullptr)
{
    ui_test_expect_modal([=](ModalUnderTest& m) {
        if (text)
            *text = m.text();
        if (title)
            *title = m.title();
        EXPECT_TRUE(m.press(button));
    });
}

TEST_F(SetupValidation, StabilityPairsAndReferencesFollowTheRows)
{
    struct Case {
        const char* refs[4];
        const char* stability;
        const char* ref_ch;
        const char* count;
    };
    const Case cases[] = {
        {{"0", "0", "0", "0"}, "2-1,3-1,4-1", "1,1,1", "3"},
        {{"0", "0", "1", "2"}, "2-1,3-2,4-3", "1,2,3", "3"},
        {{"1", "0", "0", "3"}, "1-2,2-1,3-1", "2,1,1", "3"},
    };
    for (const Case& k : cases) {
        auto c = context(NO_DIALOG, {{"Ch 1 Stability Ref", k.refs[0]}, {"Ch 2 Stability Ref", k.refs[1]},
                                     {"Ch 3 Stability Ref", k.refs[2]}, {"Ch 4 Stability Ref", k.refs[3]},
                                     {"Measure PM Noise", "False"}, {"Measure AM Noise", "False"}});
        ASSERT_TRUE(c->validate_setup(false)) << k.stability;
        EXPECT_EQ(value(*c, "Stability Ch"), k.stability);
        EXPECT_EQ(value(*c, "Ref Ch"), k.ref_ch);
        EXPECT_EQ(value(*c, "Stability Channel Count"), k.count);
    }
}

TEST_F(SetupValidation, RefusalsAreReportedAsFailureLinesWithoutADialog)
{
    struct Case {
        std::vector<std::pair<const char*, const char*>> options;
        const char* message;
    };
    const std::vector<Case> cases = {
        {{{"Ch 1 Enabled", "False"}, {"Ch 2 Enabled", "False"}, {"Ch 3 Enabled", "False"}, {"Ch 4 Enabled", "False"}},
         "Error: No measurement channels have been enabled"},
        {{{"Ch 2 Stability Ref", "1"}, {"Ch 3 Stability Ref", "2"}, {"Ch 4 Stability Ref", "3"}},
         "Error: At least one input channel must have a valid 'Stability reference' channel assignment"},
        {{{"Ch 1 Noise Ref", "1"}, {"Ch 2 Noise Ref", "0"}, {"Ch 3 Noise Ref", "0"}},
         "Error: When AM or phase noise measurements are enabled, two noise reference input channels must be "
         "specified"},
        {{{"Output Decimation", "0"}}, "Error: Output Decimation must be an integer value from 1 to 1000000000"},
    };
    for (const Case& k : cases) {
        failures.clear();
        auto c = context(NO_DIALOG, k.options);
        EXPECT_FALSE(c->validate_setup(false));
        ASSERT_EQ(failures.size(), 1u) << k.message;
        EXPECT_EQ(failures[0], k.message);
    }
    EXPECT_TRUE(ui_test_messages().empty());
}

TEST_F(SetupValidation, WithoutStabilityTheSelfReferencedRowsPass)
{
    auto c = context(NO_DIALOG, {{"Measure Stability", "False"}, {"Ch 2 Stability Ref", "1"},
                                 {"Ch 3 Stability Ref", "2"}, {"Ch 4 Stability Ref", "3"}});
    EXPECT_TRUE(c->validate_setup(false));
    EXPECT_EQ(value(*c, "Stability Ch"), "");
    EXPECT_EQ(value(*c, "Stability Channel Count"), "0");
}

TEST_F(SetupValidation, ADialogShowsTheRefusalInABox)
{
    auto c = context(0, {{"Ch 2 Stability Ref", "1"}, {"Ch 3 Stability Ref", "2"}, {"Ch 4 Stability Ref", "3"}});
    std::string text, title;
    answer(id_ok, &text, &title);
    EXPECT_FALSE(c->validate_setup(true));
    EXPECT_EQ(title, "Error");
    EXPECT_EQ(text, "At least one input channel must have a valid 'Stability reference' channel assignment");
    EXPECT_TRUE(failures.empty());
}

TEST_F(SetupValidation, LargeRecordsAreAskedAboutOncePerSizeAndHugeOnesRefused)
{
    auto c = context(NO_DIALOG, points("20000000"));
    EXPECT_TRUE(c->validate_setup(false));  // no question
    EXPECT_EQ(value(*c, "$last_n_TIC_points"), "20000000");

    c->option_store.put("Duration", "20000001");
    answer(id_no);
    EXPECT_FALSE(c->validate_setup(false));
    answer(id_yes);
    EXPECT_TRUE(c->validate_setup(false));
    EXPECT_TRUE(c->validate_setup(false));  // the same size is not asked again
    EXPECT_EQ(value(*c, "$last_n_TIC_points"), "20000001");

    c->option_store.put("Duration", "2000000000");
    std::string text;
    answer(id_yes, &text);
    EXPECT_TRUE(c->validate_setup(false));
    EXPECT_EQ(text.rfind("The phase record associated with the requested measurement duration and data rate will be "
                         "approximately 2.0E+09 points (9.6E+10 bytes)",
                         0),
              0u);

    c->option_store.put("Duration", "2000000001");
    answer(id_ok, &text);
    EXPECT_FALSE(c->validate_setup(false));
    EXPECT_NE(text.find("Supported record size is limited to 2.0E+09 points."), std::string::npos);
}

TEST_F(SetupValidation, AScriptRunIsNeverAskedButItsSizeIsKept)
{
    auto c = context(NO_DIALOG | BY_SCRIPT, points("3000000000"));
    EXPECT_TRUE(c->validate_setup(false));
    EXPECT_EQ(value(*c, "$last_n_TIC_points"), "2147483647");
    c->option_store.put("Duration", "30000000");
    EXPECT_TRUE(c->validate_setup(false));
    EXPECT_EQ(value(*c, "$last_n_TIC_points"), "30000000");
}

TEST_F(SetupValidation, DurationAsASampleCountIsRoundedHalfAwayFromZero)
{
    auto c = context(NO_DIALOG, points("1000.5"));
    EXPECT_TRUE(c->validate_setup(false));
    EXPECT_EQ(value(*c, "$last_n_TIC_points"), "1001");
    c.reset();   // lets the unit it took go
    // Five minutes at 5 ms (Rate Index 6) with Output Decimation 2 on the pairs 2-1 and 3-1.
    auto d = context(NO_DIALOG, {{"Duration", "5"}, {"Ch 2 Stability Ref", "0"}, {"Measure PM Noise", "False"},
                                 {"Measure AM Noise", "False"}});
    EXPECT_TRUE(d->validate_setup(false));
    EXPECT_EQ(value(*d, "Stability Channel Count"), "2");
    EXPECT_EQ(value(*d, "$last_n_TIC_points"), std::to_string(5 * 60 * 200 / 2 * 2));
}

TEST_F(SetupValidation, NoiseFlagsFollowTheNumberOfNoisePairsAndTheRole)
{
    struct Case {
        const char* role;
        bool second_pair;
        const char* ok;
        const char* fft1;
    };
    const Case cases[] = {{"1", true, "True", "4-2"}, {"1", false, "False", ""}, {"0", false, "True", ""}};
    for (const Case& k : cases) {
        auto c = context(NO_DIALOG, {{"Role", k.role}, {"Ch 4 Noise Ref", k.second_pair ? "1" : "3"}});
        ASSERT_TRUE(c->validate_setup(false));
        EXPECT_EQ(value(*c, "FFT 0"), "3-1");
        EXPECT_EQ(value(*c, "FFT 1"), k.fft1);
        EXPECT_EQ(value(*c, "$PM_OK"), k.ok);
        EXPECT_EQ(value(*c, "$AM_OK"), k.ok);
    }
}

TEST_F(SetupValidation, WindowEstimatorAndCrossId)
{
    auto c = context(NO_DIALOG, {{"FFT Win #", "1"}, {"Overlapped", "True"}, {"Syx Estimator #", "2"}});
    ASSERT_TRUE(c->validate_setup(false));
    EXPECT_EQ(value(*c, "FFT Window"), "Hann");
    EXPECT_EQ(value(*c, "Overlap %"), "50");
    EXPECT_EQ(value(*c, "Syx Estimator"), "max(I,0+)");
    EXPECT_EQ(value(*c, "Auto DUT"), "True");
    EXPECT_EQ(value(*c, "Cross ID"), "");  // role 1
    c.reset();   // lets the unit it took go

    auto d = context(NO_DIALOG, {{"Role", "7"}, {"FFT Win #", "0"}, {"Syx Estimator #", "5"}});
    ASSERT_TRUE(d->validate_setup(false));
    EXPECT_EQ(value(*d, "FFT Window"), "Flat top");
    EXPECT_EQ(value(*d, "Overlap %"), "0");  // not overlapped
    EXPECT_EQ(value(*d, "Syx Estimator"), "Undef");
    const std::string id = value(*d, "Cross ID");
    EXPECT_EQ(id.substr(id.find('.', id.find('.') + 1)), ".58526");
}

TEST_F(SetupValidation, CrossAdevFollowsRoleAndPreference)
{
    struct Case {
        const char* role;
        const char* prefer;
        bool enabled;
    };
    const Case cases[] = {{"7", "False", true}, {"2", "False", false}, {"2", "True", true}, {"3", "True", true},
                          {"1", "True", false}, {"0", "True", true}, {"0", "False", false}};
    for (const Case& k : cases) {
        auto c = context(NO_DIALOG, {{"Role", k.role}, {"Prefer Cross ADEV", k.prefer}, {"Ch 4 Stability Ref", "0"}});
        EXPECT_EQ(c->cross_adev_enabled(), k.enabled) << k.role << " " << k.prefer;
    }
    for (const char* ch3 : {"2", "0"}) {
        auto manual = context(NO_DIALOG, {{"Role", "0"}, {"Ch 3 Stability Ref", ch3}});  // Ch 4 on itself
        EXPECT_FALSE(manual->cross_adev_enabled());
    }
}

TEST_F(SetupValidation, ThreeCorneredHatNeedsATraceHistoryOfOne)
{
    auto refused = context(NO_DIALOG, {{"Role", "6"}, {"Trace History", "2"}});
    EXPECT_FALSE(refused->check_three_cornered_hat());
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], "Error: 3-cornered hat measurements require the Trace History field in the Additional "
                           "Options dialog to be set to 1");
    EXPECT_TRUE(context(NO_DIALOG, {{"Role", "6"}, {"Trace History", "1"}})->check_three_cornered_hat());
    EXPECT_TRUE(context(NO_DIALOG, {{"Role", "4"}, {"Trace History", "9"}})->check_three_cornered_hat());
}

TEST_F(SetupValidation, InstrumentsAreChosenFromTheList)
{
    // The first free one when no Device ID is given.
    attached = {{"Brisvale 77300A (11111 W1)", true}, {"Brisvale 77300A (22222)", false}};
    auto c = context(NO_DIALOG, {});
    ASSERT_TRUE(c->validate_setup(false));
    EXPECT_EQ(value(*c, "Device ID"), "22222");
    EXPECT_EQ(value(*c, "Options"), "");
    EXPECT_EQ(value(*c, "Instrument"), "Brisvale 77300A");

    // Every entry containing the Device ID, in any case, is selected in turn: the last stays.
    attached = {{"Brisvale 77300A (ab123 X)", false}, {"Brisvale 77300A (AB123 Y)", false}};
    auto d = context(NO_DIALOG, {{"Device ID", "Ab123"}});
    ASSERT_TRUE(d->validate_setup(false));
    EXPECT_EQ(value(*d, "Device ID"), "AB123");
    EXPECT_EQ(value(*d, "Options"), "Y");

    // None free after a second look: the units present are named as in use.
    attached = {{"Brisvale 77300A (11111)", true}};
    scans = 0;
    auto e = context(NO_DIALOG, {});
    EXPECT_FALSE(e->validate_setup(false));
    EXPECT_EQ(scans, 2);
    EXPECT_EQ(last_failure(), "Error: 77300A 11111 is already in use");

    // None present.
    attached = {};
    EXPECT_FALSE(context(NO_DIALOG, {})->validate_setup(false));
    EXPECT_EQ(last_failure(), "Error: No available instrument detected");
}

// Starts that name no unit, on a list scanned before any of them claimed its unit: each takes the
// first unit it can claim by name, with the choice, so the second passes over the first's unit
// for the next one instead of choosing a unit its run would be refused; a third, with every unit
// held, names them. The unit of a start refused later in its checks is let go.
TEST_F(SetupValidation, StartsThatNameNoUnitTakeTheFreeUnitsInTurn)
{
    attached = {{"Brisvale 77300A (58970.000721 W1)", false}, {"Brisvale 77300A (58970.000722)", false}};
    auto first = context(NO_DIALOG, {});
    ASSERT_TRUE(first->validate_setup(false));
    EXPECT_EQ(value(*first, "Device ID"), "58970.000721");
    EXPECT_EQ(value(*first, "Options"), "W1");
    auto second = context(NO_DIALOG, {});
    ASSERT_TRUE(second->validate_setup(false));
    EXPECT_EQ(value(*second, "Device ID"), "58970.000722");
    for (const char* unit : {"58970.000721", "58970.000722"}) {
        CLAIM_RESULT result;
        EXPECT_FALSE(claim_device(unit, result)) << unit;
        EXPECT_EQ(result, CLAIM_RESULT::HELD_ELSEWHERE) << unit;
    }

    EXPECT_FALSE(context(NO_DIALOG, {})->validate_setup(false));
    EXPECT_EQ(last_failure(), "Error: 77300A 58970.000721 is already in use\n77300A 58970.000722 is already in use");

    first.reset();
    auto refused = context(NO_DIALOG, {{"Ch 1 Enabled", "False"}, {"Ch 2 Enabled", "False"}, {"Ch 3 Enabled", "False"},
                                       {"Ch 4 Enabled", "False"}});
    EXPECT_FALSE(refused->validate_setup(false));
    EXPECT_EQ(last_failure(), "Error: No measurement channels have been enabled");
    EXPECT_EQ(value(*refused, "Device ID"), "58970.000721");
    EXPECT_FALSE(device_claimed("58970.000721"));
}

TEST(DeviceList, EntriesAndSelection)
{
    EXPECT_EQ(device_entry_text("77300a", "58526:447544 W7 X"), "Brisvale 77300A (58526 W7 X)");
    EXPECT_EQ(device_entry_text("Other", "99"), "Other (99)");
    ACQ_CONTEXT c(NO_DIALOG);
    c.select_device("(Brisvale 77300A not detected)");
    EXPECT_STREQ(c.settings->device_id.value, "");
    c.select_device("Sidecar (77 opt)");
    EXPECT_STREQ(c.settings->device_id.value, "77");
    EXPECT_STREQ(c.settings->options.value, "opt");
    EXPECT_STREQ(c.settings->instrument.value, "Sidecar");
}

// An instrument keeps its slot while it stays attached, and its in-use mark follows the scans.
TEST(DeviceList, AnInstrumentKeepsItsSlotAndItsInUseMarkFollowsTheScans)
{
    calvaro_device_scan = fake_scan;
    ACQ_CONTEXT c(NO_DIALOG);
    attached = {{"A (1)", false}, {"B (2)", false}};
    ++c.live_thread_active;
    c.enumerate_devices();
    attached = {{"B (2)", true}, {"C (3)", true}};
    ++c.live_thread_active;
    c.enumerate_devices();
    bool changed = false;
    const std::vector<DEVICE_LIST_ENTRY> list = c.device_list_copy(&changed);
    EXPECT_TRUE(changed);
    EXPECT_STREQ(list[0].name, "C (3)");  // the first free entry, where A was
    EXPECT_TRUE(list[0].in_use);
    EXPECT_STREQ(list[1].name, "B (2)");
    EXPECT_TRUE(list[1].in_use);
    EXPECT_EQ(c.live_thread_active.load(), 0);
}

}  // namespace
