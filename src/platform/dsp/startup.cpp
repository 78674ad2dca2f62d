#include "platform/dsp/startup.h"

#include <fftw3.h>

namespace varnex::dsp {
namespace {

int startup_depth = 0;   // guarded by planner_mutex()
int live_plans = 0;      // guarded by planner_mutex()

}

std::mutex& planner_mutex()
{
    static std::mutex mutex;
    return mutex;
}

void note_plan_created()
{
    ++live_plans;
}

void note_plan_destroyed()
{
    --live_plans;
}

}

using namespace varnex::dsp;

void DSP_startup(void)
{
    std::lock_guard lock(planner_mutex());
    ++startup_depth;
}

void DSP_shutdown(void)
{
    std::lock_guard lock(planner_mutex());
    if (startup_depth == 0)
        return;
    if (--startup_depth == 0 && live_plans == 0)
        fftw_cleanup();
}
