// Dialog-bound stores on real widgets, driven by control ID: validation messages, limits,
// hidden and disabled controls, check boxes, combo indexes and option members.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/dialog_store.h"
#include "platform/ui/dialog.h"
#include "platform/ui/ui_app.h"
#include "platform/ui/ui_fixture.h"
#include "platform/ui/ui_test.h"

namespace {

enum { ID_COUNT = 401, ID_SPAN, ID_NAME, ID_LOUD, ID_MODE, ID_FREE, ID_EXTRA };

const ControlSpec controls[] = {
    {ID_COUNT, ControlKind::edit, "", 5, 5, 60, 12},
    {ID_SPAN, ControlKind::edit, "", 5, 20, 60, 12},
    {ID_NAME, ControlKind::edit, "", 5, 35, 60, 12},
    {ID_LOUD, ControlKind::check_box, "Loud", 5, 50, 60, 10},
    {ID_MODE, ControlKind::combo_box, nullptr, 5, 65, 60, 40},
    {ID_FREE, ControlKind::edit, "", 5, 80, 60, 12},
    {ID_EXTRA, ControlKind::edit, "", 5, 95, 60, 12},
    {id_cancel, ControlKind::button, "Close", 80, 110, 40, 14},
};
const DialogSpec spec = {"Options", 130, 130, controls, std::size(controls)};

// Runs the body on the open dialog, then closes it.
void with_dialog(const std::function<void(UiDialog*)>& body)
{
    ui_test_expect_modal([&](ModalUnderTest& m) {
        body(m.dialog());
        m.press(id_cancel);
    });
    dialog_run(spec, nullptr, nullptr, nullptr);
}

// Expects the next message box to be the error with that text, and closes it.
void expect_error(const std::string& text)
{
    ui_test_expect_modal([text](ModalUnderTest& m) {
        EXPECT_EQ(m.title(), "Error");
        EXPECT_EQ(m.text(), text);
        m.press(id_ok);
    });
}

KVDLGFIELD* bind(KVDLGFIELD* e, int kind, int id, const char* caption, const char* min, const char* max,
                 const char* def)
{
    e->kind = kind;
    e->ctrl_ID = id;
    set_field_text(e->caption, caption);
    set_field_text(e->min_text, min);
    set_field_text(e->max_text, max);
    set_field_text(e->default_text, def);
    return e;
}

class DialogStoreTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        bind(store.addnum("Count", &count, "10"), KVDLG_INTEGER, ID_COUNT, "Count", "1", "1000", "10");
        bind(store.adddbl("Span", &span, "1"), KVDLG_NUMBER, ID_SPAN, "Span", "|1e-3", "|10", "1");
        bind(store.addstr("Name", name, "dut"), KVDLG_TEXT, ID_NAME, "Name", "", "", "");
        bind(store.addbool("Loud", &loud, "False"), KVDLG_CHECK, ID_LOUD, "Loud", "", "", "");
        KVDLGFIELD* mode = bind(store.addnum("Mode", &mode_index, "7"), KVDLG_COMBO, ID_MODE, "Mode", "", "", "");
        set_field_text(mode->choices, "A\n\nB\nC\n");
    }
    KVBASE store;
    int32_t count = 0;
    double span = 0;
    char name[64] = {};
    bool loud = false;
    int32_t mode_index = 0;
};

