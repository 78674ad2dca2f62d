// The instruments on the USB bus, as the acquisition dialog lists them.
#include "calvaro/device_scan.h"

#include "calvaro/host_binding.h"
#include "calvaro/io_context.h"
#include "platform/sys/device_claim.h"

namespace {

std::string ascii(const char16_t* text)
{
    std::string s;
    for (; *text; ++text)
        s += static_cast<char>(*text < 0x80 ? *text : '?');
    return s;
}

}  // namespace

std::vector<FOUND_DEVICE> scan_usb_devices()
{
    std::vector<FOUND_DEVICE> found;
    CCyDevice device(nullptr, CALVARO_GUID, false);
    const int count = device.device_count();
    calvaro_host.debug_printf("USBAPI: %d device(s) found\n", count);
    for (int i = 0; i < count; ++i) {
        if (!device.open(static_cast<uint8_t>(i)))
            continue;
        const std::string serial = ascii(device.serial_number);
        found.push_back({device_entry_text(ascii(device.product).c_str(), serial.c_str()),
                         device_claimed(claim_name(serial.c_str()))});
        device.close();
    }
    return found;
}
