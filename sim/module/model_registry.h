// The registry of the simulator module's device models: the loopback device and the instruments.
#pragma once

#include "sim/usb/device_model.h"

namespace usbsim {

// The bus's MODEL_MAKER: the model of that name (case ignored), null for an unknown name.
std::unique_ptr<DEVICE_MODEL> make_model(const std::string& name, const std::string& serial, int descriptors);

}  // namespace usbsim
