// The legend-field dialog driven by control ID under the offscreen platform.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ui/dialog.h"
#include "platform/ui/ui_fixture.h"
#include "render/plot/legend_fields.h"
#include "render/plot/legend_fields_dialog.h"
#include "render/plot/legend_fields_test_support.h"
#include "settings/settings.h"

#include <string>

namespace {

using ::testing::ElementsAre;

class LegendDialogTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        reset_legend_stores();
        INI_legend_sort_alpha = true;
    }
    void TearDown() override
    {
        reset_legend_stores();
        UiTest::TearDown();
    }
    static int box_of(UiDialog* d, const char* name)
    {
        for (int id = LEGEND_FIRST_BOX; id < LEGEND_FIRST_BOX + LEGEND_BOX_COUNT; ++id) {
            if (dialog_is_visible(d, id) && dialog_text(d, id) == name)
                return id;
        }
        return 0;
    }
};

TEST_F(LegendDialogTest, ClickedBoxesPreviewAtOnceAndOkCommitsThem)
{
    add_legend_field("Trace", 0x20000001);
    add_legend_field("Notes", 0x10000000);
    add_legend_field("Instrument", 0x30000001);
    rebuild_legend_fields(false);

    ui_test_expect_modal([](ModalUnderTest& m) {
        EXPECT_EQ(m.title(), "Show/hide legend table fields");
        UiDialog* d = m.dialog();
        // Alphabetical: Instrument, Notes, Trace; the rest hidden and disabled.
        EXPECT_EQ(dialog_text(d, LEGEND_FIRST_BOX), "Instrument");
        EXPECT_EQ(dialog_text(d, LEGEND_FIRST_BOX + 2), "Trace");
        EXPECT_FALSE(dialog_is_visible(d, LEGEND_FIRST_BOX + 3));
        EXPECT_FALSE(dialog_is_enabled(d, LEGEND_FIRST_BOX + 3));
        EXPECT_EQ(dialog_check(d, box_of(d, "Notes")), 0);
        EXPECT_EQ(dialog_focus_id(d), id_ok);

        ASSERT_TRUE(m.press(box_of(d, "Notes")));
        EXPECT_THAT(legend_column_names, ElementsAre("Notes", "Trace", "Instrument"));
        EXPECT_EQ(legend_params.find("Notes")->id & LEGEND_SHOWN, 0u);

        ASSERT_TRUE(m.press(box_of(d, "Trace")));
        EXPECT_THAT(legend_column_names, ElementsAre("Notes", "Instrument"));

        // Table order lists the fields by their order keys.
        ASSERT_TRUE(m.press(LEGEND_TABLE_ORDER));
        EXPECT_EQ(dialog_text(d, LEGEND_FIRST_BOX), "Notes");
        EXPECT_EQ(dialog_check(d, LEGEND_FIRST_BOX), 1);
        EXPECT_EQ(dialog_text(d, LEGEND_FIRST_BOX + 2), "Instrument");
        m.press(id_ok);
    });
    EXPECT_EQ(legend_fields_dialog(), 1);
    EXPECT_FALSE(INI_legend_sort_alpha);
    EXPECT_EQ(legend_params.find("Notes")->id, 0x10000001u);
    EXPECT_EQ(legend_params.find("Trace")->id, 0x20000000u);
    EXPECT_THAT(legend_column_names, ElementsAre("Notes", "Instrument"));
}

TEST_F(LegendDialogTest, CancelUndoesThePreview)
{
    add_legend_field("Trace", 0x20000001);
    rebuild_legend_fields(false);
    ui_test_expect_modal([](ModalUnderTest& m) {
        ASSERT_TRUE(m.press(LEGEND_FIRST_BOX));
        EXPECT_EQ(legend_column_count, 0);
        m.press(id_cancel);
    });
    EXPECT_EQ(legend_fields_dialog(), 0);
    EXPECT_EQ(legend_params.find("Trace")->id, 0x20000001u);
    EXPECT_THAT(legend_column_names, ElementsAre("Trace"));
}

TEST_F(LegendDialogTest, ClearResetFirstClearsAMixedSelectionThenShowsEverything)
{
    add_legend_field("Trace", 0x20000001);
    add_legend_field("Notes", 0x10000000);
    rebuild_legend_fields(false);
    ui_test_expect_modal([](ModalUnderTest& m) {
        UiDialog* d = m.dialog();
        ASSERT_TRUE(m.press(LEGEND_CLEAR_RESET));
        EXPECT_EQ(dialog_check(d, LEGEND_FIRST_BOX), 0);
        EXPECT_EQ(dialog_check(d, LEGEND_FIRST_BOX + 1), 0);
        EXPECT_EQ(legend_column_count, 0);
        ASSERT_TRUE(m.press(LEGEND_CLEAR_RESET));
        EXPECT_EQ(dialog_check(d, LEGEND_FIRST_BOX), 1);
        EXPECT_EQ(dialog_check(d, LEGEND_FIRST_BOX + 1), 1);
        EXPECT_EQ(legend_column_count, 2);
        m.press(id_ok);
    });
    EXPECT_EQ(legend_fields_dialog(), 1);
    EXPECT_EQ(legend_params.find("Notes")->id, 0x10000001u);
}

TEST_F(LegendDialogTest, OnlyTheFirst160FieldsHaveBoxes)
{
    for (int i = 0; i < 170; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Field %03d", i);
        add_legend_field(name, 0x20000000);
    }
    rebuild_legend_fields(false);
    ui_test_expect_modal([](ModalUnderTest& m) {
        UiDialog* d = m.dialog();
        EXPECT_EQ(dialog_text(d, LEGEND_FIRST_BOX + LEGEND_BOX_COUNT - 1), "Field 159");
        EXPECT_TRUE(dialog_is_visible(d, LEGEND_FIRST_BOX + LEGEND_BOX_COUNT - 1));
        ASSERT_TRUE(m.press(LEGEND_CLEAR_RESET));   // none shown: shows the 160 bound fields
        m.press(id_ok);
    });
    EXPECT_EQ(legend_fields_dialog(), 1);
    EXPECT_EQ(legend_column_count, LEGEND_BOX_COUNT);
    EXPECT_EQ(legend_params.find("Field 159")->id & LEGEND_SHOWN, LEGEND_SHOWN);
    EXPECT_EQ(legend_params.find("Field 160")->id & LEGEND_SHOWN, 0u);
}

TEST_F(LegendDialogTest, HoverHelpShowsTheAttributeDescription)
{
    add_legend_field("Notes", 0x10000000);
    add_legend_field("Ch 1 Type", 0x10000000);
    rebuild_legend_fields(false);
    ui_test_expect_modal([](ModalUnderTest& m) {
        UiDialog* d = m.dialog();
        legend_fields_help(nullptr, d, box_of(d, "Notes"));
        EXPECT_EQ(dialog_text(d, LEGEND_HELP_TITLE), "Notes");
        EXPECT_EQ(dialog_text(d, LEGEND_HELP_TEXT), "User-supplied notes describing the measurement");
        legend_fields_help(nullptr, d, box_of(d, "Ch 1 Type"));
        EXPECT_EQ(dialog_text(d, LEGEND_HELP_TEXT), "No help available");
        legend_fields_help(nullptr, d, LEGEND_CLEAR_RESET);
        EXPECT_EQ(dialog_text(d, LEGEND_HELP_TITLE), "Clear/reset all selections");
        m.press(id_cancel);
    });
    legend_fields_dialog();
}

}  // namespace
