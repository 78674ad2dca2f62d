// The export commands: the Stable32 hand-over (a stub program records the arguments it gets),
// the export-options dialog, the hat's export dialog and the refusals of every command.
#include "shell/export_commands.h"

#include "core/console_capture.h"
#include "core/wait_until.h"
#include "model/host/temp_files.h"
#include "render/plot/axis_ranges.h"
#include "render/plot/plot_state.h"
#include "shell/export_dialogs.h"

#include "file_text.h"
#include "shell_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

void choose_next(const std::string& path, std::string* proposed = nullptr, std::string* title = nullptr)
{
    ui_test_expect_modal([=](ModalUnderTest& m) {
        if (proposed)
            *proposed = m.text();
        if (title)
            *title = m.title();
        EXPECT_TRUE(m.choose(path));
    });
}

class ExportCommands : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        INI_measurement = 'p';
        INI_QY_headers = false;
        INI_TS_mode = 0;
        INI_export_both = false;
        INI_import_directory[0] = '\0';
        shown_x_min = 1;   // no frame drawn: the whole record
        shown_x_max = 0;
        saved_path = INI_utility_path;
        saved_cli = INI_utility_CLI;
    }
    void TearDown() override
    {
        std::snprintf(INI_utility_path, sizeof INI_utility_path, "%s", saved_path.c_str());
        std::snprintf(INI_utility_CLI, sizeof INI_utility_CLI, "%s", saved_cli.c_str());
        delete_temp_files();
        plot_state.reset_hat();
        ShellTest::TearDown();
    }

    // A plot at slot 0 with n phase samples x[i] = i * 1e-9 at interval tau0.
    SOURCE& phase_plot(int n, double tau0, const std::string& path = "")
    {
        SOURCE& s = add_plot(0, path);
        s.tau0 = tau0;
        s.record_length = n;
        s.n_records = 1;
        EXPECT_TRUE(s.create_phase_records());
        for (int i = 0; i < n; ++i)
            s.add_phase(i * 1e-9);
        return s;
    }

    ScratchFolder folder;
    std::string saved_path, saved_cli;
};

TEST_F(ExportCommands, Stable32ArgumentsKeepEveryTagWholeAsOneArgument)
{
    ConsoleCapture console;
    std::string line;
    struct Case {
        const char* cli;
        double tau;
        std::vector<std::string> arguments;
        const char* command_line;
    } cases[] = {
        {"-t %tau -p %filename -o skip", 1.0, {"prog", "-t", "1.000000", "-p", "/t/a b.txt", "-o", "skip"},
         "\"prog\" -t 1.000000 -p \"/t/a b.txt\" -o skip"},
        {"-t %TAU", 1e-7, {"prog", "-t", "1.000000E-07"}, "\"prog\" -t 1.000000E-07"},
        {"-t %tau", 0.001, {"prog", "-t", "0.001000"}, "\"prog\" -t 0.001000"},
        {"x%tau %taux -o", 2.5, {"prog", "x2.500000", "-o"}, "\"prog\" x2.500000  -o"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cli);
        EXPECT_EQ(stable32_arguments("prog", c.cli, c.tau, "/t/a b.txt", line), c.arguments);
        EXPECT_EQ(line, c.command_line);
    }
    EXPECT_NE(console.take().find("Unrecognized tag 'taux'"), std::string::npos);
}

