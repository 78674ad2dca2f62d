// The Nordane 6640A as a device of the USB simulator: an FX2 controller (8051 RAM, 8 KB EEPROM,
// the vendor requests of its firmware), an FPGA configured from a 512 KB SPI PROM at power-up or
// over USB, the bootstrap design's SPI bridge, the instrument's commands and its sample stream.
// Plugged as "nordane:SERIAL" or "nordane:SERIAL+OPTIONS" ("nordane:60101.000123+W76"); the
// scenario file named by VARNEX_SIM_NORDANE sets the signals and the faults (scenario.h).
#pragma once

#include "sim/usb/device_model.h"

namespace usbsim {

// The device table's class name of the instrument.
inline constexpr const char* NORDANE_CLASS = "Nordane 6640A";

std::unique_ptr<DEVICE_MODEL> make_nordane(const std::string& serial, int descriptors);

}  // namespace usbsim
