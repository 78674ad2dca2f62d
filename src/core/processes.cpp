#include "core/processes.h"

#include "core/command_line.h"
#include "core/path_helpers.h"
#include "core/reporting.h"
#include "platform/sys/processes.h"
#include "platform/sys/system_error.h"
#include "platform/sys/xdg_folders.h"
#include "platform/ui/ui_app.h"

#include <cstdio>
#include <string>

bool win32_exec(const char* command_line, bool wait, int, bool)
{
    std::printf("Win32Exec(%s)\n", command_line);
    int exit_status = 0;
    const int error = spawn_process(split_command_line(command_line), wait, &exit_status);
    if (error != 0) {
        char text[256];
        VX_debug_printf("Cannot start %s: %s\n", command_line, format_system_error(text, sizeof text, error));
    }
    return error == 0;
}

int open_on_desktop(const char* path, std::function<void(int exit_status)> failed)
{
    return open_document(path, [failed = std::move(failed)](int exit_status) {
        post_to_gui_thread([failed, exit_status] { failed(exit_status); });
    });
}

void shell_open(const char* path, void (*warning)(const char* fmt, ...))
{
    const std::string shown = path != nullptr ? path : "";
    const int error = open_on_desktop(shown.c_str(), [shown, warning](int exit_status) {
        warning("Cannot open %s: %s", shown.c_str(), opener_exit_reason(exit_status).c_str());
    });
    if (error != 0)
        warning("Cannot open %s: %s", shown.c_str(), open_failure_reason(error).c_str());
}

void shell_open_beside_program(const char* file_name, const char* marker)
{
    shell_open(path_beside_program(executable_path(), marker, file_name).c_str());
}
