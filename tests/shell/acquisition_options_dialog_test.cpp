// The acquisition options dialog driven by control ID, and the options store behind it.
#include <gtest/gtest.h>

#include "model/acquisition_options.h"
#include "model/development_mode.h"
#include "platform/ui/dialog.h"
#include "platform/ui/ui_fixture.h"
#include "shell/acquisition_options_dialog.h"
#include "settings/settings.h"
#include "settings/settings_store.h"

#include <cstring>

namespace {

constexpr int ROW2 = AUX_ROW_FIRST_ID + AUX_ROW_ID_STEP;   // row 2's Enable box

class AcquisitionOptionsDialogTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        reset_acquisition_options();
        INI_debug_mode = true;
        INI_defer_secs = 5;
        INI_autosave_mins = 10;
    }
    void TearDown() override
    {
        INI_debug_mode = false;
        dev_mode = 0;
        INI_defer_secs = 0;
        INI_autosave_mins = 0;
        UiTest::TearDown();
    }
    static ACQUISITION_OPTIONS& options() { return *acquisition_options(); }
};

TEST(AcquisitionOptionsStoreTest, FortyFourMembersInRowOrderWithTheirDefaults)
{
    ACQUISITION_OPTIONS& o = *reset_acquisition_options();
    EXPECT_EQ(acq_options_store, &o);
    ASSERT_EQ(o.count(), 44);
    EXPECT_STREQ(o.first()->name, "aux1_enable");
    const KVDLGFIELD* e = o.first();
    for (int i = 0; i < 11; ++i)
        e = o.next(e);
    EXPECT_STREQ(e->name, "aux2_enable");
    EXPECT_EQ(e->ctrl_ID, 1720);
    EXPECT_EQ(o.find("aux4_qual")->ctrl_ID, 1770);
    EXPECT_EQ(o.find("aux3_alpha")->kind, KVDLG_NUMBER);
    EXPECT_STREQ(o.find("aux1_scale")->min_text, "|1E-18");
    EXPECT_STREQ(o.find("aux1_field")->default_text, "1");
    EXPECT_STREQ(o.find("aux2_span_div")->caption, "aux2_span_div");

    EXPECT_FALSE(o.aux[0].enable.value);
    EXPECT_STREQ(o.aux[0].chan.value, "Temperature");
    EXPECT_STREQ(o.aux[1].format.value, "%.3f");
    EXPECT_STREQ(o.aux[2].unit.value, "%");
    EXPECT_DOUBLE_EQ(o.aux[3].center.value, 760);
    EXPECT_DOUBLE_EQ(o.aux[1].span_div.value, 0.1);
    EXPECT_DOUBLE_EQ(o.aux[3].alpha.value, 1);
    EXPECT_EQ(o.aux[2].field.value, 1);
    EXPECT_STREQ(o.aux[3].source.value, "/dev/ttyUSB0:baud=115200 parity=N data=8 stop=1");
    EXPECT_STREQ(o.aux[0].qual.value, "");
}

TEST_F(AcquisitionOptionsDialogTest, ShortTimesBecomeZeroAndRowsFollowTheirEnableBoxes)
{
    ui_test_expect_modal([](ModalUnderTest& m) {
        UiDialog* d = m.dialog();
        EXPECT_EQ(m.title(), "Acquisition options");
        EXPECT_EQ(dialog_text(d, ACQ_DELAY_ID), "5");
        EXPECT_EQ(dialog_text(d, ACQ_AUTOSAVE_ID), "10");
        EXPECT_EQ(dialog_text(d, 1701), "Temperature");
        EXPECT_EQ(dialog_text(d, ROW2 + 4), "%.3f");
        EXPECT_FALSE(dialog_is_enabled(d, ROW2 + 1));
        EXPECT_EQ(dialog_focus_id(d), id_ok);

        ASSERT_TRUE(m.press(ROW2));
        EXPECT_TRUE(dialog_is_enabled(d, ROW2 + 1));
        EXPECT_TRUE(dialog_is_enabled(d, ROW2 + 10));
        dialog_set_text(d, ROW2 + 9, "/dev/ttyACM0:baud=9600");
        dialog_set_text(d, ACQ_DELAY_ID, "0.0005");
        dialog_set_text(d, ACQ_AUTOSAVE_ID, "0.5");
        m.press(id_ok);
    });
    EXPECT_EQ(acquisition_options_dialog(), 1);
    EXPECT_EQ(INI_defer_secs, 0);
    EXPECT_EQ(INI_autosave_mins, 0);
    EXPECT_TRUE(options().aux[1].enable.value);
    EXPECT_STREQ(options().aux[1].source.value, "/dev/ttyACM0:baud=9600");
}

