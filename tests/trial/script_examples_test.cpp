// The examples of the script reference that drive instruments, run as a user runs them: the whole
// program started with the example and its parameters, each time in a process of its own, on a
// simulated Brisvale 77300A and Nordane 6640A whose bus runs on a virtual clock. What each
// prints, the names of the plots it leaves and the files it writes are those its comment
// promises. (The example that reads measurement files runs in the script engine's tests.)
#include "model/host/host_hooks.h"
#include "model/plot_table.h"
#include "model/source.h"
#include "model/worker_thread.h"
#include "shell/file_text.h"
#include "shell/startup.h"

#include "program_steps.h"
#include "tree_paths.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* FOLDER_VARIABLE = "VARNEX_SCRIPT_EXAMPLES_FOLDER";

// The ```js block of the script reference whose first line names the file.
std::string example(const std::string& file_name)
{
    const std::string page = read_all(fs::path(VARNEX_SOURCE_DIR) / "data/scripts.md");
    const size_t at = page.find("```js\n// " + file_name + ":");
    if (at == std::string::npos)
        return "";
    const size_t begin = at + 6;
    return page.substr(begin, page.find("\n```", begin) - begin + 1);
}

// On the GUI thread: the "Trace" of every open plot in display order, one a line.
std::string plot_names()
{
    std::string names;
    for (int position = 0; position < count_loaded_sources(); ++position) {
        SOURCE* plot = source_at_display_position(position);
        if (plot == nullptr)
            continue;
        SOURCE_LOCK hold(*plot);
        const KVAL* trace = plot->attributes.find("Trace");
        names += (trace != nullptr ? trace->str() : "(none)") + std::string("\n");
    }
    return names;
}

// The lines of the log without their times and indents, each after a line break: a line the
// script printed is there as "\n<line>\n" (Print writes it as a debug line, indented).
std::string log_lines(const std::string& log)
{
    std::string lines = "\n";
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        const size_t time_end = line.rfind('[', 0) == 0 ? line.find("] ") : std::string::npos;
        const size_t text = line.find_first_not_of(' ', time_end == std::string::npos ? 0 : time_end + 2);
        lines += (text == std::string::npos ? "" : line.substr(text)) + "\n";
    }
    return lines;
}

class ScriptExamples : public testing::Test {
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        take_program_folder(folder, FOLDER_VARIABLE, "varnex_script_examples_", 770005, 660005);
    }
    void TearDown() override
    {
        ::unsetenv(FOLDER_VARIABLE);
        fs::remove_all(folder);
    }

    // Runs the program on the example with its parameters in a process of its own; once the
    // script has said that it finished, the names of the open plots go to names.txt and SIGTERM
    // ends the program, which must end with 0.
    void run_example(const std::string& file_name, const std::vector<std::string>& parameters)
    {
        const std::string text = example(file_name);
        ASSERT_FALSE(text.empty()) << file_name << " is not on the page";
        EXPECT_EXIT(
            {
                // A run's stop may wait as long as a busy machine keeps its threads from ending.
                worker_wait = [](WORKER_THREAD& worker, uint32_t) { return worker_wait_real(worker, 600000); };
                std::ofstream(folder / "work" / file_name) << text;
                const fs::path names = folder / "names.txt";
                std::thread user([file_name, names] {
                    if (!log_shows(file_name + " finished"))
                        exit_saying(2, "The script never finished");
                    run_on_gui_thread([&] { std::ofstream(names) << plot_names(); });
                    ::kill(::getpid(), SIGTERM);
                    exit_if_the_end_stalls(3);
                });
                user.detach();
                fs::current_path(folder / "work");
                std::vector<std::string> arguments{(folder / "work" / file_name).string()};
                arguments.insert(arguments.end(), parameters.begin(), parameters.end());
                std::exit(varnex_main(arguments));
            },
            testing::ExitedWithCode(0), "");
    }

    std::string log() const { return read_all(folder / "log.txt"); }
    std::string names() const { return read_all(folder / "names.txt"); }

    fs::path folder;
};

