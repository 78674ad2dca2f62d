// What a simulated USB device is to the bus: raw descriptors, and handlers for control requests,
// OUT data, IN data due at a time, alternate settings and reset. The bus answers the standard
// requests (descriptors, interface selection) from the descriptors; everything else is the model's.
// A device's handlers run one at a time under a lock of the device's own, so a model needs none of
// its own. The ones that move data (control, out_data, in_data) run with the bus unlocked, so that a
// model may take its time making data while the bus waits, cancels, times out and unplugs; their
// `data` is the bus's copy of the transfer's bytes. The others must be quick: they run under the
// bus's lock too.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace usbsim {

// The raw descriptors of a device as it would send them.
struct DESCRIPTOR_SET {
    std::vector<uint8_t> device;                          // 18 bytes; the bus writes the IDs into it
    std::vector<std::vector<uint8_t>> configurations;     // whole configuration descriptors
    std::map<uint8_t, std::vector<uint8_t>> strings;      // index -> whole string descriptor (0: languages)
};

enum REPLY_KIND {
    REPLY_DONE,    // complete at due_us with `bytes` (and `outcome`)
    REPLY_LATER,   // nothing yet: asked again after the next OUT or control transfer
    REPLY_AT,      // nothing yet: asked again at due_us (a stream whose data the device is still making)
};

struct REPLY {
    REPLY_KIND kind = REPLY_DONE;
    int outcome = 0;        // USB_OUTCOME
    uint32_t bytes = 0;
    int64_t due_us = 0;     // bus time of the completion; now or later
};

class DEVICE_MODEL {
public:
    virtual ~DEVICE_MODEL() = default;
    // The class name under which the device table lists the model's IDs.
    virtual const char* device_class() const = 0;
    virtual DESCRIPTOR_SET descriptors() const = 0;
    // A control request the bus does not answer itself; data holds `length` bytes (OUT) or room
    // for them (IN).
    virtual REPLY control(const uint8_t setup[8], uint8_t* data, uint32_t length, int64_t now_us) = 0;
    virtual REPLY out_data(uint8_t endpoint, const uint8_t* data, uint32_t length, int64_t now_us) = 0;
    // `transfer` names the transfer: the same each time the bus asks for it again (REPLY_AT,
    // REPLY_LATER), and no other transfer's while it is in flight.
    virtual REPLY in_data(uint8_t endpoint, uint8_t* data, uint32_t length, int64_t now_us, const void* transfer) = 0;
    // An IN transfer that in_data was asked for ended without the model's data (cancelled, or the
    // device left): told before the model's next in_data, so that the same record queued again is
    // a new transfer.
    virtual void cancelled(const void* /*transfer*/) {}
    virtual bool select_alt_setting(uint8_t alt_setting) = 0;
    virtual void reset() = 0;
    // True once after the device left the bus and came back with other descriptors (its
    // firmware reloaded); asked after each control request.
    virtual bool descriptors_changed() { return false; }
    // A line for the user, once, on what the simulation did that the real device would not (a
    // stream the machine was too busy to make in real time); empty when there is none.
    virtual std::string take_note() { return {}; }

    // The bus clock, given when the device is plugged: a model that times its own work reads it
    // in the handlers that run with the bus unlocked (control, out_data, in_data).
    std::function<int64_t()> bus_clock;
};

// Makes a model by its name in VARNEX_SIMULATE ("loopback", ...) for a serial number and a
// descriptor variant (USB_SIM_DESCRIPTORS); null for an unknown name. The bus is given one when it
// starts, by the module that knows the models.
using MODEL_MAKER = std::unique_ptr<DEVICE_MODEL> (*)(const std::string& name, const std::string& serial,
                                                      int descriptors);

}  // namespace usbsim
