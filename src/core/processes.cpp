#include "core/processes.h"

#include "core/command_line.h"
#include "core/path_helpers.h"
#include "core/reporting.h"
#include "platform/sys/processes.h"
#include "platform/sys/system_error.h"
#include "platform/sys/xdg_folders.h"
#include "platform/ui/ui_app.h"

#include <atomic>
#include <cstdio>
#include <memory>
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

namespace {

constexpr int OPENER_RUNNING = -1;
constexpr int WATCH_POLL_MS = 10;

void report_cannot_open(void (*report)(const char* fmt, ...), const std::string& path, const std::string& reason)
{
    report("Cannot open %s: %s", path.c_str(), reason.c_str());
}

}  // namespace

int open_on_desktop(const char* path, std::function<void(int exit_status)> failed)
{
    return open_document(path, [failed = std::move(failed)](int exit_status) {
        if (exit_status != 0)
            post_to_gui_thread([failed, exit_status] { failed(exit_status); });
    });
}

void shell_open(const char* path, void (*warning)(const char* fmt, ...))
{
    const std::string shown = path != nullptr ? path : "";
    const int error = open_on_desktop(shown.c_str(), [shown, warning](int exit_status) {
        report_cannot_open(warning, shown, opener_exit_reason(exit_status));
    });
    if (error != 0)
        report_cannot_open(warning, shown, open_failure_reason(error));
}

bool open_and_watch(const char* path, int64_t grace_us, const WATCH_TIMING& timing, bool (*stop)(),
                    void (*report)(const char* fmt, ...))
{
    const std::string shown = path != nullptr ? path : "";
    // The opener may outlive the watch: the collecting thread keeps the status word alive.
    const auto status = std::make_shared<std::atomic<int>>(OPENER_RUNNING);
    const int error = open_document(shown.c_str(), [status](int exit_status) { status->store(exit_status); });
    if (error != 0) {
        report_cannot_open(report, shown, open_failure_reason(error));
        return false;
    }
    const int64_t start = timing.now_us();
    while (status->load() == OPENER_RUNNING && timing.now_us() - start < grace_us && !stop()) {
        timing.sleep_ms(WATCH_POLL_MS);
        timing.pump();
    }
    const int ended = status->load();
    if (ended > 0) {
        report_cannot_open(report, shown, opener_exit_reason(ended));
        return false;
    }
    return true;
}

void shell_open_beside_program(const char* file_name, const char* marker)
{
    shell_open(path_beside_program(executable_path(), marker, file_name).c_str());
}