TEST_F(ScriptExamples, RepeatRunsNamesEachRunsPlotAndSavesEachRunAndTheTable)
{
    run_example("repeat_runs.js", {"2", "3"});
    EXPECT_EQ(names(), "Run 1 of 2\nRun 2 of 2\n") << log();

    const std::string said = log_lines(log());
    const std::string work = (folder / "work").string();
    static const std::regex result(R"(Run [12]: offset [+-]\d\.\d{3}e[+-]\d\d, ADEV\(1 s\) \d\.\d\de[+-]\d\d, ADEV\(4 s\) (-|\d\.\d\de[+-]\d\d))");
    const std::string lines = read_all(folder / "work/repeat_runs.txt");
    ASSERT_TRUE(std::regex_match(lines, std::regex("(Run 1: [^\n]*)\n(Run 2: [^\n]*)\n"))) << lines;
    for (const std::string& line : {lines.substr(0, lines.find('\n')), lines.substr(lines.find('\n') + 1, lines.size() - lines.find('\n') - 2)}) {
        EXPECT_TRUE(std::regex_match(line, result)) << line;
        EXPECT_NE(said.find("\n" + line + "\n"), std::string::npos);
    }
    for (const std::string& line : {std::string("Run 1 started"), "Saved " + work + "/repeat_run_1.vxm", std::string("Run 2 started"),
                                    "Saved " + work + "/repeat_run_2.vxm", "Saved " + work + "/repeat_runs.txt"})
        EXPECT_NE(said.find("\n" + line + "\n"), std::string::npos) << line;
    // Each run's file keeps its own name.
    EXPECT_NE(read_all(folder / "work/repeat_run_1.vxm").find("Run 1 of 2"), std::string::npos);
    EXPECT_NE(read_all(folder / "work/repeat_run_2.vxm").find("Run 2 of 2"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder / "config/varnex/Recovered")) << "SIGTERM found a plot unsaved";
}

// Without a 6640A the first run is refused: the table says why, and the script still writes it.
TEST_F(ScriptExamples, RepeatRunsWritesItsTableWhenARunDoesNotStart)
{
    ::setenv("VARNEX_SIMULATE", ("calvaro:" + std::to_string(::getpid() % 100000) + ".770006").c_str(), 1);
    run_example("repeat_runs.js", {"2", "3"});
    EXPECT_EQ(names(), "");
    const std::string table = read_all(folder / "work/repeat_runs.txt");
    EXPECT_EQ(table.rfind("Run 1 did not start: ", 0), 0u) << table;
    EXPECT_GT(table.size(), std::string("Run 1 did not start: \n").size()) << "the reason";
    EXPECT_NE(log_lines(log()).find("\n" + table), std::string::npos) << "printed";
}

TEST_F(ScriptExamples, NoiseRunPrintsTheInputsTheNoiseAndTheSpursAndSavesItsFiles)
{
    run_example("noise_run.js", {"6"});
    const std::string said = log_lines(log());
    const std::string work = (folder / "work").string();
    EXPECT_TRUE(std::regex_search(said, std::regex(R"(CH 3: \d+\.\d{6} MHz, -?\d+\.\d dBFS\n)")));
    for (const char* offset : {"100", "1000", "10000"})
        EXPECT_TRUE(std::regex_search(said, std::regex(std::string("L\\(") + offset + R"( Hz\) = -\d+\.\d dBc/Hz\n)")))
            << offset << " Hz";
    // What the timer printed: the signal measured so far, never more than the run's.
    static const std::regex progress(R"((\d+\.\d) s of signal in \d+ s: L\(1 kHz\) = (-|-\d+\.\d) dBc/Hz)");
    int progress_lines = 0;
    for (auto it = std::sregex_iterator(said.begin(), said.end(), progress); it != std::sregex_iterator(); ++it, ++progress_lines)
        EXPECT_LE(std::stod((*it)[1]), 6.0) << (*it)[0];
    EXPECT_GE(progress_lines, 1) << "the timer's first tick comes with the next frame";
    EXPECT_NE(said.find("\nSaved " + work + "/noise_run.vxm\n"), std::string::npos);
    EXPECT_NE(said.find("\nSaved " + work + "/noise_run_pn.csv\n"), std::string::npos);
    EXPECT_GT(fs::file_size(folder / "work/noise_run_pn.csv"), 100u);
    EXPECT_NE(read_all(folder / "work/noise_run.vxm").find("noise_run.js"), std::string::npos);
    EXPECT_EQ(said.find("did not"), std::string::npos);
    const std::string shown = names();
    EXPECT_FALSE(shown.empty());
    for (size_t at = 0; at < shown.size(); at = shown.find('\n', at) + 1)
        EXPECT_EQ(shown.substr(at, shown.find('\n', at) - at), "noise_run.js") << shown;
}

}  // namespace
