// Builds raw USB descriptors byte by byte for the device models.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace usbsim {

std::vector<uint8_t> device_descriptor(uint16_t usb_release, uint8_t device_class, uint8_t packet_size0,
                                       uint16_t release, uint8_t configurations);

// A string descriptor of ASCII text in UTF-16.
std::vector<uint8_t> string_descriptor(const std::string& text);
std::vector<uint8_t> language_descriptor(const std::vector<uint16_t>& languages);

// A configuration descriptor: the 9-byte head, then whatever is appended; close() writes
// wTotalLength and bNumInterfaces.
class CONFIGURATION_WRITER {
public:
    explicit CONFIGURATION_WRITER(uint8_t value);
    void interface(uint8_t number, uint8_t alt_setting, uint8_t endpoints, uint8_t interface_class);
    void endpoint(uint8_t address, uint8_t attributes, uint16_t max_packet_size, uint8_t interval);
    void raw(const std::vector<uint8_t>& bytes);
    std::vector<uint8_t> close(uint8_t interfaces);

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace usbsim