TEST_F(AcquisitionOptionsDialogTest, FieldNumbersOutsideOneToTenThousandAreRefused)
{
    for (const char* bad : {"0", "10001"}) {
        const int before = options().aux[0].field.value;
        ui_test_expect_modal([bad, before](ModalUnderTest& m) {
            UiDialog* d = m.dialog();
            dialog_set_text(d, 1702, bad);
            m.press(id_ok);   // refused: an error box, the dialog stays open
            EXPECT_EQ(acquisition_options()->aux[0].field.value, before);
            dialog_set_text(d, 1702, "3");
            m.press(id_ok);
        });
        ui_test_expect_modal([](ModalUnderTest& m) {
            EXPECT_NE(m.text().find("aux1_field out of range"), std::string::npos) << m.text();
            m.press(id_ok);
        });
        EXPECT_EQ(acquisition_options_dialog(), 1);
        EXPECT_EQ(options().aux[0].field.value, 3);
    }
    INI_defer_secs = 1e12;   // a value too large from the settings file is held to 1e9
    ui_test_expect_modal([](ModalUnderTest& m) { m.press(id_ok); });
    acquisition_options_dialog();
    EXPECT_EQ(INI_defer_secs, 1e9);
}

TEST_F(AcquisitionOptionsDialogTest, RestoreDefaultsThenCancelKeepsTheDefaultsAndTheTimes)
{
    options().put("aux1_chan", "Oven");
    options().put("aux1_enable", "True");
    ui_test_expect_modal([](ModalUnderTest& m) {
        UiDialog* d = m.dialog();
        EXPECT_EQ(dialog_text(d, 1701), "Oven");
        EXPECT_TRUE(dialog_is_enabled(d, 1701));
        m.press(ACQ_RESTORE_DEFAULTS_ID);
        EXPECT_EQ(dialog_text(d, 1701), "Temperature");
        EXPECT_EQ(dialog_check(d, 1700), 0);
        EXPECT_FALSE(dialog_is_enabled(d, 1701));
        EXPECT_EQ(dialog_text(d, ACQ_DELAY_ID), "0");
        m.press(id_cancel);
    });
    EXPECT_EQ(acquisition_options_dialog(), 0);
    EXPECT_STREQ(options().aux[0].chan.value, "Temperature");
    EXPECT_FALSE(options().aux[0].enable.value);
    EXPECT_EQ(INI_defer_secs, 5);
    EXPECT_EQ(INI_autosave_mins, 10);
}

TEST_F(AcquisitionOptionsDialogTest, CancelStoresNothingAndOutsideDebugModeTheRowsAreNotShown)
{
    ui_test_expect_modal([](ModalUnderTest& m) {
        dialog_set_text(m.dialog(), 1701, "Oven");
        dialog_set_text(m.dialog(), ACQ_DELAY_ID, "7");
        m.cancel();
    });
    EXPECT_EQ(acquisition_options_dialog(), 0);
    EXPECT_STREQ(options().aux[0].chan.value, "Temperature");
    EXPECT_EQ(INI_defer_secs, 5);

    INI_debug_mode = false;
    options().put("aux1_enable", "True");
    ui_test_expect_modal([](ModalUnderTest& m) {
        EXPECT_FALSE(dialog_has_control(m.dialog(), 1700));
        EXPECT_TRUE(dialog_has_control(m.dialog(), ACQ_DELAY_ID));
        dialog_set_text(m.dialog(), ACQ_DELAY_ID, "2.5");
        m.press(id_ok);
    });
    EXPECT_EQ(acquisition_options_dialog(), 1);
    EXPECT_EQ(INI_defer_secs, 2.5);
    EXPECT_TRUE(options().aux[0].enable.value);   // kept and still applied to runs
}


}  // namespace
