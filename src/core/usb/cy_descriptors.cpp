#include "core/usb/cy_descriptors.h"

#include <algorithm>

namespace {

// Every descriptor from `at` to `total` lies whole inside it, and interface and endpoint
// descriptors are long enough for their fields.
bool chain_is_sound(const uint8_t* bytes, size_t at, size_t total)
{
    while (at < total) {
        if (at + 2 > total)
            return false;
        const uint8_t length = bytes[at];
        const uint8_t type = bytes[at + 1];
        if (length < 2 || at + length > total || (type == 4 && length < 9) || (type == 5 && length < 7))
            return false;
        at += length;
    }
    return true;
}

std::unique_ptr<CCyUSBEndPoint> make_endpoint(const uint8_t* descriptor, const USB_BACKEND* backend, USB_HANDLE* handle)
{
    switch (descriptor[3] & 3) {
    case 0: {
        auto control = std::make_unique<CCyControlEndPoint>(backend, handle,
                                                            static_cast<uint16_t>(descriptor[4] | (descriptor[5] << 8)));
        control->address = descriptor[2];
        return control;
    }
    case 1: return std::make_unique<CCyIsocEndPoint>(backend, handle, descriptor);
    case 2: return std::make_unique<CCyBulkEndPoint>(backend, handle, descriptor);
    default: return std::make_unique<CCyInterruptEndPoint>(backend, handle, descriptor);
    }
}

// The interface whose descriptor starts at `at`; the chain is known to be sound.
std::unique_ptr<CCyInterface> build_interface(const uint8_t* bytes, size_t at, size_t total, const USB_BACKEND* backend,
                                              USB_HANDLE* handle)
{
    auto i = std::make_unique<CCyInterface>();
    const uint8_t* d = bytes + at;
    i->descriptor_length = d[0];
    i->descriptor_type = d[1];
    i->interface_number = d[2];
    i->alt_setting = d[3];
    i->declared_endpoints = d[4];
    i->interface_class = d[5];
    i->interface_subclass = d[6];
    i->interface_protocol = d[7];
    i->string_index = d[8];
    size_t pos = at + d[0];
    size_t end = pos;
    const size_t wanted = std::min<size_t>(i->declared_endpoints, CY_MAX_ENDPOINTS);
    while (i->endpoints.size() < wanted) {
        int skipped = 0;
        while (pos < total && bytes[pos + 1] != 5 && bytes[pos + 1] != 4 && skipped <= CY_MAX_SKIPPED) {
            pos += bytes[pos];
            ++skipped;
        }
        if (pos >= total || bytes[pos + 1] != 5 || skipped > CY_MAX_SKIPPED)
            break;
        i->endpoints.push_back(make_endpoint(bytes + pos, backend, handle));
        pos += bytes[pos];
        end = pos;
    }
    i->spanned_length = static_cast<uint16_t>(end - at);
    return i;
}

}  // namespace

std::unique_ptr<CCyConfig> CCyConfig::build(const uint8_t* bytes, size_t read, const USB_BACKEND* backend,
                                            USB_HANDLE* handle)
{
    if (read < 9 || bytes[0] < 9 || bytes[1] != 2)
        return nullptr;
    const size_t total = static_cast<size_t>(bytes[2] | (bytes[3] << 8));
    if (total > read || total < bytes[0] || !chain_is_sound(bytes, bytes[0], total))
        return nullptr;
    auto c = std::make_unique<CCyConfig>();
    c->descriptor_length = bytes[0];
    c->descriptor_type = bytes[1];
    c->total_length = static_cast<uint16_t>(total);
    c->declared_interfaces = bytes[4];
    c->configuration_value = bytes[5];
    c->string_index = bytes[6];
    c->attributes = bytes[7];
    c->max_power = bytes[8];
    for (size_t at = bytes[0]; at < total; at += bytes[at]) {
        if (bytes[at + 1] == 4 && c->interfaces.size() < CY_MAX_INTERFACES)
            c->interfaces.push_back(build_interface(bytes, at, total, backend, handle));
    }
    for (auto& i : c->interfaces) {
        for (const auto& other : c->interfaces)
            i->alt_settings += other->interface_number == i->interface_number;
    }
    return c;
}
