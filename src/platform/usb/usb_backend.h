// The USB back-end interface: a plain C table of operations that the device and endpoint classes
// call, with two implementations, libusb and the simulator module. One of them is chosen once per
// process (usb_backend_select.h), so the same program and plug-ins run on either.
#pragma once

#include <stddef.h>
#include <stdint.h>

extern "C" {

// How a transfer ended. A short transfer is USB_DONE with fewer bytes than asked.
enum USB_OUTCOME {
    USB_DONE = 0,
    USB_CANCELLED = 1,
    USB_TIMED_OUT = 2,
    USB_GONE = 3,       // the device left the bus
    USB_STALL = 4,
    USB_OVERFLOW = 5,   // the device sent more than the buffer holds
    USB_ERROR = 6,
};

enum USB_KIND { USB_KIND_CONTROL = 0, USB_KIND_ISOCHRONOUS = 1, USB_KIND_BULK = 2, USB_KIND_INTERRUPT = 3 };

// One isochronous packet's record: 8 bytes, length and status (0 = done).
struct USB_ISO_PACKET {
    uint32_t length;
    uint32_t status;
};

struct USB_HANDLE;   // an opened device, owned by the back-end

// How a claim of an interface ended.
enum USB_CLAIM {
    USB_CLAIMED = 0,
    USB_CLAIM_BUSY = 1,     // another open of the device, in this or another program, holds it
    USB_CLAIM_FAILED = 2,   // the device left, or the system refused it for another reason
};

// One transfer. The caller fills the request part, submits it, and reads the result part once a
// wait has seen it complete; the back-end writes the result before it marks the transfer complete.
// Every accepted transfer completes exactly once (data, error, cancel or the device leaving).
struct USB_TRANSFER {
    // request
    USB_HANDLE* handle;
    uint8_t endpoint;          // address; bit 7 = IN
    uint8_t kind;              // USB_KIND
    uint8_t setup[8];          // control transfers: the setup packet (wLength = length)
    uint8_t* data;
    uint32_t length;
    uint32_t timeout_ms;       // 0 = none
    USB_ISO_PACKET* iso;       // isochronous: one record per packet
    uint32_t iso_count;
    // result
    uint32_t actual;           // bytes moved (isochronous: the sum over the packets)
    int32_t outcome;           // USB_OUTCOME
    // the back-end's own
    void* backend_state;
    int completed;             // written and read under the back-end's lock only
};

// A present device: its IDs, its address on the bus and the bus-port path that names it.
struct USB_DEVICE_ENTRY {
    uint16_t vendor_id;
    uint16_t product_id;
    uint8_t address;
    char path[64];
};

// A vendor:product pair that a device list asks for.
struct USB_ID {
    uint16_t vendor_id;
    uint16_t product_id;
};

typedef void (*USB_HOTPLUG_FN)(void* user, int arrived, uint16_t vendor_id, uint16_t product_id);

struct USB_BACKEND {
    const char* name;
    // The present devices with one of the IDs, in bus order; returns how many were written.
    int (*list)(const USB_ID* ids, int id_count, USB_DEVICE_ENTRY* out, int max);
    // Opens a listed device without claiming an interface: what it then may ask are the
    // device-level requests (descriptors, strings, vendor requests on endpoint 0). Null when the
    // device cannot be opened at all.
    USB_HANDLE* (*open)(const char* path);
    // Claims interface 0 of an open device, which requests to an interface or its endpoints need:
    // a USB_CLAIM. For USB_CLAIM_FAILED the back-end may say why in `refusal` (naming what it could
    // not use, at most refusal_size - 1 characters); else it leaves the text empty.
    int (*claim)(USB_HANDLE* handle, char* refusal, size_t refusal_size);
    // Cancels every transfer in flight, waits for them all, and releases the device.
    void (*close)(USB_HANDLE* handle);
    // A standard GET_DESCRIPTOR: bytes read, or -1.
    int (*get_descriptor)(USB_HANDLE* handle, uint8_t type, uint8_t index, uint16_t language, uint8_t* buffer,
                          int length, unsigned timeout_ms);
    // The current alternate setting of a claimed interface, or -1.
    int (*get_alt_setting)(USB_HANDLE* handle, uint8_t interface_number);
    int (*set_alt_setting)(USB_HANDLE* handle, uint8_t interface_number, uint8_t alt_setting);   // 0 = done; claimed only
    // 0 = accepted (it will complete once); otherwise the USB_OUTCOME that refused it. A transfer
    // on an endpoint other than 0, or a request to an interface or endpoint, is refused
    // (USB_ERROR) while the interface is not claimed.
    int (*submit)(USB_TRANSFER* transfer);
    // Asks an accepted transfer to end early; it still completes through the usual path.
    void (*cancel)(USB_TRANSFER* transfer);
    // Cancels every transfer in flight on one endpoint of a device; 0 = done.
    int (*abort_endpoint)(USB_HANDLE* handle, uint8_t endpoint);
    // 1 when the transfer has completed within the time (milliseconds; negative = no limit), else 0.
    int (*wait)(USB_TRANSFER* transfer, int64_t timeout_ms);
    int (*clear_halt)(USB_HANDLE* handle, uint8_t endpoint);   // 0 = done; claimed only
    int (*reset_port)(USB_HANDLE* handle);                     // 0 = done
    int (*speed)(USB_HANDLE* handle);                          // 1 full, 2 high, 3 super speed; 0 unknown
    void (*versions)(uint32_t* driver, uint32_t* stack);
    // Calls fn (on the back-end's thread) for each arrival and removal; returns an id > 0, or 0.
    int (*add_hotplug)(USB_HOTPLUG_FN fn, void* user);
    // After it returns, fn is no longer running and will not be called for this id.
    void (*remove_hotplug)(int id);
};

// A class of devices as the device table names it, handed to the simulator so that a simulated
// device takes its class's IDs.
struct USB_CLASS_IDS {
    const char* name;
    uint16_t vendor_id;
    uint16_t product_id;
};

}  // extern "C"

// Whether a control request on endpoint 0 uses the interface, so that usbfs lets only the claim's
// holder send it: a standard or class request to an interface, or to an endpoint other than 0.
// Vendor requests and requests to the device need no claim.
inline bool usb_request_needs_claim(const uint8_t setup[8])
{
    const uint8_t type = setup[0] & 0x60, recipient = setup[0] & 0x1F;
    if (type == 0x40)
        return false;
    return recipient == 1 || (recipient == 2 && (setup[4] & 0x7F) != 0);
}
