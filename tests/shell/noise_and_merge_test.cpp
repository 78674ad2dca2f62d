// Flattened noise regions (add, overlap, undo the last, restore all), the merge of two
// single-channel plots of one cross measurement, and the driver registry's order and look-ups.
#include <gtest/gtest.h>

#include <cstring>

#include "core/reporting.h"
#include "model/host/driver_registry.h"
#include "render/plot/plot_state.h"
#include "settings/settings.h"
#include "shell/cross_merge.h"
#include "shell/menu_commands.h"
#include "shell/shell_test_support.h"

namespace {

class NoiseRegions : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        INI_measurement = 'P';
        SOURCE& plot = add_plot(0);
        plot.FPN.flags = 0x08;
        plot.PN_spurs.reset();
        plot.PN_spurs.add(-80, 120, 0, 0, 0, 0, "Mains");
    }
    static void select_region(double f0, double f1, double level0 = -100, double level1 = -110)
    {
        plot_state.select_view = 'P';
        plot_state.noise_sel_x0 = f0;
        plot_state.noise_sel_x1 = f1;
        plot_state.noise_sel_y_press = level0;
        plot_state.noise_sel_y_release = level1;
    }
    static SPUR_TABLE& table() { return sources[0].PN_spurs; }
};

TEST_F(NoiseRegions, FlattenOverlapUndoAndRestore)
{
    select_region(100, 200);
    menu_command(108);
    EXPECT_STREQ(status_text, "Selected region of PM noise plot flattened");
    ASSERT_EQ(table().count, 2);
    EXPECT_DOUBLE_EQ(table().offset_Hz[1], -150);
    EXPECT_DOUBLE_EQ(table().lower_width_Hz[1], 50);
    EXPECT_DOUBLE_EQ(table().upper_width_Hz[1], 50);
    EXPECT_DOUBLE_EQ(table().level_dBc[1], -110);
    EXPECT_EQ(plot_state.select_view, '0') << "the selection is consumed";

    select_region(50, 100);   // touches the region's lower edge
    menu_command(108);
    EXPECT_STREQ(alert_text, "Selected area overlaps a previously-marked region");
    select_region(300, 400);
    menu_command(108);
    ASSERT_EQ(table().count, 3);

    menu_command(110);
    EXPECT_STREQ(status_text, "Flatten operation undone");
    EXPECT_EQ(table().count, 2);
    alert_text[0] = '\0';
    menu_command(110);
    EXPECT_STREQ(alert_text, "Nothing to undo");

    select_region(500, 600);
    menu_command(108);
    menu_command(109);
    EXPECT_STREQ(status_text, "2 flattened PM noise region(s) restored");
    ASSERT_EQ(table().count, 1);
    EXPECT_STREQ(table().label[0], "Mains");
}

TEST_F(NoiseRegions, FlattenRefusals)
{
    plot_state.select_view = '0';
    menu_command(108);
    EXPECT_STREQ(alert_text,
                 "No valid noise region selected.  Specify a region first by holding Shift while left-dragging");
    select_region(100, 200, 0, -110);
    menu_command(108);
    EXPECT_STREQ(alert_text, "Trace segment is undefined (or has already been flattened)");
    INI_measurement = 'A';
    plot_state.select_view = 'A';
    plot_state.noise_sel_x0 = 1;
    plot_state.noise_sel_x1 = 2;
    plot_state.noise_sel_y_press = plot_state.noise_sel_y_release = -90;
    menu_command(108);
    EXPECT_STREQ(alert_text, "Selected plot contains no AM noise data to edit");
}

class CrossMerge : public ShellTest {
protected:
    static SOURCE& channel_plot(int slot, int cross_id, int channel, double value, double freq)
    {
        SOURCE& plot = add_plot(slot, "/m/ch" + std::to_string(slot) + ".vxm");
        plot.cross_id = cross_id;
        plot.channel = channel;
        plot.n_records = 1;
        plot.record_length = 4;
        plot.tau0 = 1;
        plot.input_freq = freq;
        EXPECT_TRUE(plot.create_phase_records());
        for (int i = 0; i < 4; i++)
            plot.P[0]->add_sample(value + i, FullMode::refuse, false);
        return plot;
    }
};

TEST_F(CrossMerge, TheFirstChannelOnePartnerBecomesRecordOne)
{
    SOURCE& a = channel_plot(0, 7, 0, 0, 10e6);
    channel_plot(1, 8, 1, 100, 5e6);    // another cross ID
    channel_plot(2, 7, 1, 200, 20e6);   // the first partner in slot order
    channel_plot(3, 7, 1, 300, 30e6);
    EXPECT_TRUE(merge_cross_records(&a));
    a.stop_thread();
    EXPECT_EQ(a.n_records, 2);
    EXPECT_EQ(a.is_cross, 1);
    EXPECT_EQ(a.unsaved, 1);
    ASSERT_NE(a.P[1], nullptr);
    EXPECT_DOUBLE_EQ(a.P[1]->x[0], 200);
    EXPECT_DOUBLE_EQ(a.P[1]->x[3], 203);
    EXPECT_DOUBLE_EQ(a.P[1]->freq, 20e6);
    EXPECT_FALSE(a.P[0]->is_rebuilt());
    EXPECT_TRUE(sources[3].in_use) << "the other stays a separate plot";
    EXPECT_STREQ(status_text, "Merged /m/ch0.vxm with /m/ch2.vxm");
    EXPECT_FALSE(merge_cross_records(&a)) << "two records no longer qualify";
    INI_measurement = 'p';
    menu_command(110);
    EXPECT_STREQ(alert_text, "Nothing to undo");
}

TEST(DriverRegistry, ListOrderAndLookUps)
{
    reset_driver_registry();
    for (const char* name : {"delta", "Bravo", "alpha", "Charlie"}) {
        DRIVER_RECORD* d = take_driver_record();
        std::snprintf(d->name, sizeof d->name, "%s", name);
    }
    driver_table[1].in_use = 0;   // a free record between them keeps its place
    order_driver_list();
    EXPECT_STREQ(driver_list[0]->name, "alpha");
    EXPECT_EQ(driver_list[1], &driver_table[1]);
    EXPECT_STREQ(driver_list[2]->name, "Charlie");
    EXPECT_STREQ(driver_list[3]->name, "delta");
    EXPECT_EQ(find_driver("CHARLIE"), &driver_table[3]);
    EXPECT_EQ(find_driver("Bravo"), nullptr);
    EXPECT_EQ(take_driver_record(), &driver_table[1]);
    for (int i = 4; i < MAX_DRIVERS; i++)
        EXPECT_NE(take_driver_record(), nullptr);
    EXPECT_EQ(take_driver_record(), nullptr) << "all 32 in use";
    reset_driver_registry();
    EXPECT_EQ(find_driver("alpha"), nullptr);
}

}  // namespace
