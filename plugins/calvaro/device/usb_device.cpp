#include "calvaro/device/usb_device.h"

#include "calvaro/device/instrument_identity.h"
#include "core/usb/usbd_status.h"
#include "platform/sys/device_claim.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <thread>

#include <strings.h>

namespace {

void real_sleep(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

CV_SLEEP_HOOK sleep_hook = real_sleep;

constexpr int DATA_IN_INDEX = 2;
constexpr int COMMAND_OUT_INDEX = 3;
constexpr int FLUSH_READS = 512;

}  // namespace

void set_cv_sleep_hook(CV_SLEEP_HOOK hook)
{
    sleep_hook = hook ? hook : real_sleep;
}

void cv_sleep_ms(int milliseconds)
{
    sleep_hook(milliseconds);
}

USBDEVICE::USBDEVICE() = default;

USBDEVICE::~USBDEVICE()
{
    if (device)
        device->close();
}

void USBDEVICE::message(int level, const char* text)
{
    if (level > CV_DEBUG)
        std::printf("%s\n", text);
}

void USBDEVICE::printf(int level, const char* fmt, ...)
{
    if (quiet > 0)
        return;
    message_buffer[0] = '\0';
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(message_buffer, sizeof message_buffer, fmt, args);
    va_end(args);
    message(level, message_buffer);
}

bool USBDEVICE::progress(int64_t, int64_t, void*)
{
    return true;
}

std::string USBDEVICE::serial_descriptor() const
{
    std::string text;
    if (device) {
        for (const char16_t* c = device->serial_number; *c; ++c)
            text += static_cast<char>(*c < 0x80 ? *c : '?');
    }
    return text;
}

bool USBDEVICE::open_serial(const char* serial, const std::function<bool()>& stop)
{
    const std::string wanted = descriptor_serial(serial ? std::string(serial).substr(0, 255) : std::string());
    busy_unit.clear();
    claim_refusal.clear();
    if (!device)
        return false;
    const int count = device->device_count();
    for (int i = 0; i < count; ++i) {
        if (!device->open_unclaimed(static_cast<uint8_t>(i)))
            continue;
        const std::string found = descriptor_serial(serial_descriptor());
        if (!wanted.empty() && strcasecmp(found.c_str(), wanted.c_str()) != 0)
            continue;
        // Any unit will do: one that a program holds by name is passed over unasked.
        const int claim = wanted.empty() && device_claimed(claim_name(found.c_str())) ? USB_CLAIM_BUSY
                                                                                     : device->claim_for_use(stop);
        if (claim == USB_CLAIMED && device->set_alt_interface(1) && is_usable()) {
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

bool USBDEVICE::is_usable() const
{
    return device && device->is_open() && device->control_endpoint && device->endpoint(DATA_IN_INDEX) != nullptr;
}

bool USBDEVICE::unit_gone() const
{
    if (!device || !device->is_open())
        return false;
    if (!device->present())
        return true;
    const uint32_t gone_status = statuses_of_outcome(USB_GONE).usbd;
    const CCyUSBEndPoint* endpoints[] = {device->control_endpoint.get(), data_in(), command_out()};
    for (const CCyUSBEndPoint* e : endpoints) {
        if (e && (e->last_error == USB_ERROR_DEVICE_NOT_CONNECTED || e->usbd_status == gone_status))
            return true;
    }
    return false;
}

double USBDEVICE::firmware_version(char* text, size_t capacity) const
{
    std::string value_text;
    const double value = descriptor_serial_value(serial_descriptor(), &value_text);
    if (text && capacity && value > 0)
        std::snprintf(text, capacity, "%s", value_text.c_str());
    return value;
}

bool USBDEVICE::vendor_request(uint8_t code, bool in, uint16_t value, uint16_t index, uint8_t* data, int32_t& length)
{
    const int32_t asked = length;
    CCyControlEndPoint* control = device && device->is_open() ? device->control_endpoint.get() : nullptr;
    bool ok = false;
    if (control) {
        control->target = 0;
        control->request_type = 2;
        control->request = code;
        control->value = value;
        control->index = index;
        ok = in ? control->read(data, length) : control->write(data, length);
    } else {
        length = 0;
    }
    if (!ok || length != asked) {
        ++errors;
        return false;
    }
    return true;
}

bool USBDEVICE::vendor_request(uint8_t code, uint16_t value, uint16_t index)
{
    int32_t length = 0;
    return vendor_request(code, false, value, index, nullptr, length);
}

CCyBulkEndPoint* USBDEVICE::data_in() const
{
    return device && device->is_open() ? dynamic_cast<CCyBulkEndPoint*>(device->endpoint(DATA_IN_INDEX)) : nullptr;
}

CCyBulkEndPoint* USBDEVICE::command_out() const
{
    return device && device->is_open() ? dynamic_cast<CCyBulkEndPoint*>(device->endpoint(COMMAND_OUT_INDEX)) : nullptr;
}

bool USBDEVICE::write_command(const uint8_t* bytes, int32_t count)
{
    uint8_t packet[512] = {};
    count = std::clamp(count, 0, 512);
    std::memcpy(packet, bytes, static_cast<size_t>(count));
    int32_t moved = count;
    CCyBulkEndPoint* out = command_out();
    const bool ok = out && out->transfer(packet, moved);
    if (!ok || moved != count) {
        ++errors;
        return false;
    }
    return true;
}

bool USBDEVICE::write_command(uint8_t code, uint8_t argument)
{
    const uint8_t bytes[2] = {code, argument};
    return write_command(bytes, 2);
}

bool USBDEVICE::read_data(uint8_t* buffer, int32_t& length, uint32_t timeout_ms)
{
    CCyBulkEndPoint* in = data_in();
    if (!in) {
        length = 0;
        ++errors;
        return false;
    }
    const uint32_t kept = in->timeout_ms;
    if (timeout_ms)
        in->timeout_ms = timeout_ms;
    const int32_t asked = length;
    const bool ok = in->transfer(buffer, length);
    in->timeout_ms = kept;
    if (!ok || length != asked)
        ++errors;
    return ok && length == asked;
}

int USBDEVICE::flush_input(bool report, uint32_t timeout_ms)
{
    CCyBulkEndPoint* in = data_in();
    if (!in)
        return 0;
    const uint32_t kept = in->timeout_ms;
    in->timeout_ms = timeout_ms;
    uint8_t block[512];
    int flushed = 0;
    for (int i = 0; i < FLUSH_READS; ++i) {
        int32_t length = sizeof block;
        if (!in->transfer(block, length) || length == 0)
            break;
        flushed += length;
    }
    in->timeout_ms = kept;
    if (flushed && report)
        printf(CV_DEBUG, "USBAPI: Flushed %d byte(s)", flushed);
    return flushed;
}

bool USBDEVICE::configure_slave_io(uint8_t a, bool b)
{
    uint8_t data[2] = {a, static_cast<uint8_t>(b ? 1 : 0)};
    int32_t length = 2;
    if (vendor_request(220, false, 0, 0, data, length))
        return true;
    printf(CV_FAILURE, "USBAPI: Couldn't configure slave I/O");
    return false;
}

int USBDEVICE::hold_cpu_reset()
{
    uint8_t hold = 1;
    int32_t length = 1;
    vendor_request(160, false, 0xE600, 0, &hold, length);
    return 1;
}

int USBDEVICE::release_cpu_reset()
{
    uint8_t run = 0;
    int32_t length = 1;
    vendor_request(160, false, 0xE600, 0, &run, length);
    return 1;
}

bool USBDEVICE::trigger_prom_config()
{
    if (vendor_request(212, 0, 0))
        return true;
    printf(CV_FAILURE, "USBAPI: Couldn't trigger SPI flash PROM config");
    return false;
}
