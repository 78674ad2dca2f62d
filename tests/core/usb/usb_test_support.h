// The USB tests run on the simulator's bus with a virtual clock; each test plugs the devices it
// needs under serial numbers of its own.
#pragma once

#include "core/usb/cy_device.h"
#include "platform/usb/usb_simulator.h"

#include <memory>
#include <string>

inline constexpr const char* LOOPBACK_GUID = "{6C3F2A90-1B4E-4D2A-9F51-7E0C8A5B3D21}";

// The simulator's control table (the bus is started on first use).
const USB_SIM_CONTROL& sim();

// The serial-number string of an open device as ASCII.
std::string serial_of(const CCyDevice& device);

// A loopback device of the class, opened at the given serial number; null when absent.
std::unique_ptr<CCyDevice> open_loopback(const std::string& serial, void* window = nullptr);

// Plugs a loopback device for the life of the object and unplugs it at the end.
class PLUGGED {
public:
    explicit PLUGGED(std::string serial, int descriptors = USB_SIM_GOOD);
    ~PLUGGED();
    PLUGGED(const PLUGGED&) = delete;
    PLUGGED& operator=(const PLUGGED&) = delete;
    const std::string serial;
};
