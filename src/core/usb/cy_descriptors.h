// The configuration and interface objects built from a configuration descriptor. The walk is
// bounded: a descriptor shorter than 2 bytes, or one that runs past wTotalLength or past the
// bytes read, refuses the whole configuration, and the counts of interfaces (8), endpoints per
// interface (16) and other descriptors skipped before an endpoint (11) are caps.
#pragma once

#include "core/usb/cy_endpoints.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

inline constexpr size_t CY_MAX_INTERFACES = 8;
inline constexpr size_t CY_MAX_ENDPOINTS = 16;
inline constexpr int CY_MAX_SKIPPED = 11;

class CCyInterface {
public:
    uint8_t descriptor_length = 0;
    uint8_t descriptor_type = 0;
    uint8_t interface_number = 0;
    uint8_t alt_setting = 0;
    uint8_t declared_endpoints = 0;   // bNumEndpoints as the descriptor says
    uint8_t interface_class = 0;
    uint8_t interface_subclass = 0;
    uint8_t interface_protocol = 0;
    uint8_t string_index = 0;
    uint8_t alt_settings = 0;         // interfaces of this number in the configuration
    uint16_t spanned_length = 0;      // bytes from this descriptor to the end of its last endpoint
    std::vector<std::unique_ptr<CCyUSBEndPoint>> endpoints;
};

class CCyConfig {
public:
    // Null when the descriptor is refused. `bytes` holds `read` bytes of the descriptor.
    static std::unique_ptr<CCyConfig> build(const uint8_t* bytes, size_t read, const USB_BACKEND* backend,
                                            USB_HANDLE* handle);

    uint8_t descriptor_length = 0;
    uint8_t descriptor_type = 0;
    uint16_t total_length = 0;
    uint8_t declared_interfaces = 0;
    uint8_t configuration_value = 0;
    uint8_t string_index = 0;
    uint8_t attributes = 0;
    uint8_t max_power = 0;
    std::vector<std::unique_ptr<CCyInterface>> interfaces;
};