TEST_F(ExportCommands, Stable32StartsTheProgramWithWholeArgumentsOnTheExportedData)
{
    // A program path well beyond 259 characters.
    fs::path dir = folder.folder;
    for (int i = 0; i < 5; ++i)
        dir /= std::string(60, static_cast<char>('a' + i));
    fs::create_directories(dir);
    const fs::path program = dir / "stable32 stub";
    const fs::path record = folder.folder / "argv.txt";
    std::ofstream(program) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << record.string()
                           << ".part'\nmv '" << record.string() << ".part' '" << record.string() << "'\n";
    ::chmod(program.c_str(), 0755);
    ASSERT_GT(program.string().size(), 259u);

    phase_plot(5, 1e-7);
    std::snprintf(INI_utility_path, sizeof INI_utility_path, "%s", "old");
    std::snprintf(INI_utility_CLI, sizeof INI_utility_CLI, "%s", "-t %TAU -p %filename %taux -o skip");
    ui_test_expect_modal([&](ModalUnderTest& m) {
        EXPECT_EQ(m.title(), "Export to Stable32");
        EXPECT_EQ(dialog_text(m.dialog(), STABLE32_PATH), "old");
        dialog_set_text(m.dialog(), STABLE32_PATH, program.c_str());
        EXPECT_TRUE(m.press(id_ok));
    });
    ConsoleCapture console;
    export_to_stable32(0);
    EXPECT_EQ(std::string(INI_utility_path), program.string());

    EXPECT_TRUE(wait_until([&] { return fs::exists(record); }));
    const std::vector<std::string> arguments = lines_of(read_all(record));
    ASSERT_EQ(arguments.size(), 6u) << read_all(record);
    EXPECT_EQ(arguments[0], "-t");
    EXPECT_EQ(arguments[1], "1.000000E-07");
    EXPECT_EQ(arguments[2], "-p");
    EXPECT_EQ(arguments[3].substr(arguments[3].size() - 4), ".txt");
    EXPECT_EQ(arguments[4], "-o");   // the unknown tag is dropped
    EXPECT_EQ(arguments[5], "skip");
    EXPECT_NE(console.take().find("Unrecognized tag 'taux'"), std::string::npos);
    EXPECT_EQ(std::string(status_text).find("Launching \"" + program.string() + "\" -t 1.000000E-07 -p \""), 0u)
        << status_text;

    // The data file lives on, listed, until the exit request deletes it.
    EXPECT_EQ(temp_file_count(), 1);
    const std::vector<std::string> data = lines_of(read_all(arguments[3]));
    ASSERT_EQ(data.size(), 5u);
    EXPECT_EQ(data[0], "0.0000000000000000E+00");
    EXPECT_EQ(data[4], "4.0000000000000002E-09");
}

TEST_F(ExportCommands, AProgramThatCannotStartIsReported)
{
    phase_plot(5, 1.0);
    std::snprintf(INI_utility_path, sizeof INI_utility_path, "%s", folder.path("missing program").c_str());
    std::snprintf(INI_utility_CLI, sizeof INI_utility_CLI, "%s", "%filename");
    ui_test_expect_modal([](ModalUnderTest& m) { EXPECT_TRUE(m.press(id_ok)); });
    export_to_stable32(0);
    EXPECT_EQ(std::string(alert_text).find("Couldn't execute '\"" + folder.path("missing program") + "\" \""), 0u)
        << alert_text;

    ui_test_expect_modal([](ModalUnderTest& m) { m.cancel(); });
    alert_text[0] = '\0';
    const int listed = temp_file_count();
    export_to_stable32(0);
    EXPECT_EQ(temp_file_count(), listed);   // cancelled before any file was made
    EXPECT_STREQ(alert_text, "");
}

TEST_F(ExportCommands, BrowsePutsTheChosenProgramIntoTheDialog)
{
    phase_plot(3, 1.0);
    const std::string chosen = folder.path("bin/stable32 stub");
    ui_test_expect_modal([&](ModalUnderTest& m) {
        ui_test_expect_modal([&](ModalUnderTest& chooser) {
            EXPECT_EQ(chooser.title(), "Locate Stable32.exe");
            EXPECT_TRUE(chooser.select_filter(1));   // "All files (*.*)"
            EXPECT_TRUE(chooser.choose(chosen));
        });
        EXPECT_TRUE(m.press(STABLE32_BROWSE));
        EXPECT_EQ(dialog_text(m.dialog(), STABLE32_PATH), chosen);
        m.cancel();
    });
    export_to_stable32(0);
    EXPECT_EQ(ui_test_pending_handlers(), 0);
    EXPECT_STRNE(INI_utility_path, chosen.c_str());   // Cancel stores nothing
}

