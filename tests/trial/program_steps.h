// The whole program run in the test's process, watched from a thread of the test: its steps are
// waited for while it moves on (its log grows, a run's set-up designs its filters), so a busy
// machine that runs it slowly never decides them; a program that stood still for a minute counts
// as hung, and so does a step not done within PROGRAM_STEP_LIMIT.
#pragma once

#include "platform/dsp/remez.h"
#include "platform/ui/ui_app.h"
#include "shell/file_text.h"

#include "progress_wait.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include <unistd.h>

// What moves while the program starts, runs or ends: the size of its log, and the steps of the
// filter designs of a run's set-up, which a busy machine may take minutes over before the run
// writes its next line.
inline long long program_progress()
{
    return file_size_now(std::getenv("VARNEX_LOG")) + static_cast<long long>(varnex::dsp::remez_steps_taken());
}

// Waits, while the program moves on, for the text in its log.
inline bool log_shows(const std::string& text)
{
    return wait_for_program_step(
        [&] { return read_all(std::getenv("VARNEX_LOG")).find(text) != std::string::npos; }, program_progress);
}

// Waits, while the program moves on, until the test holds on the GUI thread. While the GUI
// thread takes no calls (the program has not started yet), the test counts as not holding.
inline bool gui_shows(const std::function<bool()>& test)
{
    return wait_for_program_step(
        [&] {
            bool holds = false;
            return run_on_gui_thread([&] { holds = test(); }) && holds;
        },
        program_progress);
}

// Ends the process with the code, saying why on its error output, which the death test shows when
// the code is not the one it expects, with the end of the program's log.
[[noreturn]] inline void exit_saying(int code, const std::string& why)
{
    const std::string text = read_all(std::getenv("VARNEX_LOG"));
    const size_t tail = text.size() > 3000 ? text.find('\n', text.size() - 3000) + 1 : 0;
    std::fprintf(stderr, "%s\nThe program's log ends:\n%s\n", why.c_str(), text.c_str() + tail);
    std::fflush(stderr);
    std::_Exit(code);
}

// Ends the process with the code once the program stands still before it has ended the process,
// or the end has taken PROGRAM_STEP_LIMIT: a program that goes on ending writes its steps in its
// log.
inline void exit_if_the_end_stalls(int code)
{
    std::thread([code] {
        wait_for_program_step([] { return false; }, program_progress);
        exit_saying(code, "The program stood still, or took longer than a step may, before it ended");
    }).detach();
}

// The folder of a whole program's run in a process of the test's own, with its settings, state,
// data, home and working folders. The process that runs the program (the test program started
// again) takes the one its test made, which `variable` names; a test makes it anew, named by
// `prefix` and its process, and names in the environment its folders, the log, a simulated
// 77300A and 6640A whose serial numbers end in the units given, the virtual bus clock and the
// offscreen platform. True when made anew.
inline bool take_program_folder(std::filesystem::path& folder, const char* variable, const std::string& prefix,
                                int calvaro_unit, int nordane_unit)
{
    namespace fs = std::filesystem;
    if (const char* given = std::getenv(variable)) {
        folder = given;
        return false;
    }
    folder = fs::temp_directory_path() / (prefix + std::to_string(::getpid()));
    fs::remove_all(folder);
    for (const char* sub : {"config/varnex", "state", "data", "home", "work"})
        fs::create_directories(folder / sub);
    const int process = static_cast<int>(::getpid() % 100000);
    char units[96];
    std::snprintf(units, sizeof units, "calvaro:%05d.%06d nordane:%05d.%06d", process, calvaro_unit, process,
                  nordane_unit);
    const std::pair<const char*, std::string> environment[] = {
        {variable, folder.string()},
        {"HOME", (folder / "home").string()},
        {"XDG_CONFIG_HOME", (folder / "config").string()},
        {"XDG_STATE_HOME", (folder / "state").string()},
        {"XDG_DATA_HOME", (folder / "data").string()},
        {"VARNEX_LOG", (folder / "log.txt").string()},
        {"VARNEX_SIMULATE", units},
        {"VARNEX_SIM_CLOCK", "virtual"},
        {"QT_QPA_PLATFORM", "offscreen"},
    };
    for (const auto& [name, value] : environment)
        ::setenv(name, value.c_str(), 1);
    for (const char* name : {"VARNEX_SIM_DRIVER", "VARNEX_SIM_CALVARO", "VARNEX_SIM_NORDANE", "VARNEX_DATA"})
        ::unsetenv(name);
    return true;
}
