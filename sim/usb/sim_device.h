// What the bus keeps of a plugged device, an opened handle and a transfer in flight.
#pragma once

#include "device_model.h"
#include "turn_lock.h"
#include "platform/sys/instance_lock.h"
#include "platform/usb/usb_simulator.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace usbsim {

// An endpoint of the current alternate setting, as its descriptor says.
struct ENDPOINT_INFO {
    uint8_t kind;
    uint16_t packet_size;
};

struct SIM_DEVICE {
    std::string serial;
    std::unique_ptr<DEVICE_MODEL> model;
    DESCRIPTOR_SET descriptors;
    uint16_t vendor_id = 0, product_id = 0;
    uint8_t address = 0;
    std::string path;
    bool present = true;
    uint8_t alt_setting = 0;
    std::map<uint8_t, ENDPOINT_INFO> endpoints;
    std::set<uint8_t> halted;
    std::map<uint8_t, std::pair<int, int>> faults;   // endpoint -> fault, count
    std::vector<USB_TRANSFER*> waiting;             // IN transfers the model answered later
    std::vector<const void*> cancelled;             // IN transfers ended since the model was last told
    std::set<USB_HANDLE*> handles;
    USB_SIM_TRAFFIC traffic{};   // since the control table last read it
    // Held while the model runs, so its handlers run one at a time; taken before the bus's lock,
    // never while holding it. Taken by turns, so that the bus thread making one transfer's data
    // after another keeps no caller waiting for more than the one in hand.
    TURN_LOCK model_lock;
    // Under model_lock: the bytes a handler reads and writes in place of a transfer's buffer,
    // which a cancel or the device leaving may hand back to its owner meanwhile. It only grows.
    std::vector<uint8_t> buffer;
    uint64_t offers = 0;   // the passes that offered the model the waiting IN transfers
};

// A transfer in the model's hands while the bus is unlocked: void once it completed meanwhile.
struct MODEL_CALL {
    bool live = true;
};

// A transfer's place on the bus.
struct SIM_XFER {
    int outcome = USB_DONE;
    uint32_t bytes = 0;
    bool scheduled = false;
    uint32_t asked = 0;   // the bytes an IN transfer asks the model for (less than its length when cut short)
    MODEL_CALL* call = nullptr;   // while the model works on it
    bool waiting = false;         // in its device's waiting list
    uint64_t offered = 0;         // the device's latest offer pass that asked it
};

// The endpoints of one alternate setting of interface 0, by a bounded walk of the configuration.
std::map<uint8_t, ENDPOINT_INFO> endpoints_of(const std::vector<uint8_t>& config, uint8_t alt_setting);
bool has_alt_setting(const std::vector<uint8_t>& config, uint8_t alt_setting);

}  // namespace usbsim

struct USB_HANDLE {
    usbsim::SIM_DEVICE* device;
    std::set<USB_TRANSFER*> in_flight;
    std::unique_ptr<INSTANCE_LOCK> claim;   // interface 0, while this open holds it
};
