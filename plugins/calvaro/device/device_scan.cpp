// The instruments on the USB bus, as the acquisition dialog lists them.
#include "calvaro/device/device_scan.h"

#include "calvaro/host/host_binding.h"
#include "calvaro/device/instrument_identity.h"
#include "calvaro/device/io_context.h"
#include "common/device_list.h"
#include "common/unit_look.h"

#include <algorithm>

#include <strings.h>

namespace {

std::string ascii(const char16_t* text)
{
    std::string s;
    for (; *text; ++text)
        s += static_cast<char>(*text < 0x80 ? *text : '?');
    return s;
}

}  // namespace

CALVARO_DEVICE_SCAN calvaro_device_scan = scan_usb_devices;

std::string device_entry_text(const char* product, const char* serial)
{
    std::string model = product;
    if (strcasecmp(model.c_str(), PRODUCT_MODEL) == 0)
        model = INSTRUMENT_NAME;
    const std::string s = serial;
    const std::string name = s.substr(0, std::min(s.find_first_of(" :"), size_t{63}));
    const size_t blank = s.find(' ');
    const std::string options = blank == std::string::npos ? "" : s.substr(blank + 1, 63);
    return device_entry(model, name, options);
}

std::vector<FOUND_DEVICE> scan_usb_devices()
{
    std::vector<FOUND_DEVICE> found;
    CCyDevice device(nullptr, CALVARO_GUID, false);
    const int count = device.device_count();
    calvaro_host.debug_printf("USBAPI: %d device(s) found\n", count);
    for (int i = 0; i < count; ++i) {
        if (!device.open_unclaimed(static_cast<uint8_t>(i)))
            continue;
        const std::string serial = ascii(device.serial_number);
        const std::string entry = device_entry_text(ascii(device.product).c_str(), serial.c_str());
        const UNIT_LOOK look(device, claim_name(serial.c_str()));
        if (look.state() != UNIT_LOOK::FAILED)
            found.push_back({entry, look.state() == UNIT_LOOK::IN_USE});
    }
    return found;
}