TEST_F(ExportCommands, TheFirstExportAsksForTheProgramAndRemembersIt)
{
    const fs::path program = folder.folder / "stable32 stub";
    const fs::path started = folder.folder / "started";
    std::ofstream(program) << "#!/bin/sh\ntouch '" << started.string() << "'\n";
    ::chmod(program.c_str(), 0755);
    phase_plot(3, 1.0);
    INI_utility_path[0] = '\0';   // as a new user has it

    // Leaving the file chooser keeps the dialog open and nothing is started.
    ui_test_expect_modal([&](ModalUnderTest& m) {
        ui_test_expect_modal([](ModalUnderTest& chooser) {
            EXPECT_EQ(chooser.title(), "Locate Stable32.exe");
            chooser.cancel();
        });
        m.press(id_ok);
        EXPECT_EQ(m.title(), "Export to Stable32");
        EXPECT_EQ(dialog_text(m.dialog(), STABLE32_PATH), "");
        m.cancel();
    });
    export_to_stable32(0);
    EXPECT_EQ(ui_test_pending_handlers(), 0);
    EXPECT_STREQ(INI_utility_path, "");
    EXPECT_STREQ(alert_text, "");

    ui_test_expect_modal([&](ModalUnderTest& m) {
        ui_test_expect_modal([&](ModalUnderTest& chooser) {
            EXPECT_TRUE(chooser.select_filter(1));   // "All files (*.*)"
            EXPECT_TRUE(chooser.choose(program.string()));
        });
        EXPECT_TRUE(m.press(id_ok));
    });
    export_to_stable32(0);
    EXPECT_EQ(ui_test_pending_handlers(), 0);
    EXPECT_EQ(std::string(INI_utility_path), program.string());
    EXPECT_TRUE(wait_until([&] { return fs::exists(started); }));
    EXPECT_STREQ(alert_text, "");

    // The next export offers the remembered program and asks no more.
    ui_test_expect_modal([&](ModalUnderTest& m) {
        EXPECT_EQ(dialog_text(m.dialog(), STABLE32_PATH), program.string());
        EXPECT_TRUE(m.press(id_ok));
    });
    export_to_stable32(0);
    EXPECT_EQ(ui_test_pending_handlers(), 0);
    EXPECT_TRUE(ui_test_unexpected_modals().empty());
}

TEST_F(ExportCommands, TextExportAsksForTheOptionsAndStoresThem)
{
    phase_plot(4, 1.0, "\"" + folder.path("run.one.vxm"));
    const std::string path = folder.path("a.csv");
    std::string proposed, title;
    choose_next(path, &proposed, &title);
    ui_test_expect_modal([](ModalUnderTest& m) {
        EXPECT_EQ(m.title(), "Export options");
        EXPECT_EQ(dialog_check(m.dialog(), EXPORT_NO_TIMESTAMPS), 1);
        EXPECT_FALSE(dialog_is_visible(m.dialog(), EXPORT_BOTH_RECORDS));   // not a cross plot
        dialog_set_check(m.dialog(), EXPORT_NO_TIMESTAMPS, 0);
        dialog_set_check(m.dialog(), EXPORT_SECONDS_TIMESTAMPS, 1);
        EXPECT_TRUE(m.press(id_ok));
    });
    export_phase_text(0, false, true);
    EXPECT_EQ(proposed, folder.path("run.one"));
    EXPECT_EQ(title, "Export phase-difference data");
    EXPECT_EQ(INI_TS_mode, 2u);
    const std::vector<std::string> lines = lines_of(read_all(path));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "1.0000000000, 1.0000000000000001E-09");

    choose_next(folder.path("b.txt"));
    ui_test_expect_modal([](ModalUnderTest& m) { EXPECT_TRUE(m.press(id_cancel)); });
    export_phase_text(0, true, true);
    EXPECT_STREQ(status_text, "Export operation cancelled");
    EXPECT_FALSE(fs::exists(folder.path("b.txt")));
    EXPECT_TRUE(ui_test_unexpected_modals().empty());
}

