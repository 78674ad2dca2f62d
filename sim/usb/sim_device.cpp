#include "sim_device.h"

namespace usbsim {

namespace {

// Calls fn(offset, length, type) for each whole descriptor of a configuration; stops at one
// shorter than 2 bytes or running past the end.
template <class FN>
void walk(const std::vector<uint8_t>& config, FN fn)
{
    size_t at = 0;
    while (at + 2 <= config.size()) {
        const uint8_t length = config[at];
        if (length < 2 || at + length > config.size() || !fn(at, length, config[at + 1]))
            return;
        at += length;
    }
}

}  // namespace

std::map<uint8_t, ENDPOINT_INFO> endpoints_of(const std::vector<uint8_t>& config, uint8_t alt_setting)
{
    std::map<uint8_t, ENDPOINT_INFO> out;
    bool inside = false;
    walk(config, [&](size_t at, uint8_t length, uint8_t type) {
        if (type == 4 && length >= 9)
            inside = config[at + 2] == 0 && config[at + 3] == alt_setting;
        else if (type == 5 && length >= 7 && inside)
            out[config[at + 2]] = {static_cast<uint8_t>(config[at + 3] & 3),
                                   static_cast<uint16_t>(config[at + 4] | (config[at + 5] << 8))};
        return true;
    });
    return out;
}

bool has_alt_setting(const std::vector<uint8_t>& config, uint8_t alt_setting)
{
    bool found = false;
    walk(config, [&](size_t at, uint8_t length, uint8_t type) {
        found = type == 4 && length >= 9 && config[at + 2] == 0 && config[at + 3] == alt_setting;
        return !found;
    });
    return found;
}

}  // namespace usbsim
