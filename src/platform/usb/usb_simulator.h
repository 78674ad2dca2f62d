// The simulator module's entry points, as the module exports them and the loader finds them.
// The module (varnex_usbsim.so, beside the program) builds one bus per process from the
// VARNEX_SIMULATE text and serves it through a USB_BACKEND table; a control table lets tests plug,
// unplug and break devices while the bus runs. A claim of a simulated device's interface is a
// lock of the system's (see INSTANCE_LOCK) on its serial number as it is written, so that the
// simulators of two programs on one machine refuse each other's claims as the kernel does, and
// claim each device apart as a real bus does. While the program's lock folder is refused the lock
// is held without a file, as a real bus claims without that folder; a file planted at the lock
// refuses the claim, and the back-end's claim says why.
#pragma once

#include "platform/usb/usb_backend.h"

extern "C" {

// Transfer faults armed on one endpoint of a simulated device.
enum USB_SIM_FAULT {
    USB_SIM_NO_FAULT = 0,
    USB_SIM_NEVER_COMPLETES = 1,   // the device never answers: the caller's time-out ends it
    USB_SIM_STALL = 2,             // the endpoint halts until its halt is cleared
    USB_SIM_SHORT = 3,             // half of the bytes asked
    USB_SIM_UNPLUG = 4,            // the device leaves the bus while the transfer is pending
};

// Malformed descriptor sets a device can be plugged with.
enum USB_SIM_DESCRIPTORS {
    USB_SIM_GOOD = 0,
    USB_SIM_ZERO_LENGTH = 1,          // a descriptor of bLength 0 inside the configuration
    USB_SIM_LENGTH_ONE = 2,           // a descriptor of bLength 1
    USB_SIM_PAST_TOTAL = 3,           // the last descriptor runs past wTotalLength
    USB_SIM_TOTAL_PAST_READ = 4,      // wTotalLength larger than the bytes the device returns
    USB_SIM_MANY_ENDPOINTS = 5,       // bNumEndpoints 20 with 20 endpoint descriptors
    USB_SIM_MANY_INTERFACES = 6,      // 12 interface descriptors
    USB_SIM_MANY_CLASS_SPECIFIC = 7,  // 14 class-specific descriptors before an endpoint
    USB_SIM_NO_CONFIGURATION = 8,     // bNumConfigurations 0
    USB_SIM_EMPTY_LANGUAGES = 9,      // string descriptor 0 lists no language
    USB_SIM_GERMAN_ONLY = 10,         // languages {0x0407}
    USB_SIM_GERMAN_AND_ENGLISH = 11,  // languages {0x0407, 1033}
    USB_SIM_LONG_STRING = 12,         // a string descriptor whose bLength exceeds its bytes
    USB_SIM_ZERO_PACKET_SIZE = 13,    // the isochronous endpoints have wMaxPacketSize 0
};

// What reached one simulated device, by kind, since it was last read. `refused` counts those of
// them that the bus refused: a claim that another open holds, a use of an unclaimed interface.
struct USB_SIM_TRAFFIC {
    uint32_t descriptor_reads;     // GET_DESCRIPTOR
    uint32_t device_requests;      // the other requests to the device: vendor and class requests, port resets
    uint32_t claims;               // claims of the interface
    uint32_t interface_requests;   // requests to the interface or an endpoint: GET and SET_INTERFACE, halts
    uint32_t endpoint_transfers;   // transfers on endpoints other than 0
    uint32_t refused;
};

struct USB_SIM_CONTROL {
    // Plugs a device of a model ("loopback", ...) with a serial number; 0 = done.
    int (*plug)(const char* model, const char* serial, int descriptors);
    // Unplugs it: its transfers in flight end with USB_GONE and later opens fail; 0 = done.
    int (*unplug)(const char* serial);
    // Arms a fault for the next `count` transfers on one endpoint (0 = the control endpoint).
    int (*arm_fault)(const char* serial, uint8_t endpoint, int fault, int count);
    // The bus clock in microseconds (virtual or real).
    int64_t (*now_us)();
    // Reads (and empties) what reached the device since the last reading; 0 = done.
    int (*traffic)(const char* serial, USB_SIM_TRAFFIC* out);
    // Takes the line the simulated device at a bus-port path (USB_DEVICE_ENTRY::path) left for
    // the user (a stream the simulator was not given the time to make in real time), cut at
    // `size`; returns its whole length, 0 when there is none. Another device's line stays for
    // its own run.
    int (*take_note)(const char* path, char* text, size_t size);
};

// Starts the bus (once per process; later calls return the same table). On failure to build the
// bus the text says why and the bus is empty.
typedef const USB_BACKEND* (*USB_SIM_START_FN)(const char* simulate, const USB_CLASS_IDS* classes, int class_count,
                                                char* failure, size_t failure_size);
typedef const USB_SIM_CONTROL* (*USB_SIM_CONTROL_FN)();

}  // extern "C"

inline constexpr const char* USB_SIM_MODULE = "varnex_usbsim.so";
inline constexpr const char* USB_SIM_START = "varnex_usbsim_start";
inline constexpr const char* USB_SIM_CONTROL_ENTRY = "varnex_usbsim_control";
