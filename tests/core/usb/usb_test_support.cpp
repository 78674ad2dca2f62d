#include "usb_test_support.h"

#include "core/temp_folder.h"
#include "core/usb/usb_bus.h"
#include "platform/usb/usb_backend_select.h"
#include "tree_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Before any test: the simulator with a virtual clock, and a config folder of our own so that
// the user's device table plays no part.
const TempFolder config("varnex-usb-test");
const bool environment_ready = [] {
    setenv("VARNEX_SIMULATE", "loopback:LB1", 1);
    setenv("VARNEX_SIM_CLOCK", "virtual", 1);
    setenv("XDG_CONFIG_HOME", config.path.c_str(), 1);
    set_usb_simulator_path(VARNEX_USBSIM_PATH);
    return true;
}();

}  // namespace

const USB_SIM_CONTROL& sim()
{
    usb_bus();
    const USB_SIM_CONTROL* control = usb_simulator_control();
    EXPECT_NE(control, nullptr);
    return *control;
}

std::string serial_of(const CCyDevice& device)
{
    std::string text;
    for (const char16_t* c = device.serial_number; *c; ++c)
        text += static_cast<char>(*c & 0xFF);
    return text;
}

std::unique_ptr<CCyDevice> open_loopback(const std::string& serial, void* window)
{
    auto device = std::make_unique<CCyDevice>(window, LOOPBACK_GUID, false);
    const int count = device->device_count();
    for (int i = 0; i < count; ++i) {
        if (device->open(static_cast<uint8_t>(i)) && serial_of(*device) == serial)
            return device;
    }
    return nullptr;
}

PLUGGED::PLUGGED(std::string serial_number, int descriptors) : serial(std::move(serial_number))
{
    EXPECT_EQ(sim().plug("loopback", serial.c_str(), descriptors), 0);
}

PLUGGED::~PLUGGED() { sim().unplug(serial.c_str()); }
