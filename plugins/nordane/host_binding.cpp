#include "nordane/host_binding.h"

#include "core/reporting.h"
#include "platform/sys/clocks.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

void no_serve(int, bool) {}

int64_t platform_ms() { return monotonic_ms(); }

void platform_sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void no_state(void*, int) {}
int no_command(void*) { return 0; }
bool not_done(void*) { return false; }
bool finished(void*, int) { return true; }

}  // namespace

NORDANE_RUN_HOST nordane_run_host = {no_state, no_command, not_done, finished};

NORDANE_HOST nordane_host = {VX_failure_printf, VX_warning_printf, VX_status_printf, VX_debug_printf,
                             no_serve,          platform_ms,       platform_sleep};

void served_wait(int ms)
{
    for (int left = ms; left > 0; left -= 10) {
        nordane_host.sleep_ms(std::min(left, 10));
        nordane_host.serve(0, true);
    }
}
