// The loopback test device (see loopback_model.cpp for its endpoints and requests).
#pragma once

#include "device_model.h"

namespace usbsim {

// The device table's class name of the loopback device.
inline constexpr const char* LOOPBACK_CLASS = "Varnex loopback";

std::unique_ptr<DEVICE_MODEL> make_loopback(const std::string& serial, int descriptors);

}  // namespace usbsim