TEST_F(DialogStoreTest, ToDialogShowsEveryEntryAndFromDialogStoresItBack)
{
    with_dialog([&](UiDialog* d) {
        store.to_dialog(d, true, false);
        EXPECT_EQ(dialog_text(d, ID_COUNT), "10");
        EXPECT_EQ(dialog_text(d, ID_SPAN), "1");
        EXPECT_EQ(dialog_text(d, ID_NAME), "dut");
        EXPECT_EQ(dialog_check(d, ID_LOUD), 0);
        // Several "\n" in a row are one separator; a stored 7 is past the end: the last choice.
        ASSERT_EQ(dialog_item_count(d, ID_MODE), 3);
        EXPECT_EQ(dialog_selection(d, ID_MODE), 2);

        bool changed = false;
        EXPECT_TRUE(store.from_dialog(d, &changed, false));
        EXPECT_TRUE(changed);   // the combo box's index 2 differs from the stored 7
        EXPECT_EQ(mode_index, 2);

        changed = false;
        EXPECT_TRUE(store.from_dialog(d, &changed, false));
        EXPECT_FALSE(changed);

        dialog_set_text(d, ID_COUNT, "+7");
        dialog_set_text(d, ID_SPAN, "-5");
        dialog_set_text(d, ID_NAME, "osc 2");
        dialog_set_check(d, ID_LOUD, 1);
        dialog_set_selection(d, ID_MODE, 1);
        EXPECT_TRUE(store.from_dialog(d, &changed, false));
        EXPECT_TRUE(changed);
        EXPECT_EQ(count, 7);
        EXPECT_STREQ(store.find("Count")->str(), "7");
        EXPECT_DOUBLE_EQ(span, -5);
        EXPECT_STREQ(name, "osc 2");
        EXPECT_TRUE(loud);
        EXPECT_STREQ(store.find("Loud")->str(), "True");
        EXPECT_EQ(mode_index, 1);
    });
}

