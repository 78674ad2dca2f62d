// The loopback device: a test device with two alternate settings and every transfer type.
//   alt 0: 0x01 bulk OUT, 0x81 bulk IN (the loop)
//   alt 1: 0x01 bulk OUT, 0x82 bulk IN streaming numbered 512-byte packets, 0x81 bulk IN (the loop),
//          0x83 interrupt IN (a 4-byte counter), 0x04 interrupt OUT (into the loop),
//          a class-specific descriptor, 0x85 isochronous IN (3 x 1024), 0x06 isochronous OUT
// Bytes written to any OUT endpoint come back on 0x81. Vendor requests: 0x01 OUT stores up to
// 4096 bytes, 0x02 IN reads them back, 0x03 takes no data; any other request stalls.
#include "descriptor_writer.h"
#include "device_model.h"
#include "loopback_model.h"
#include "platform/usb/usb_simulator.h"

#include <algorithm>
#include <cstring>
#include <deque>

namespace usbsim {

namespace {

constexpr uint32_t STREAM_PACKET = 512;
constexpr int64_t STREAM_PACKET_US = 16;    // 32 MB/s, about what a high-speed bulk pipe carries
constexpr size_t CONTROL_STORE = 4096;

std::vector<uint8_t> loopback_configuration(int variant)
{
    CONFIGURATION_WRITER w(1);
    w.interface(0, 0, 2, 0xFF);
    w.endpoint(0x01, 2, 512, 0);
    w.endpoint(0x81, 2, 512, 0);
    if (variant == USB_SIM_ZERO_LENGTH)
        w.raw({0, 0x24, 0, 0});
    if (variant == USB_SIM_LENGTH_ONE)
        w.raw({1});
    if (variant == USB_SIM_MANY_INTERFACES) {
        for (uint8_t i = 1; i <= 11; ++i)
            w.interface(i, 0, 0, 0xFF);
    }
    const uint16_t iso_size = variant == USB_SIM_ZERO_PACKET_SIZE ? 0 : 0x1400;
    const uint16_t iso_out_size = variant == USB_SIM_ZERO_PACKET_SIZE ? 0 : 1024;
    w.interface(0, 1, variant == USB_SIM_MANY_ENDPOINTS ? 20 : 7, 0xFF);
    w.endpoint(0x01, 2, 512, 0);
    w.endpoint(0x82, 2, 512, 0);
    w.endpoint(0x81, 2, 512, 0);
    w.endpoint(0x83, 3, 64, 1);
    w.endpoint(0x04, 3, 64, 1);
    const int class_specific = variant == USB_SIM_MANY_CLASS_SPECIFIC ? 14 : 1;
    for (int i = 0; i < class_specific; ++i)
        w.raw({4, 0x25, 1, 0});
    w.endpoint(0x85, 1, iso_size, 1);
    w.endpoint(0x06, 1, iso_out_size, 1);
    if (variant == USB_SIM_MANY_ENDPOINTS) {
        for (uint8_t i = 0; i < 13; ++i)
            w.endpoint(static_cast<uint8_t>(0x87 + (i % 8)), 2, 512, 0);
    }
    std::vector<uint8_t> bytes = w.close(variant == USB_SIM_MANY_INTERFACES ? 12 : 1);
    if (variant == USB_SIM_PAST_TOTAL) {
        // An interface descriptor whose last 4 bytes lie beyond wTotalLength.
        bytes.insert(bytes.end(), {9, 4, 1, 0, 0, 0xFF, 0, 0, 0});
        const size_t total = bytes.size() - 4;
        bytes[2] = static_cast<uint8_t>(total);
        bytes[3] = static_cast<uint8_t>(total >> 8);
        bytes.resize(total);
    }
    if (variant == USB_SIM_TOTAL_PAST_READ) {
        const size_t claimed = bytes.size() + 64;
        bytes[2] = static_cast<uint8_t>(claimed);
        bytes[3] = static_cast<uint8_t>(claimed >> 8);
    }
    return bytes;
}

class LOOPBACK_MODEL : public DEVICE_MODEL {
public:
    LOOPBACK_MODEL(std::string serial, int variant) : serial_(std::move(serial)), variant_(variant) {}

    const char* device_class() const override { return LOOPBACK_CLASS; }

