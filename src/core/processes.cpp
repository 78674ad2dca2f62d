#include "core/processes.h"

#include "core/command_line.h"
#include "core/path_helpers.h"
#include "core/reporting.h"
#include "platform/sys/processes.h"
#include "platform/sys/system_error.h"
#include "platform/sys/xdg_folders.h"

#include <cstdio>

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

void shell_open(const char* path)
{
    if (const int error = open_document(path))
        VX_warning_printf("Cannot open %s: %s", path, open_failure_reason(error).c_str());
}

void shell_open_beside_program(const char* file_name, const char* marker)
{
    shell_open(path_beside_program(executable_path(), marker, file_name).c_str());
}
