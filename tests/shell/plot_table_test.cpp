// The plot order and selection, closing plots with their questions, deleting a plot's file, the
// clean-up of failed runs and ended scripts, and loading files into free slots.
#include <gtest/gtest.h>

#include "model/script_slot.h"
#include "platform/ui/top_window.h"
#include "shell/plot_loading.h"
#include "shell/plot_management.h"
#include "settings/settings_lists.h"
#include "settings/settings_store.h"
#include "shell/shell_flags.h"
#include "shell/shell_test_support.h"
#include "tree_paths.h"

namespace {

using PlotTable = ShellTest;

TEST_F(PlotTable, NewPlotsTakeTheNextPositionAndBecomeSelected)
{
    add_plot(4);
    add_plot(1);
    add_plot(7);
    EXPECT_EQ(order(), (std::vector<int>{4, 1, 7}));
    EXPECT_EQ(INI_selected_source, 2);
    EXPECT_EQ(first_free_source_slot(), 0);
    EXPECT_EQ(display_position_of_source(&sources[1]), 1);
    int slot = -1;
    EXPECT_EQ(selected_source(&slot), &sources[7]);
    EXPECT_EQ(slot, 7);
    EXPECT_EQ(source_at_display_position(3), nullptr);
    EXPECT_EQ(source_at_display_position(-1), nullptr);
}

TEST_F(PlotTable, ASelectionPastTheLoadedPlotsIsNoSelection)
{
    add_plot(0);
    add_plot(1);
    add_plot(2);
    INI_selected_source = 5;
    EXPECT_EQ(selected_source(), nullptr);
    toggle_script_console();
    EXPECT_STREQ(alert_text, "No trace selected");
    select_next_plot();
    EXPECT_EQ(INI_selected_source, 2);
    INI_selected_source = 5;
    select_previous_plot();
    EXPECT_EQ(INI_selected_source, 2);
    INI_selected_source = -3;
    select_previous_plot();
    EXPECT_EQ(INI_selected_source, 0);
}

TEST_F(PlotTable, MovingPlotsStopsAtTheEnds)
{
    add_plot(3);
    add_plot(5);
    add_plot(6);
    INI_selected_source = 0;
    move_plot_up();
    EXPECT_EQ(order(), (std::vector<int>{3, 5, 6}));
    INI_selected_source = 2;
    move_plot_down();
    EXPECT_EQ(order(), (std::vector<int>{3, 5, 6}));
    move_plot_up();
    EXPECT_EQ(order(), (std::vector<int>{3, 6, 5}));
    EXPECT_EQ(INI_selected_source, 1);
    move_plot_down();
    EXPECT_EQ(order(), (std::vector<int>{3, 5, 6}));
    EXPECT_EQ(INI_selected_source, 2);
    INI_selected_source = 7;   // clamped to the last plot first
    move_plot_up();
    EXPECT_EQ(order(), (std::vector<int>{3, 6, 5}));
}

TEST_F(PlotTable, BrowseModeDrawsTheSelectedPlotAndOverlayTheVisibleOnes)
{
    add_plot(0);
    add_plot(1).visible = 0;
    add_plot(2);
    INI_selected_source = 2;
    set_overlay_mode();
    EXPECT_NE(visible_source_at_display_position(0), nullptr);
    EXPECT_EQ(visible_source_at_display_position(1), nullptr);
    set_browse_mode();
    EXPECT_EQ(INI_view_mode, 1u);
    EXPECT_EQ(visible_source_at_display_position(0), nullptr);
    EXPECT_EQ(visible_source_at_display_position(2), &sources[2]);
    INI_view_mode = 7;   // any other mode draws every loaded plot
    EXPECT_NE(visible_source_at_display_position(1), nullptr);
}

TEST_F(PlotTable, ClosingTheLastOfNinePlotsMovesNothing)
{
    for (int i = 8; i >= 0; i--)
        add_plot(i);
    const std::vector<int> before(display_order, display_order + MAX_SOURCES);
    EXPECT_TRUE(close_source_at(8, nullptr));
    EXPECT_EQ(count_loaded_sources(), 8);
    EXPECT_EQ(std::vector<int>(display_order, display_order + MAX_SOURCES), before);
    EXPECT_EQ(INI_selected_source, 7);
    EXPECT_TRUE(close_source_at(0, nullptr));
    EXPECT_EQ(order(), (std::vector<int>{7, 6, 5, 4, 3, 2, 1}));
    EXPECT_FALSE(close_source_at(7, nullptr));
    EXPECT_STREQ(alert_text, "No trace selected");
}

TEST_F(PlotTable, ClosingAnUnsavedPlotAsksWithTheVerb)
{
    struct Case {
        int command;
        const char* verb;
        int answer;   // 0: no question expected
        const char* question;
        bool closed;
    };
    const Case cases[] = {
        {CMD_IDLE, "close this plot", id_no, "Unsaved data will be lost.  Are you sure you want to close this plot?",
         false},
        {CMD_IDLE, "close this plot", id_yes, "Unsaved data will be lost.  Are you sure you want to close this plot?",
         true},
        {CMD_ACQUIRE, "exit", id_no, "Acquisition will be aborted.  Are you sure you want to exit?", false},
        {CMD_ACQUIRE, nullptr, 0, nullptr, true},
    };
    for (const Case& c : cases) {
        empty_slots();
        add_plot(2);
        SOURCE& plot = add_plot(5, "", true);
        plot.command = c.command;
        ShownMessage seen;
        if (c.answer != 0)
            answer_next(c.answer, &seen);
        EXPECT_EQ(close_source(&plot, c.verb), c.closed);
        if (c.answer != 0) {
            EXPECT_EQ(seen.caption, "Warning");
            EXPECT_EQ(seen.text, c.question);
        }
        EXPECT_EQ(count_loaded_sources(), c.closed ? 1 : 2);
        EXPECT_EQ(order().front(), 2);
        plot.command = CMD_IDLE;
    }
}

TEST_F(PlotTable, TheWholeProgramQuestionCountsUnsavedPlotsOnlyWhenWarningsAreOn)
{
    add_plot(0, "", true);
    add_plot(1);
    add_plot(2, "", true);
    INI_warn_unsaved = false;
    EXPECT_TRUE(confirm_discard_unsaved("exit"));
    INI_warn_unsaved = true;
    EXPECT_TRUE(confirm_discard_unsaved(nullptr));
    ShownMessage seen;
    answer_next(id_no, &seen);
    EXPECT_FALSE(close_all_plots("close all plots"));
    EXPECT_EQ(seen.text, "Data in 2 unsaved plot(s) will be lost.  Are you sure you want to close all plots?");
    EXPECT_EQ(count_loaded_sources(), 3);
    answer_next(id_yes);
    EXPECT_TRUE(close_all_plots("close all plots"));
    EXPECT_EQ(count_loaded_sources(), 0);
}

TEST_F(PlotTable, ClosingTheLastPlotRestoresTheTitleUnlessAScriptSetOne)
{
    ASSERT_TRUE(ui::create_top_window("test", {}));
    ui::set_top_window_title("a.vxm");
    add_plot(0);
    add_plot(1);
    close_source_at(0, nullptr);
    EXPECT_EQ(ui::top_window_title(), "a.vxm");
    close_source_at(0, nullptr);
    EXPECT_EQ(ui::top_window_title(), "Varnex V1.730 (x64)");

    std::snprintf(custom_window_title, sizeof custom_window_title, "Burn-in rack 3");
    ui::set_top_window_title(custom_window_title);
    add_plot(4);
    close_source_at(0, nullptr);
    EXPECT_EQ(ui::top_window_title(), "Burn-in rack 3");
    ui::destroy_top_window();
}

TEST_F(PlotTable, DeletingAFileClosesEveryPlotLoadedFromIt)
{
    ScratchFolder dir;
    const std::string shared = dir.path("shared.vxm");
    write_bytes(shared, "x");
    add_plot(0, shared);
    add_plot(1, dir.path("other.vxm"));
    add_plot(2, shared);
    INI_selected_source = 2;

    answer_next(id_no);
    delete_selected_plot_file(INI_selected_source);
    EXPECT_TRUE(std::filesystem::exists(shared));
    EXPECT_EQ(count_loaded_sources(), 3);

    ShownMessage seen;
    answer_next(id_yes, &seen);
    delete_selected_plot_file(INI_selected_source);
    EXPECT_EQ(seen.caption, "Confirm file deletion");
    EXPECT_EQ(seen.text, "Are you sure you wish to delete " + shared + "?");
    EXPECT_FALSE(std::filesystem::exists(shared));
    EXPECT_EQ(order(), (std::vector<int>{1}));
    EXPECT_EQ(std::string(status_text), shared + " deleted");
}

TEST_F(PlotTable, AFailedDeleteIsReportedAndKeepsThePlot)
{
    ScratchFolder dir;
    const std::string missing = dir.path("gone.vxm");
    add_plot(0, missing);
    status_text[0] = '\0';
    answer_next(id_yes);
    delete_selected_plot_file(0);
    EXPECT_EQ(count_loaded_sources(), 1);
    EXPECT_EQ(std::string(alert_text).rfind("Could not delete " + missing, 0), 0u) << alert_text;
    EXPECT_EQ(std::string(status_text).find("deleted"), std::string::npos);
}

TEST_F(PlotTable, APlotWithoutAFileIsClosedInsteadOfDeleted)
{
    add_plot(0);
    add_plot(1, "", true);
    ShownMessage seen;
    answer_next(id_yes, &seen);
    delete_selected_plot_file(1);
    EXPECT_EQ(seen.text, "Unsaved data will be lost.  Are you sure you want to close this plot?");
    EXPECT_EQ(order(), (std::vector<int>{0}));
    delete_selected_plot_file(4);
    EXPECT_STREQ(alert_text, "No trace selected");
}

TEST_F(PlotTable, FailedRunsAreClosedWithTheirChannels)
{
    SOURCE& failed = add_plot(0);
    SOURCE& channel = add_plot(1);
    SOURCE& kept = add_plot(2);
    add_plot(3);
    channel.owner = &failed;
    failed.children[0] = &channel;
    failed.n_children = 1;
    failed.hSourceThread = run_ending_in(failed, STATE_FAILED);
    kept.hSourceThread = run_ending_in(kept, STATE_COMPLETE);

    close_failed_acquisitions();
    EXPECT_EQ(order(), (std::vector<int>{2, 3}));
    EXPECT_EQ(kept.command, CMD_IDLE);
    EXPECT_EQ(kept.hSourceThread, nullptr);
}

// A script's EventAcqDone for a failed run may close every plot and start its next run, which
// takes the freed slots again: the clean-up after the event leaves that run's plots alone.
TEST_F(PlotTable, PlotsANewRunTookDuringTheDoneEventStayOpen)
{
    SOURCE& failed = add_plot(0);
    SOURCE& channel = add_plot(1);
    channel.owner = &failed;
    failed.children[0] = &channel;
    failed.n_children = 1;
    failed.hSourceThread = run_ending_in(failed, STATE_FAILED);

    void (*const saved)() = script_event_dispatcher;
    script_event_dispatcher = [] {
        ASSERT_TRUE(close_all_plots(nullptr));
        for (int slot : {0, 1}) {
            sources[slot].reset();
            add_plot(slot).command = CMD_ACQUIRE;
        }
    };
    EXPECT_EQ(query_acquisition_state(failed, true), STATE_FAILED);   // as the main loop reaps it
    script_event_dispatcher = saved;

    EXPECT_EQ(order(), (std::vector<int>{0, 1}));
    EXPECT_EQ(failed.command, CMD_ACQUIRE) << "the next run was not stopped";
    EXPECT_EQ(channel.command, CMD_ACQUIRE);
}

TEST_F(PlotTable, AnEndedScriptIsDetachedFromItsPlots)
{
    SCRIPT_SLOT* script = &script_slots[3];
    add_plot(0).script = script;
    add_plot(1);
    SOURCE& failed = add_plot(2);
    failed.script = script;
    failed.hSourceThread = run_ending_in(failed, STATE_FAILED);
    add_plot(3).script = script;

    EXPECT_EQ(unbind_script_from_sources(script), 3);
    EXPECT_EQ(order(), (std::vector<int>{0, 1, 3}));
    for (const SOURCE& s : sources)
        EXPECT_NE(s.script, script);
}

TEST_F(PlotTable, LongPlotPathsSurviveTheSettingsFileWhole)
{
    ScratchFolder dir;
    const std::string long_path = "/data/" + std::string(300, 'n') + "/run.vxm";
    add_plot(6, "/data/a.vxm");
    add_plot(2);
    add_plot(4, long_path);
    settings_list_sources.plot_paths = loaded_plot_paths;
    EXPECT_EQ(loaded_plot_paths(), (std::vector<std::string>{"/data/a.vxm", "", long_path}));

    const std::string folder = dir.folder.string() + "/";
    ASSERT_TRUE(save_settings(folder.c_str()));
    settings_list_sources.plot_paths = nullptr;
    empty_slots();
    ASSERT_TRUE(save_settings((folder + "empty/").c_str()));   // no plots: the list is emptied
    EXPECT_TRUE(saved_plot_paths().empty());
    ASSERT_TRUE(load_settings(folder.c_str()));
    EXPECT_EQ(saved_plot_paths(), (std::vector<std::string>{"/data/a.vxm", long_path}));
}

TEST_F(PlotTable, FilesAndPatternsLoadIntoFreeSlotsAtTheEndOfTheOrder)
{
    ScratchFolder dir;
    const std::string phase = "TIC 3 1\n   1.0E-9\n   2.0E-9\n   3.0E-9\n";
    write_bytes(dir.path("one.vxm"), phase);
    write_bytes(dir.path("two.vxm"), phase);
    write_bytes(dir.path("three.txt"), phase);
    add_plot(1);

    startup_script.clear();
    std::string autorun;
    load_command_line({dir.path("*.vxm"), dir.path("three.txt")}, autorun);
    EXPECT_EQ(order(), (std::vector<int>{1, 0, 2, 3}));
    EXPECT_EQ(INI_selected_source, 3);
    EXPECT_EQ(std::string(sources[3].path), dir.path("three.txt"));
    for (SOURCE& s : sources)
        wait_for_worker(s);
    EXPECT_EQ(sources[3].state, STATE_COMPLETE);
}

// Answers the next file chooser with the path, or cancels it when the path is empty.
void choose_next(const std::string& path)
{
    ui_test_expect_modal([=](ModalUnderTest& m) {
        if (path.empty())
            m.cancel();
        else
            EXPECT_TRUE(m.choose(path));
    });
}

TEST_F(PlotTable, ImportedNoiseFilesBecomeNewUnsavedSelectedPlotsByTheirExtension)
{
    ScratchFolder dir;
    const std::filesystem::path fixtures = std::filesystem::path(VARNEX_FIXTURES_DIR) / "noise";
    std::filesystem::copy_file(fixtures / "two_decades.pnp", dir.path("plot.PNP"));
    std::filesystem::copy_file(fixtures / "two_decades.pnp", dir.path("plot.res"));
    std::filesystem::copy_file(fixtures / "hp3048_one_segment.res", dir.path("hp.res"));
    add_plot(0);

    for (const char* name : {"plot.PNP", "hp.res"}) {
        choose_next(dir.path(name));
        import_noise_file();
        const int slot = count_loaded_sources() - 1;
        EXPECT_EQ(sources[slot].in_use, 1) << name;
        EXPECT_EQ(sources[slot].unsaved, 1) << name;
        EXPECT_EQ(INI_selected_source, slot) << name;
    }
    EXPECT_EQ(order(), (std::vector<int>{0, 1, 2}));

    choose_next(dir.path("plot.res"));   // not a .PNP name: read as an HP 3048A file, which it is not
    import_noise_file();
    EXPECT_EQ(sources[3].in_use, 0);
    EXPECT_EQ(count_loaded_sources(), 3);

    choose_next("");
    import_noise_file();
    EXPECT_EQ(count_loaded_sources(), 3);

    for (int slot = 3; slot < MAX_SOURCES; slot++)
        add_plot(slot);
    import_noise_file();   // no chooser is shown
    EXPECT_STREQ(status_text, "Too many plots -- must close or delete at least one first");
}

}  // namespace
