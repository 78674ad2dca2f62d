// A run's power plan over the system's power profiles: the profile active at the start is
// recorded, and "Power plan" 1 or 3 holds the performance or power-saver profile until the run
// ends; 2 (balanced) and 0 hold nothing. Without the profile daemon nothing happens.
#include "calvaro/front/acq_thread.h"

#include "platform/power/power_profile.h"

namespace {

constexpr const char* PROFILE_NAMES[] = {"", "performance", "balanced", "power-saver"};

int profile_number(const std::string& name)
{
    for (int k = 1; k <= 3; ++k) {
        if (name == PROFILE_NAMES[k])
            return k;
    }
    return 0;
}

}  // namespace

bool power_profiles_answer()
{
    std::string active;
    return power_profile_bus().active(active);
}

int active_power_scheme()
{
    std::string active;
    return power_profile_bus().active(active) ? profile_number(active) : 0;
}

POWER_PLAN_HOLD system_power_plan(int plan)
{
    POWER_PLAN_HOLD result;
    POWER_PROFILE_BUS& bus = power_profile_bus();
    std::string active;
    if (!bus.active(active))
        return result;
    result.active_profile = profile_number(active);
    uint32_t cookie = 0;
    if ((plan == 1 || plan == 3) && bus.hold(PROFILE_NAMES[plan], cookie))
        result.hold = std::shared_ptr<void>(nullptr, [&bus, cookie](void*) { bus.release(cookie); });
    return result;
}
