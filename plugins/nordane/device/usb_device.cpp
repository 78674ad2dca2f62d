#include "nordane/device/usb_device.h"

#include "nordane/host/host_binding.h"
#include "platform/sys/device_claim.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

constexpr int CONTROL_CHUNK = 1024;
constexpr int EEPROM_CHUNK = 32;
constexpr int FLUSH_BLOCK = 512;
constexpr int FLUSH_READS = 512;

}  // namespace

USBDEVICE::~USBDEVICE() = default;

bool USBDEVICE::continue_query(int64_t, int64_t) { return true; }

void USBDEVICE::sink(int, const char* text) { std::printf("%s\n", text); }

void USBDEVICE::printf(int level, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(message, sizeof message, fmt, args);
    va_end(args);
    sink(level, message);
}

void NORDANE_USBDEVICE::sink(int level, const char* text)
{
    switch (level) {
    case USB_RESULT:
    case USB_PROGRESS_LEVEL: nordane_host.status_printf("%s", text); break;
    case USB_WARNING: nordane_host.warning_printf("%s", text); break;
    case USB_ERROR_LEVEL: nordane_host.failure_printf("%s", text); break;
    default: nordane_host.debug_printf("   %s\n", text); break;
    }
}

void FW_USBDEVICE::sink(int level, const char* text)
{
    NORDANE_USBDEVICE::sink(level, text);
    if (level >= USB_RESULT && level <= USB_ERROR_LEVEL && level != USB_INFO)
        nordane_host.serve(0, true);
}

bool USBDEVICE::open_driver(const char* guid, void* window)
{
    if (!device) {
        device = std::make_unique<CCyDevice>(window, guid, false);
        printf(USB_INFO, "XEM3005: %d device(s) found", device->device_count());
    }
    return device != nullptr;
}

bool USBDEVICE::is_open() const { return device && device->is_open() && device->endpoint(2) && device->endpoint(3); }

bool USBDEVICE::open_serial(const char* serial, const std::function<bool()>& stop)
{
    busy_unit.clear();
    claim_refusal.clear();
    if (!device)
        return false;
    const bool any = !serial || !*serial;
    const int count = device->device_count();
    for (int i = 0; i < count; ++i) {
        if (!device->open_unclaimed(static_cast<uint8_t>(i)))
            continue;
        char text[128];
        serial_text(text, sizeof text);
        const std::string found(text, strcspn(text, " "));
        if (!any && strcasecmp(found.c_str(), serial) != 0)
            continue;
        // Any unit will do: one that a program holds by name is passed over unasked.
        const int claim = any && device_claimed(found) ? USB_CLAIM_BUSY : device->claim_for_use(stop);
        if (claim == USB_CLAIMED && device->set_alt_interface(1) && is_open()) {
            busy_unit.clear();
            claim_refusal.clear();
            return true;
        }
        if (claim == USB_CLAIM_BUSY && busy_unit.empty())
            busy_unit = found;
        if (claim == USB_CLAIM_FAILED && claim_refusal.empty())
            claim_refusal = device->claim_refusal();
    }
    device->close();
    return false;
}

void USBDEVICE::serial_text(char* buffer, size_t size) const
{
    size_t n = 0;
    if (device) {
        for (const char16_t* c = device->serial_number; *c && n + 1 < size; ++c)
            buffer[n++] = static_cast<char>(*c & 0xFF);
    }
    if (size)
        buffer[n] = 0;
}

bool USBDEVICE::vendor_request(uint8_t request, bool in, uint16_t value, uint8_t* data, int32_t& length)
{
    if (!device || !device->control_endpoint)
        return false;
    CCyControlEndPoint& ep = *device->control_endpoint;
    ep.target = 0;
    ep.request_type = 2;
    ep.request = request;
    ep.value = value;
    ep.index = 0;
    uint8_t none = 0;
    return in ? ep.read(data ? data : &none, length) : ep.write(data ? data : &none, length);
}

bool USBDEVICE::bulk_write(const uint8_t* data, int32_t length)
{
    CCyUSBEndPoint* out = device ? device->endpoint(2) : nullptr;
    if (!out)
        return false;
    int32_t n = length;
    return out->transfer(const_cast<uint8_t*>(data), n) && n == length;
}

