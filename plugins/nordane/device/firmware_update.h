// The two firmware updates of the acquisition dialog: a new FPGA configuration (".BIT") written
// to the SPI PROM through the bootstrap bridge, and new USB-controller firmware (".FX2": 8051 RAM
// image, then EEPROM image) carrying the unit's own serial-number descriptor.
#pragma once

#include "nordane/device/usb_device.h"

#include <cstdint>

inline constexpr int SERIAL_DESCRIPTOR_SIZE = 66;
inline constexpr int SERIAL_TEXT_LIMIT = 31;

bool update_fpga_firmware(USBDEVICE& device, const char* file);
bool update_usb_firmware(USBDEVICE& device, const char* file, const char* serial, const char* options);

// The string descriptor of "%s %s" (serial, options), or of the serial alone when the options
// are empty, zero-padded to 66 bytes. False for an empty serial or a text over 31 characters.
bool format_serial_descriptor(uint8_t descriptor[SERIAL_DESCRIPTOR_SIZE], const char* serial, const char* options);
