// The USB device object: finds the n-th present device of an interface class (the device table
// gives the class's IDs), opens it, reads its descriptors and builds its configuration, interface
// and endpoint objects. Runs on the process's USB back-end (libusb or the simulator).
#pragma once

#include "core/usb/cy_descriptors.h"
#include "core/usb/cy_endpoints.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Messages a notification window gets when a device of its class arrives or leaves.
inline constexpr uint32_t USB_DEVICE_ARRIVAL = 0x8000;
inline constexpr uint32_t USB_DEVICE_REMOVE_COMPLETE = 0x8004;

// How long an open for use asks again for an interface refused as busy, and how often.
inline constexpr int CLAIM_PATIENCE_MS = 1500;
inline constexpr int CLAIM_RETRY_MS = 50;

// The pause between those claims: a real sleep, unless tests install their own clock's (null
// puts the real one back). Returns the pause it replaces.
using USB_CLAIM_PAUSE = void (*)(int milliseconds);
USB_CLAIM_PAUSE set_usb_claim_pause(USB_CLAIM_PAUSE pause);

// Delivers a device message to a window; installed by the layer that owns windows. Called on the
// back-end's thread, so it must only queue the message.
using USB_NOTIFY_HOOK = void (*)(void* window, uint32_t message);
void set_usb_notify_hook(USB_NOTIFY_HOOK hook);

inline constexpr int CY_MAX_CONFIGURATIONS = 2;
inline constexpr int CY_NAME_SIZE = 256;

class CCyDevice {
public:
    // With a window, arrivals and removals of the class's devices are sent to it.
    CCyDevice(void* window, const std::string& guid, bool open_now);
    ~CCyDevice();
    CCyDevice(const CCyDevice&) = delete;
    CCyDevice& operator=(const CCyDevice&) = delete;

    int device_count();
    // Opens the n-th present device and learns what device-level requests tell (descriptors and
    // strings) without claiming its interface: the first alternate setting that the configuration
    // lists stands as current, and nothing is asked of the interface or its endpoints until a
    // claim_interface.
    bool open_unclaimed(uint8_t index);
    // Claims the interface of the device opened unclaimed and makes its current alternate setting
    // current: a USB_CLAIM (USB_CLAIM_BUSY while another open, of this or another program, holds it).
    int claim_interface();
    // Claims the interface of the device opened unclaimed to use the unit (a run, a firmware load).
    // A claim refused as busy is asked again every CLAIM_RETRY_MS for CLAIM_PATIENCE_MS in all,
    // until `stop` (when set) says the open is no longer wanted: the caller holds the unit by name,
    // or found no program holding it so, and then the busy claim is most likely another program's
    // scan of the bus, which holds a free unit's interface for a moment only. A claim that stays
    // refused closes the device before anything more reaches it. A USB_CLAIM.
    int claim_for_use(const std::function<bool()>& stop = {});
    // open_unclaimed and claim_interface; a refused claim closes the device again (false).
    bool open(uint8_t index);
    bool interface_claimed() const { return handle && claimed_; }
    // Why the last claim of the interface failed (USB_CLAIM_FAILED), when the back-end said:
    // naming what it could not use. Empty after a claim that did not fail so, or one it gave no
    // reason for; kept while the device is closed again, until the next claim.
    const std::string& claim_refusal() const { return claim_refusal_; }
    // Releases the device; never throws (failures are reported at debug level).
    void close();
    bool is_open() const { return handle != nullptr; }
    // Whether the open device is still on the bus: listed under its bus-port path. Asks the
    // back-end's list, never the device.
    bool present();
    int endpoint_count() const;
    // Entry 0 the control endpoint, then the current interface's endpoints in descriptor order;
    // null past the end or while closed.
    CCyUSBEndPoint* endpoint(int index) const;
    bool set_alt_interface(uint8_t alt_setting);
    bool reset();
    // A driver request by its code; true when it succeeded and answered exactly `size` bytes.
    bool ioctl(uint32_t code, void* buffer, uint32_t size);

    CCyInterface* current_interface = nullptr;
    std::unique_ptr<CCyControlEndPoint> control_endpoint;
    CCyIsocEndPoint* isoc_in = nullptr;
    CCyIsocEndPoint* isoc_out = nullptr;
    CCyBulkEndPoint* bulk_in = nullptr;
    CCyBulkEndPoint* bulk_out = nullptr;
    CCyInterruptEndPoint* interrupt_in = nullptr;
    CCyInterruptEndPoint* interrupt_out = nullptr;

    uint16_t string_language = 0;
    uint32_t usbd_status = 0;
    uint32_t nt_status = 0;
    uint32_t driver_version = 0;
    uint32_t stack_version = 0;
    char device_name[CY_NAME_SIZE] = {};           // the bus-port path
    char friendly_name[CY_NAME_SIZE] = {};         // the device table's name of the class
    char16_t manufacturer[CY_NAME_SIZE / 2] = {};  // UTF-16 text of the string descriptors
    char16_t product[CY_NAME_SIZE / 2] = {};
    char16_t serial_number[CY_NAME_SIZE / 2] = {};

    uint16_t vendor_id = 0;
    uint16_t product_id = 0;
    uint16_t bcd_device = 0;
    uint8_t usb_address = 0;
    uint8_t device_class = 0;
    uint8_t device_subclass = 0;
    uint8_t device_protocol = 0;
    uint8_t max_packet_size0 = 0;
    uint16_t bcd_usb = 0;
    uint8_t configuration_value = 0;
    uint8_t configuration_attributes = 0;
    uint8_t max_power = 0;
    uint8_t interface_count = 0;
    uint8_t interface_class = 0;
    uint8_t interface_subclass = 0;
    uint8_t interface_protocol = 0;
    bool high_speed = false;
    uint32_t bytes_xferred = 0;
    uint8_t device_descriptor[18] = {};

    std::unique_ptr<uint8_t[]> config_descriptors[CY_MAX_CONFIGURATIONS];
    std::unique_ptr<CCyConfig> configs[CY_MAX_CONFIGURATIONS];

    void* window = nullptr;
    USB_HANDLE* handle = nullptr;
    std::string guid;
    uint8_t devices = 0;
    uint8_t config_count = 0;
    uint8_t device_index = 0;
    uint8_t config_index = 0;
    uint8_t interface_number = 0;
    uint8_t alt_setting = 0;

private:
    static void on_hotplug(void* user, int arrived, uint16_t vendor_id, uint16_t product_id);
    // Closes the handle and drops the descriptor objects; the notification stays registered.
    void release();
    void read_strings();
    bool read_configuration(int index);
    void make_current(CCyInterface* interface);
    CCyUSBEndPoint* endpoint_by_address(uint8_t address) const;

    const USB_BACKEND* backend_;
    bool claimed_ = false;
    std::string claim_refusal_;
    std::string class_name_;   // before ids_, which is built with it
    std::vector<USB_ID> ids_;
    int hotplug_id_ = 0;
};
