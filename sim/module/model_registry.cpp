// The device models the simulator knows by name. An instrument's model adds its line here.
#include "model_registry.h"

#include "sim/calvaro/calvaro_model.h"
#include "sim/nordane/nordane_model.h"
#include "sim/usb/loopback_model.h"

#include <cstring>

namespace usbsim {

namespace {

struct MODEL_ENTRY {
    const char* name;
    std::unique_ptr<DEVICE_MODEL> (*make)(const std::string& serial, int descriptors);
};

constexpr MODEL_ENTRY MODELS[] = {
    {"loopback", make_loopback},
    {"calvaro", make_calvaro},
    {"nordane", make_nordane},
};

}  // namespace

std::unique_ptr<DEVICE_MODEL> make_model(const std::string& name, const std::string& serial, int descriptors)
{
    for (const MODEL_ENTRY& m : MODELS) {
        if (strcasecmp(m.name, name.c_str()) == 0)
            return m.make(serial, descriptors);
    }
    return nullptr;
}

}  // namespace usbsim