int USBDEVICE::load_ram(const uint8_t* image, int length)
{
    if (length > RAM_IMAGE_LIMIT) {
        printf(USB_ERROR_LEVEL, "XEM3005: RAM image too large");
        return 0;
    }
    for (int at = 0; at < length; at += CONTROL_CHUNK) {
        const int32_t want = std::min(CONTROL_CHUNK, length - at);
        int32_t n = want;
        if (!vendor_request(0xA0, false, static_cast<uint16_t>(at), const_cast<uint8_t*>(image + at), n) || n != want) {
            printf(USB_ERROR_LEVEL, "XEM3005: Incomplete RAM write (%d vs %d)", n, want);
            return 0;
        }
    }
    return 1;
}

int USBDEVICE::read_eeprom(uint8_t* buffer, int length, int address)
{
    if (length > EEPROM_SIZE || address % EEPROM_CHUNK != 0) {
        printf(USB_ERROR_LEVEL, "XEM3005: Bad EEPROM read parameters");
        return 0;
    }
    for (int at = 0; at < length; at += EEPROM_CHUNK) {
        const int32_t want = std::min(EEPROM_CHUNK, length - at);
        int32_t n = want;
        if (!vendor_request(0xD9, true, static_cast<uint16_t>(address + at), buffer + at, n) || n != want) {
            printf(USB_ERROR_LEVEL, "XEM3005: EEPROM read error");
            return 0;
        }
    }
    return 1;
}

int USBDEVICE::write_eeprom(const uint8_t* data, int length, int address)
{
    if (length > EEPROM_SIZE || address % EEPROM_CHUNK != 0) {
        printf(USB_ERROR_LEVEL, "XEM3005: Bad EEPROM write parameters");
        return 0;
    }
    for (int at = 0; at < length; at += EEPROM_CHUNK) {
        const int32_t want = std::min(EEPROM_CHUNK, length - at);
        int32_t n = want;
        if (!vendor_request(0xD9, false, static_cast<uint16_t>(address + at), const_cast<uint8_t*>(data + at), n) ||
            n != want) {
            printf(USB_ERROR_LEVEL, "XEM3005: EEPROM write failure");
            return 0;
        }
    }
    return 1;
}

int USBDEVICE::read_status(uint8_t out[6])
{
    uint8_t raw[4] = {};
    int32_t n = 4;
    if (!vendor_request(0xD1, true, 0, raw, n) || n < 4) {
        printf(USB_ERROR_LEVEL, "XEM3005: Couldn't read device status");
        return 0;
    }
    out[0] = raw[0] & 1;
    out[1] = raw[1] & 1;
    out[2] = raw[2];
    out[3] = raw[3];
    out[4] = raw[0] >> 1;
    out[5] = raw[1] >> 1;
    return 1;
}

int USBDEVICE::set_slave_fifo()
{
    int32_t n = 0;
    if (!vendor_request(0xDF, false, 0, nullptr, n)) {
        printf(USB_ERROR_LEVEL, "XEM3005: Couldn't set slave FIFO mode");
        return 0;
    }
    return 1;
}

int USBDEVICE::drain(int timeout_ms, int reads)
{
    CCyUSBEndPoint* in = device ? device->endpoint(3) : nullptr;
    if (!in)
        return 0;
    const uint32_t saved = in->timeout_ms;
    in->timeout_ms = static_cast<uint32_t>(timeout_ms);
    uint8_t block[FLUSH_BLOCK];
    int total = 0;
    for (int i = 0; i < reads; ++i) {
        int32_t n = FLUSH_BLOCK;
        if (!in->transfer(block, n) || n <= 0)
            break;
        total += n;
    }
    in->timeout_ms = saved;
    return total;
}

void USBDEVICE::flush(bool log, int timeout_ms)
{
    const int total = drain(timeout_ms, FLUSH_READS);
    if (log && total)
        printf(USB_INFO, "XEM3005: Flushed %d byte(s)", total);
}

int USBDEVICE::PD_write(uint8_t byte0, uint8_t byte1)
{
    uint8_t data[2] = {byte0, byte1};
    int32_t n = 2;
    if (!vendor_request(0xD4, false, 0, data, n) || n != 2) {
        printf(USB_ERROR_LEVEL, "XEM3005: PD_write() failed: len=2, xferred=%d", n);
        return 0;
    }
    return 1;
}
