// FileExecute and FileExecuteWait: opening a file with the desktop's opener and running a
// program. The path is always one argument; the parameters are split at blanks, double quotes
// grouping. No shell ever sees the text. FileExecuteWait stops waiting when the program is asked
// to close, leaving the program it started to run.
#include "core/command_line.h"
#include "core/processes.h"
#include "core/reporting.h"
#include "platform/sys/processes.h"
#include "platform/sys/system_error.h"
#include "platform/ui/close_requests.h"
#include "script/script_calls.h"
#include "script/script_function_handlers.h"
#include "script/script_host.h"

#include <string>
#include <vector>

namespace {

// The longest command line the functions accept; a longer one is refused, never cut.
constexpr size_t COMMAND_LINE_MAX = 4094;

// The parameters: the arguments after the path, joined with blanks.
std::string parameters(SCRIPT_CALL& call)
{
    std::string text;
    for (int i = 1; i < call.count(); ++i) {
        if (i > 1)
            text += ' ';
        text += call.text(i);
    }
    return text;
}

// The program's argument list: the path, then the parameters split at blanks.
std::vector<std::string> argument_list(const std::string& path, const std::string& params)
{
    std::vector<std::string> arguments{path};
    for (std::string& part : split_command_line(params.c_str()))
        arguments.push_back(std::move(part));
    return arguments;
}

void report_start_failure(const std::string& command_line, int error)
{
    char text[256];
    VX_debug_printf("Cannot start %s: %s\n", command_line.c_str(), format_system_error(text, sizeof text, error));
}

// Starts the program and waits for its end, or until the program is asked to close: the started
// program is then left to run. False when it could not be started.
bool wait_unless_closing(const std::string& command_line, const std::vector<std::string>& arguments)
{
    STARTED_PROGRAM program;
    int watch_error = 0;
    if (const int error = program.start(arguments, &watch_error)) {
        report_start_failure(command_line, error);
        return false;
    }
    char text[256];
    if (watch_error != 0)
        VX_debug_printf("Cannot watch %s for its end, a close waits for it: %s\n", command_line.c_str(),
                        format_system_error(text, sizeof text, watch_error));
    int exit_status = 0;
    if (watch_error != 0 || ui::wait_readable_unless_closing(program.descriptor())) {
        if (const int error = program.wait(&exit_status))
            VX_debug_printf("Cannot collect %s: %s\n", command_line.c_str(),
                            format_system_error(text, sizeof text, error));
    } else {
        VX_debug_printf("Left %s running: the program is asked to close\n", command_line.c_str());
    }
    return true;
}

void redraw()
{
    if (script_host.redraw_now != nullptr)
        script_host.redraw_now(REDRAW_EVERYTHING);
}

}  // namespace

void file_execute(SCRIPT_CALL& call)
{
    const std::string path = call.path(0);
    const std::string params = parameters(call);
    const std::string command_line = params.empty() ? path : path + " " + params;
    if (command_line.size() > COMMAND_LINE_MAX) {
        call.result_bool(false);
        return;
    }
    VX_status_printf("Opening %s", path.c_str());
    // The desktop's opener takes one file; a program given parameters is started with them. The
    // result says whether the opener started; an opener that fails later is a warning.
    if (params.empty()) {
        const int error = open_on_desktop(path.c_str(), [path](int exit_status) {
            VX_warning_printf("Cannot open %s: %s", path.c_str(), opener_exit_reason(exit_status).c_str());
        });
        if (error != 0)
            VX_debug_printf("Cannot open %s: %s\n", path.c_str(), open_failure_reason(error).c_str());
        call.result_bool(error == 0);
        return;
    }
    const int error = spawn_process(argument_list(path, params), false, nullptr);
    if (error != 0)
        report_start_failure(command_line, error);
    call.result_bool(error == 0);
}

void file_execute_wait(SCRIPT_CALL& call)
{
    const std::string path = call.path(0);
    const std::string params = parameters(call);
    const std::string command_line = call.count() > 1 ? path + " " + params : path;
    bool started = false;
    // While the program is asked to close, nothing more is started.
    if (command_line.size() <= COMMAND_LINE_MAX && !ui::close_request_pending()) {
        VX_status_printf("Executing %s . . .", command_line.c_str());
        redraw();
        VX_debug_printf("Win32Exec(%s)\n", command_line.c_str());
        started = wait_unless_closing(command_line, argument_list(path, params));
    }
    VX_status_printf("Executed %s, result = %s", command_line.c_str(), started ? "true" : "false");
    redraw();
    call.result_bool(started);
}
