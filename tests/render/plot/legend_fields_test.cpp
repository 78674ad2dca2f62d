// The legend-field stores: which fields become columns, in which order, and their settings lines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "core/console_capture.h"
#include "model/source.h"
#include "model/vxm_test_support.h"
#include "render/plot/legend_fields.h"
#include "render/plot/plot_slots.h"
#include "render/plot/legend_fields_test_support.h"
#include "settings/settings.h"
#include "settings/settings_lists.h"
#include "settings/settings_store.h"
#include "tree_paths.h"

namespace {

using ::testing::ElementsAre;

class LegendFieldsTest : public ::testing::Test {
protected:
    void SetUp() override { reset_legend_stores(); }
    void TearDown() override
    {
        legend_flags_sink = nullptr;
        dev_mode = false;
        INI_debug_mode = false;
        reset_legend_stores();
    }
};

TEST_F(LegendFieldsTest, ColumnsFollowTheOrderKeyThenTheNameIgnoringCase)
{
    add_legend_field("Trace", 0x20000001);
    add_legend_field("notes", 0x10000001);
    add_legend_field("Instrument", 0x10000001);
    add_legend_field("Rev", 0x10000000);         // offered, not shown
    add_legend_field("Property Page", 0x00000001); // order key 0: never a column
    rebuild_legend_fields(false);

    EXPECT_THAT(legend_column_names, ElementsAre("Instrument", "notes", "Trace"));
    EXPECT_EQ(legend_column_count, 3);
    EXPECT_EQ(legend_visible_fields.count(), 4);
    EXPECT_EQ(legend_visible_fields.find("Property Page"), nullptr);
}

TEST_F(LegendFieldsTest, SpecialFieldsKnowTheirColumns)
{
    add_legend_field("Spot Cursor", 0x37000001);
    add_legend_field("mask result", 0x3F000001);
    add_legend_field("Filename", 0x0F000000);
    rebuild_legend_fields(false);

    EXPECT_EQ(legend_field_column[LF_SPOT_CURSOR], 0);
    EXPECT_EQ(legend_field_column[LF_MASK_RESULT], 1);
    EXPECT_EQ(legend_field_column[LF_FILENAME], -1);
    EXPECT_TRUE(legend_field_is_column(LF_SPOT_CURSOR));
    EXPECT_FALSE(legend_field_is_column(LF_FILENAME));

    EXPECT_TRUE(set_legend_field_shown("FILENAME", true));
    EXPECT_EQ(legend_field_column[LF_FILENAME], 0);
    EXPECT_EQ(legend_field_column[LF_SPOT_CURSOR], 1);
    EXPECT_FALSE(set_legend_field_shown("No such field", true));
}

TEST_F(LegendFieldsTest, DevelopmentAndDebugFieldsAreOfferedOnlyInTheirModes)
{
    add_legend_field("Device ID", 0x20000005);   // development mode only, shown
    add_legend_field("Address", 0x20000009);     // debug mode only, shown
    rebuild_legend_fields(false);
    EXPECT_EQ(legend_column_count, 0);
    EXPECT_EQ(legend_visible_fields.count(), 0);

    dev_mode = true;
    INI_debug_mode = true;
    rebuild_legend_fields(false);
    EXPECT_THAT(legend_column_names, ElementsAre("Address", "Device ID"));

    dev_mode = false;
    rebuild_legend_fields(false);
    EXPECT_THAT(legend_column_names, ElementsAre("Address"));
    EXPECT_EQ(legend_params.find("Device ID")->id & LEGEND_SHOWN, LEGEND_SHOWN);
}

// A loaded or imported measurement offers its legend attributes as fields: a new one shown or not
// as its id says, a known one moved to the attribute's place; plain and '$' attributes are not.
TEST_F(LegendFieldsTest, MeasurementsOfferTheirLegendAttributes)
{
    add_legend_field("Trace", 0x20000001);
    add_legend_field("Notes", 0x30000001);
    rebuild_legend_fields(false);
    legend_flags_sink = merge_legend_flags;
    ConsoleCapture quiet;
    ScratchFolder dir;
    write_bytes(dir.path("m.vxm"), "STR 0x05000001 \"Trace\" t\nSTR 0x2A000001 \"Oven Serial\" 77\n"
                                   "STR 0x2B000000 \"Rack\" r\nSTR 0x2C000001 \"$Private\" x\n"
                                   "S32 0x00000001 \"Plain\" 3\nTIC 3 1\n1\n2\n3\n");
    auto s = std::make_unique<SOURCE>();
    ASSERT_EQ(load_now(*s, dir.path("m.vxm")), STATE_COMPLETE);
    EXPECT_THAT(legend_column_names, ElementsAre("Trace", "Oven Serial", "Notes"));
    EXPECT_EQ(legend_params.find("Trace")->id, 0x05000001u);
    EXPECT_EQ(legend_params.find("Rack")->id, 0x2B000000u);
    EXPECT_EQ(legend_params.find("$Private"), nullptr);
    EXPECT_EQ(legend_params.find("Plain"), nullptr);
    EXPECT_EQ(legend_params.find("MJD"), nullptr);
    s->set_mjd(60000.5);
    EXPECT_NE(legend_params.find("MJD"), nullptr);

    auto imported = std::make_unique<SOURCE>();
    ASSERT_TRUE(imported->import_pnp_pm(VARNEX_FIXTURES_DIR "/noise/two_decades.pnp"));
    EXPECT_NE(legend_params.find("Imported From"), nullptr);
    s->close();
    imported->close();
}

TEST_F(LegendFieldsTest, TheEditCopyDrivesThePreviewWithoutTouchingTheMaster)
{
    add_legend_field("Trace", 0x20000001);
    legend_params_edit.addstr("Trace", nullptr, "", 0x20000000u, 0);
    legend_params_edit.addstr("Notes", nullptr, "", 0x20000001u, 0);
    rebuild_legend_fields(true);
    EXPECT_THAT(legend_column_names, ElementsAre("Notes"));
    rebuild_legend_fields(false);
    EXPECT_THAT(legend_column_names, ElementsAre("Trace"));
}

TEST_F(LegendFieldsTest, SettingsLinesFillTheMasterAndAreSavedBack)
{
    for (KVAL* e = app_settings.first(); e != nullptr;) {
        KVAL* next = app_settings.next(e);
        if (names_equal(e->name, LEGEND_PARAMETER_KEY))
            app_settings.remove(e);
        e = next;
    }
    app_settings.put(LEGEND_PARAMETER_KEY, "0x20000001 \"Trace\" ");
    app_settings.put(LEGEND_PARAMETER_KEY, "0x37000000 \"Spot Cursor\" ");   // keeps its own word
    app_settings.put(LEGEND_PARAMETER_KEY, "0x10000001 \"Clock A\" ");       // obsolete
    load_legend_parameters();

    EXPECT_EQ(legend_params.find("Clock A"), nullptr);
    ASSERT_NE(legend_params.find("Spot Cursor"), nullptr);
    EXPECT_EQ(legend_params.find("Spot Cursor")->id, 0x37000000u);
    ASSERT_NE(legend_params.find("Mask Margin"), nullptr);
    EXPECT_EQ(legend_params.find("Mask Margin")->id, 0x40000000u);
    EXPECT_EQ(legend_params.count(), 16);
    // Default fields shown: Elapsed (0x3E), Acquired (0x41); and Trace (0x20).
    EXPECT_THAT(legend_column_names, ElementsAre("Trace", "Elapsed", "Acquired"));
    // Table order: the first entries carry the smallest order keys.
    EXPECT_STREQ(legend_params.first()->name, "Filename");

    ASSERT_TRUE(settings_list_sources.legend_parameters);
    const std::vector<LEGEND_PARAMETER_TEXT> saved = settings_list_sources.legend_parameters();
    ASSERT_EQ(saved.size(), 16u);
    EXPECT_EQ(legend_parameter_text(saved[2]), "0x20000001 \"Trace\" ");
    for (KVAL* e = app_settings.first(); e != nullptr;) {
        KVAL* next = app_settings.next(e);
        if (names_equal(e->name, LEGEND_PARAMETER_KEY))
            app_settings.remove(e);
        e = next;
    }
    settings_list_sources.legend_parameters = nullptr;
}

}  // namespace
