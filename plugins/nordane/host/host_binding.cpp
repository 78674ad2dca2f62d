#include "nordane/host/host_binding.h"

#include "core/reporting.h"
#include "platform/sys/clocks.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

void no_serve(int, bool) {}

int64_t platform_ms() { return monotonic_ms(); }

void platform_sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void no_state(void*, int) {}
int no_command(void*) { return 0; }
bool not_done(void*) { return false; }
bool finished(void*, int) { return true; }

// The bound host's side of each seam.
const NORDANE_SERVICES& vx() { return nordane_binding.services; }
VXL_ACQ* acq(void* request) { return static_cast<VXL_ACQ*>(request); }

int host_debug(const char* fmt, ...)
{
    char text[DEBUG_TEXT_SIZE];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    vx().debug_printf("%s", text);
    return 0;
}
void host_serve(int ms, bool) { vx().serve(ms, nullptr); }
int64_t host_ms() { return nordane_binding.timer->ops->elapsed_ms(nordane_binding.timer); }

void host_state(void* request, int state) { vx().set_thread_state(acq(request), state); }
int host_command(void* request) { return vx().thread_command(acq(request)); }
bool host_done(void* request) { return vx().acquisition_done(acq(request)); }
bool host_finish(void* request, int code) { return vx().finish_acquisition(acq(request), code); }

}  // namespace

NORDANE_RUN_HOST nordane_run_host = {no_state, no_command, not_done, finished};

NORDANE_HOST nordane_host = {VX_failure_printf, VX_warning_printf, VX_status_printf, VX_debug_printf,
                             no_serve,          platform_ms,       platform_sleep};

NORDANE_BINDING nordane_binding;

bool bind_nordane_services(VXL_LOOKUP_SERVICE lookup, const APP_FOLDERS* folders, VXL_USTIMER* timer)
{
    NORDANE_SERVICES services;
    if (!resolve_nordane_services(lookup, services, nordane_host.failure_printf))
        return false;
    nordane_binding.services = services;
    nordane_binding.timer = timer;
    std::snprintf(nordane_binding.common_data, sizeof nordane_binding.common_data, "%s", folders ? folders->COMDATA : "");
    std::snprintf(nordane_binding.local_data, sizeof nordane_binding.local_data, "%s", folders ? folders->LOCDATA : "");
    nordane_host = {services.failure_printf, services.warning_printf, services.status_printf, host_debug,
                    host_serve,              timer ? host_ms : platform_ms, platform_sleep};
    nordane_run_host = {host_state, host_command, host_done, host_finish};
    return true;
}

void served_wait(int ms)
{
    for (int left = ms; left > 0; left -= 10) {
        nordane_host.sleep_ms(std::min(left, 10));
        nordane_host.serve(0, true);
    }
}