TEST_F(DialogStoreTest, TheSixValidationMessages)
{
    struct Case {
        int id;
        const char* text;
        bool with_default;
        const char* message;
    };
    const Case cases[] = {
        {ID_COUNT, "12a", true, "Count must be an integer value from 1 to 1000 (default = 10)"},
        {ID_COUNT, "12.4", false, "Count must be an integer value from 1 to 1000"},
        {ID_COUNT, "1001", true, "Count out of range (1001): enter a value from 1 to 1000 (default = 10)"},
        {ID_SPAN, "-20", false, "Span out of range (-20): enter a value from |1e-3 to |10"},
        {ID_SPAN, "", true, "Span invalid: enter a value from |1e-3 to |10 (default = 1)"},
        {ID_COUNT, "", false, "Count invalid: enter a value from 1 to 1000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        KVDLGFIELD* e = store.find(c.id == ID_COUNT ? "Count" : "Span");
        set_field_text(e->default_text, c.with_default ? (c.id == ID_COUNT ? "10" : "1") : "");
        with_dialog([&](UiDialog* d) {
            store.to_dialog(d, true, false);
            dialog_set_text(d, ID_NAME, "changed");
            dialog_set_text(d, c.id, c.text);
            expect_error(c.message);
            bool changed = false;
            EXPECT_FALSE(store.from_dialog(d, &changed, false));
            EXPECT_EQ(dialog_focus_id(d), c.id);
            // Nothing is stored when a control fails, not even the valid ones before it.
            EXPECT_FALSE(changed);
            EXPECT_STREQ(name, "dut");
        });
        EXPECT_STREQ(store.last_error, c.message);
    }
}

TEST_F(DialogStoreTest, IntegerLimitsAllowOneHundredthOfSlack)
{
    KVDLGFIELD* e = store.find("Count");
    set_field_text(e->max_text, "10");
    EXPECT_EQ(e->check_range("10.005"), nullptr);
    EXPECT_STREQ(e->check_range("10.02"), "10");
    EXPECT_EQ(e->check_range("0.995"), nullptr);
    EXPECT_STREQ(e->check_range("0.98"), "1");
    EXPECT_STREQ(e->check_range(""), "10");   // the default
    KVDLGFIELD* span_entry = store.find("Span");
    EXPECT_EQ(span_entry->check_range("-5"), nullptr);
    EXPECT_STREQ(span_entry->check_range("-20"), "|10");
    EXPECT_STREQ(span_entry->check_range("0.0001"), "|1e-3");
    EXPECT_EQ(store.find("Name")->check_range("anything"), nullptr);   // only numbers are tested
}

TEST_F(DialogStoreTest, AnEmptyLimitIsNoLimit)
{
    double level = 0;
    KVDLGFIELD* e = bind(store.adddbl("Level", &level, "50"), KVDLG_NUMBER, ID_FREE, "Level", "", "", "");
    KVDLGFIELD* upper_only = bind(store.addnum("Upper", nullptr, "-40"), KVDLG_INTEGER, ID_EXTRA, "Upper", "", "100", "");
    EXPECT_EQ(e->check_range(), nullptr);
    EXPECT_EQ(e->check_range("-1e300"), nullptr);
    EXPECT_EQ(upper_only->check_range(), nullptr);
    EXPECT_STREQ(upper_only->check_range("101"), "100");
    with_dialog([&](UiDialog* d) {
        store.to_dialog(d, true, false);
        EXPECT_EQ(dialog_text(d, ID_FREE), "50");   // not wiped
        EXPECT_EQ(dialog_text(d, ID_EXTRA), "-40");
        dialog_set_text(d, ID_FREE, "123456");
        dialog_set_text(d, ID_EXTRA, "-99999");
        EXPECT_TRUE(store.from_dialog(d, nullptr, false));
        EXPECT_DOUBLE_EQ(level, 123456);
        EXPECT_STREQ(upper_only->str(), "-99999");
        // An empty field with a limit missing is stored empty, not refused.
        dialog_set_text(d, ID_FREE, "");
        EXPECT_TRUE(store.from_dialog(d, nullptr, false));
        EXPECT_STREQ(e->str(), "");
    });
}

TEST_F(DialogStoreTest, NonNumericTextInANumericFieldIsOutOfRange)
{
    with_dialog([&](UiDialog* d) {
        store.to_dialog(d, true, false);
        dialog_set_text(d, ID_SPAN, "abc");
        expect_error("Span out of range (abc): enter a value from |1e-3 to |10 (default = 1)");
        EXPECT_FALSE(store.from_dialog(d, nullptr, false));
        EXPECT_DOUBLE_EQ(span, 1);
        // A stored value that is no number is shown as the default.
        store.put("Span", "junk");
        store.to_dialog(d, false, false);
        EXPECT_EQ(dialog_text(d, ID_SPAN), "1");
        EXPECT_STREQ(store.find("Span")->str(), "1");
    });
}

TEST_F(DialogStoreTest, OutOfRangeValuesAreReplacedWhenShown)
{
    store.put("Count", "5000");
    store.put("Span", "0.00001");
    with_dialog([&](UiDialog* d) {
        store.to_dialog(d, false, false);
        EXPECT_EQ(dialog_text(d, ID_COUNT), "1000");
        EXPECT_EQ(count, 1000);
        EXPECT_EQ(dialog_text(d, ID_SPAN), "|1e-3");   // the limit's text, as it is written
    });
}

TEST_F(DialogStoreTest, HiddenControlsAreNeitherValidatedNorStored)
{
    with_dialog([&](UiDialog* d) {
        store.to_dialog(d, true, false);
        dialog_set_text(d, ID_COUNT, "bad");
        dialog_set_text(d, ID_NAME, "hidden name");
        dialog_show(d, ID_COUNT, false);
        dialog_show(d, ID_NAME, false);
        EXPECT_TRUE(store.from_dialog(d, nullptr, false));
        EXPECT_EQ(count, 10);
        EXPECT_STREQ(name, "dut");
    });
}

TEST_F(DialogStoreTest, DisabledControlsWithReadEnabledAreNotTestedOrStored)
{
    with_dialog([&](UiDialog* d) {
        store.to_dialog(d, true, false);
        dialog_set_text(d, ID_SPAN, "");
        dialog_enable(d, ID_SPAN, false);
        dialog_set_text(d, ID_NAME, "kept out");
        dialog_enable(d, ID_NAME, false);
        EXPECT_TRUE(store.from_dialog(d, nullptr, true));
        EXPECT_FALSE(store.find("Span")->enabled);
        EXPECT_DOUBLE_EQ(span, 1);
        EXPECT_STREQ(name, "dut");

        // Enabled again by the flags on the next to_dialog with set_enabled.
        store.find("Span")->enabled = true;
        store.to_dialog(d, true, false);
        EXPECT_TRUE(dialog_is_enabled(d, ID_SPAN));
        EXPECT_FALSE(dialog_is_enabled(d, ID_NAME));
    });
}

TEST_F(DialogStoreTest, AnEmptyFieldOfADisabledControlIsNotReportedWithoutReadEnabled)
{
    with_dialog([&](UiDialog* d) {
        store.to_dialog(d, true, false);
        dialog_set_text(d, ID_SPAN, "");
        dialog_enable(d, ID_SPAN, false);
        EXPECT_TRUE(store.from_dialog(d, nullptr, false));
        EXPECT_STREQ(store.find("Span")->str(), "");
    });
}

TEST_F(DialogStoreTest, ListsOnlyRefillsTheComboBoxesAndNothingElse)
{
    with_dialog([&](UiDialog* d) {
        store.to_dialog(d, true, false);
        dialog_set_text(d, ID_COUNT, "77");
        dialog_set_selection(d, ID_MODE, 0);
        set_field_text(store.find("Mode")->choices, "X\nY");
        store.to_dialog(d, false, true);
        EXPECT_EQ(dialog_text(d, ID_COUNT), "77");
        ASSERT_EQ(dialog_item_count(d, ID_MODE), 2);
        EXPECT_EQ(dialog_item_text(d, ID_MODE, 1), "Y");
        EXPECT_EQ(dialog_selection(d, ID_MODE), -1);
        EXPECT_TRUE(store.from_dialog(d, nullptr, false));
        EXPECT_EQ(mode_index, 0);   // no selection stores 0
    });
}

TEST_F(DialogStoreTest, KvbaseShowsErrorsAndAcqOptsPrintsThem)
{
    expect_error("KVAL error: addnum(Count) already present");
    EXPECT_EQ(store.addnum("Count"), nullptr);

    ACQ_OPTS options;
    testing::internal::CaptureStdout();
    EXPECT_NE(options.addnum("X", nullptr, "1"), nullptr);
    EXPECT_EQ(options.addnum("X"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "KVAL error: addnum(X) already present\n");
    EXPECT_STREQ(options.last_error, "KVAL error: addnum(X) already present");
}

TEST_F(DialogStoreTest, OptionMembersRegisterAndRemoveTheirEntries)
{
    ACQ_OPTS options;
    {
        OPTION_MEMBER<int32_t> bins(options, {"Bins", "29", KVDLG_INTEGER, ID_COUNT, "Bins", "1", "100"});
        OPTION_MEMBER<double> rate(options, {"Rate", "2.5", KVDLG_NUMBER, ID_SPAN, "Rate", "0", "10"});
        OPTION_MEMBER<bool> loud_member(options, {"Loud", "True", KVDLG_CHECK, ID_LOUD, "Loud"});
        OPTION_MEMBER<char[OPTION_TEXT_SIZE]> label(options, {"Label", "run", KVDLG_TEXT, ID_NAME, "Label"});
        OPTION_MEMBER<int32_t> mode(options, {"Mode", "1", KVDLG_COMBO, ID_MODE, "Mode", nullptr, nullptr, "P\nQ"});
        EXPECT_EQ(options.count(), 5);
        EXPECT_EQ(bins.value, 29);
        EXPECT_DOUBLE_EQ(rate.value, 2.5);
        EXPECT_TRUE(loud_member.value);
        EXPECT_STREQ(label.value, "run");
        EXPECT_STREQ(bins.entry->max_text, "100");
        EXPECT_STREQ(bins.entry->default_text, "29");
        with_dialog([&](UiDialog* d) {
            options.to_dialog(d, true, false);
            EXPECT_EQ(dialog_selection(d, ID_MODE), 1);
            EXPECT_EQ(dialog_check(d, ID_LOUD), 1);
            dialog_set_text(d, ID_COUNT, "64");
            dialog_set_text(d, ID_NAME, "night run");
            EXPECT_TRUE(options.from_dialog(d, nullptr, false));
        });
        EXPECT_EQ(bins.value, 64);
        EXPECT_STREQ(label.value, "night run");
    }
    EXPECT_EQ(options.count(), 0);
}

}  // namespace