TEST_F(ExportCommands, EveryRefusalComesBeforeAnyDialog)
{
    struct Case {
        int view;
        bool plot;
        void (*command)();
        const char* message;
    } cases[] = {
        {'a', true, [] { export_phase_text(0, false, true); }, "Select a phase or frequency measurement view first"},
        {'p', false, [] { export_phase_text(0, false, true); }, "No trace selected"},
        {'p', true, [] { export_phase_text(0, true, false); }, "No phase/frequency data to export"},
        {'w', true, [] { export_to_stable32(0); }, "No phase/frequency data to export"},
        {'p', true, export_noise_trace_command, "Phase noise / AM noise views only"},
        {'P', false, export_noise_trace_command, "No trace selected"},
        {'P', true, export_noise_trace_command, "No phase noise data available to export"},
        {'A', true, export_noise_trace_command, "No AM noise data available to export"},
        {'A', true, export_spur_table_command, "No AM noise spur table available to export"},
        {'A', true, export_integrated_noise_command, "Phase noise measurement not selected"},
        {'P', true, export_integrated_noise_command, "No phase noise data available to export"},
        {'f', true, export_xdev_command, "ADEV/MDEV/HDEV/TDEV/MTIE views only"},
        {'M', false, export_xdev_command, "No trace selected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        empty_slots();
        if (c.plot)
            add_plot(0);
        INI_measurement = c.view;
        alert_text[0] = '\0';
        c.command();
        EXPECT_STREQ(alert_text, c.message);
    }
    EXPECT_TRUE(ui_test_unexpected_modals().empty());
}

TEST_F(ExportCommands, HatExportOffersEverySourceAndProposesItsName)
{
    INI_measurement = 'a';
    const char* names[] = {"Maser", "Quartz/OCXO", "Rubidium"};
    for (int k = 0; k < 3; ++k) {
        HAT_SOURCE& source = plot_state.hat_sources[plot_state.hat_sources.add(names[k])];
        std::snprintf(source.label, sizeof source.label, "%s", names[k]);
        source.count = 2;
        source.tau[0] = 1;
        source.tau[1] = 2;
        source.sigma[0] = 0.25;
        source.sigma[1] = 0;
    }
    plot_state.hat_source_count = 3;
    plot_state.hat_points = 2;
    plot_state.hat_active = true;

    ui_test_expect_modal([](ModalUnderTest& m) {
        EXPECT_EQ(m.title(), "Export multiple xDEV traces");
        ASSERT_EQ(dialog_item_count(m.dialog(), XDEV_EXPORT_CHOICE), 5);
        EXPECT_EQ(dialog_selection(m.dialog(), XDEV_EXPORT_CHOICE), 0);
        EXPECT_EQ(dialog_item_text(m.dialog(), XDEV_EXPORT_CHOICE, 3), "Quartz/OCXO");
        EXPECT_EQ(dialog_text(m.dialog(), XDEV_EXPORT_PLACEHOLDER), "NaN");
        dialog_set_selection(m.dialog(), XDEV_EXPORT_CHOICE, 3);
        dialog_set_text(m.dialog(), XDEV_EXPORT_PLACEHOLDER, "missing");
        EXPECT_TRUE(m.press(id_ok));
    });
    std::string proposed, title;
    const std::string path = folder.path("quartz.txt");
    choose_next(path, &proposed, &title);
    export_xdev_command();
    EXPECT_EQ(proposed, "Quartz-OCXO");
    EXPECT_EQ(title, "Allan Deviation");
    EXPECT_EQ(read_all(path), "1.0000000000000000E+00 2.5000000000000000E-01\n2.0000000000000000E+00 missing\n");
    std::snprintf(INI_hat_placeholder, sizeof INI_hat_placeholder, "NaN");

    ui_test_expect_modal([](ModalUnderTest& m) { EXPECT_TRUE(m.press(id_ok)); });
    choose_next(folder.path("all.txt"), &proposed);
    export_xdev_command();
    EXPECT_EQ(proposed, "3_cornered_hat");
}

}  // namespace
