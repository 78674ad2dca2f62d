#include "descriptor_writer.h"

namespace usbsim {

namespace {

void put16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

}  // namespace

std::vector<uint8_t> device_descriptor(uint16_t usb_release, uint8_t device_class, uint8_t packet_size0,
                                       uint16_t release, uint8_t configurations)
{
    std::vector<uint8_t> d{18, 1};
    put16(d, usb_release);
    d.insert(d.end(), {device_class, 0, 0, packet_size0});
    put16(d, 0);   // vendor and product: the bus writes the class's IDs
    put16(d, 0);
    put16(d, release);
    d.insert(d.end(), {1, 2, 3, configurations});
    return d;
}

std::vector<uint8_t> string_descriptor(const std::string& text)
{
    std::vector<uint8_t> d{static_cast<uint8_t>(2 + 2 * text.size()), 3};
    for (const char c : text)
        put16(d, static_cast<uint8_t>(c));
    return d;
}

std::vector<uint8_t> language_descriptor(const std::vector<uint16_t>& languages)
{
    std::vector<uint8_t> d{static_cast<uint8_t>(2 + 2 * languages.size()), 3};
    for (const uint16_t language : languages)
        put16(d, language);
    return d;
}

CONFIGURATION_WRITER::CONFIGURATION_WRITER(uint8_t value) : bytes_{9, 2, 0, 0, 0, value, 0, 0x80, 250} {}

void CONFIGURATION_WRITER::interface(uint8_t number, uint8_t alt_setting, uint8_t endpoints, uint8_t interface_class)
{
    bytes_.insert(bytes_.end(), {9, 4, number, alt_setting, endpoints, interface_class, 0, 0, 0});
}

void CONFIGURATION_WRITER::endpoint(uint8_t address, uint8_t attributes, uint16_t max_packet_size, uint8_t interval)
{
    bytes_.insert(bytes_.end(), {7, 5, address, attributes});
    put16(bytes_, max_packet_size);
    bytes_.push_back(interval);
}

void CONFIGURATION_WRITER::raw(const std::vector<uint8_t>& bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }

std::vector<uint8_t> CONFIGURATION_WRITER::close(uint8_t interfaces)
{
    bytes_[2] = static_cast<uint8_t>(bytes_.size());
    bytes_[3] = static_cast<uint8_t>(bytes_.size() >> 8);
    bytes_[4] = interfaces;
    return bytes_;
}

}  // namespace usbsim
