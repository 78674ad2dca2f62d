// The system's power profile as power-profiles-daemon keeps it on the system bus: the active
// profile's name, and holds that keep a profile active until released. Without the daemon there
// is no profile and nothing to hold.
#pragma once

#include <cstdint>
#include <string>

class POWER_PROFILE_BUS {
public:
    virtual ~POWER_PROFILE_BUS() = default;
    // The active profile ("performance", "balanced", "power-saver"); false without the daemon.
    virtual bool active(std::string& profile) = 0;
    // Holds a profile for this process; false when it cannot be held.
    virtual bool hold(const std::string& profile, uint32_t& cookie) = 0;
    virtual void release(uint32_t cookie) = 0;
};

// The process's bus: the system bus unless a test installed another (null restores it).
POWER_PROFILE_BUS& power_profile_bus();
void set_power_profile_bus(POWER_PROFILE_BUS* bus);