    DESCRIPTOR_SET descriptors() const override
    {
        DESCRIPTOR_SET set;
        set.device = device_descriptor(0x0200, 0xFF, 64, 0x0100, variant_ == USB_SIM_NO_CONFIGURATION ? 0 : 1);
        if (variant_ != USB_SIM_NO_CONFIGURATION)
            set.configurations.push_back(loopback_configuration(variant_));
        std::vector<uint16_t> languages{1033};
        if (variant_ == USB_SIM_EMPTY_LANGUAGES)
            languages.clear();
        if (variant_ == USB_SIM_GERMAN_ONLY)
            languages = {0x0407};
        if (variant_ == USB_SIM_GERMAN_AND_ENGLISH)
            languages = {0x0407, 1033};
        set.strings[0] = language_descriptor(languages);
        set.strings[1] = string_descriptor("Varnex");
        set.strings[2] = string_descriptor("Loopback device");
        set.strings[3] = string_descriptor(serial_);
        if (variant_ == USB_SIM_LONG_STRING)
            set.strings[2][0] = 254;   // claims far more than the device sends
        return set;
    }

    REPLY control(const uint8_t setup[8], uint8_t* data, uint32_t length, int64_t now_us) override
    {
        REPLY r;
        r.due_us = now_us;
        const bool vendor = (setup[0] & 0x60) == 0x40;
        const bool in = setup[0] & 0x80;
        if (vendor && setup[1] == 0x01 && !in && length <= CONTROL_STORE) {
            stored_.assign(data, data + length);
            r.bytes = length;
        } else if (vendor && setup[1] == 0x02 && in) {
            r.bytes = static_cast<uint32_t>(std::min<size_t>(length, stored_.size()));
            std::memcpy(data, stored_.data(), r.bytes);
        } else if (vendor && setup[1] == 0x03) {
            r.bytes = 0;
        } else {
            r.outcome = USB_STALL;
        }
        return r;
    }

    REPLY out_data(uint8_t, const uint8_t* data, uint32_t length, int64_t now_us) override
    {
        loop_.insert(loop_.end(), data, data + length);
        REPLY r;
        r.bytes = length;
        r.due_us = now_us;
        return r;
    }

    REPLY in_data(uint8_t endpoint, uint8_t* data, uint32_t length, int64_t now_us, const void*) override
    {
        REPLY r;
        r.due_us = now_us;
        switch (endpoint) {
        case 0x81:
            if (loop_.empty()) {
                r.kind = REPLY_LATER;
                return r;
            }
            r.bytes = static_cast<uint32_t>(std::min<size_t>(length, loop_.size()));
            std::copy_n(loop_.begin(), r.bytes, data);
            loop_.erase(loop_.begin(), loop_.begin() + r.bytes);
            return r;
        case 0x82: return stream(data, length, now_us);
        case 0x83:
            r.bytes = std::min<uint32_t>(length, 4);
            ++interrupt_count_;
            std::memcpy(data, &interrupt_count_, r.bytes);
            return r;
        default:   // 0x85: isochronous packets of a fixed pattern
            for (uint32_t i = 0; i < length; ++i)
                data[i] = static_cast<uint8_t>(i);
            r.bytes = length;
            return r;
        }
    }

    bool select_alt_setting(uint8_t alt_setting) override { return alt_setting <= 1; }

    void reset() override
    {
        loop_.clear();
        stream_due_us_ = 0;
    }

private:
    REPLY stream(uint8_t* data, uint32_t length, int64_t now_us)
    {
        REPLY r;
        const uint32_t packets = length / STREAM_PACKET;
        if (packets == 0) {
            r.outcome = USB_OVERFLOW;
            r.due_us = now_us;
            return r;
        }
        for (uint32_t p = 0; p < packets; ++p) {
            uint8_t* packet = data + p * STREAM_PACKET;
            const uint32_t number = next_packet_++;
            std::memcpy(packet, &number, 4);
            std::memset(packet + 4, static_cast<uint8_t>(number), STREAM_PACKET - 4);
        }
        stream_due_us_ = std::max(stream_due_us_, now_us) + packets * STREAM_PACKET_US;
        r.bytes = packets * STREAM_PACKET;
        r.due_us = stream_due_us_;
        return r;
    }

    std::string serial_;
    int variant_;
    std::vector<uint8_t> stored_;
    std::deque<uint8_t> loop_;
    uint32_t next_packet_ = 0;
    uint32_t interrupt_count_ = 0;
    int64_t stream_due_us_ = 0;
};

}  // namespace

std::unique_ptr<DEVICE_MODEL> make_loopback(const std::string& serial, int descriptors)
{
    return std::make_unique<LOOPBACK_MODEL>(serial, descriptors);
}

}  // namespace usbsim
