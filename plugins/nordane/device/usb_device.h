// The instrument's device layer: finding and opening a unit by its serial number over the USB
// device classes, the FX2 controller's vendor requests (8051 RAM, EEPROM, status, slave-FIFO
// mode, FPGA configuration), streaming an FPGA bitstream, and programming and verifying the SPI
// configuration PROM through the bootstrap design's bridge.
//
// Endpoints of an open unit, by entry: 0 the control endpoint, 2 bulk OUT (commands and bridge
// packets), 3 bulk IN (samples and bridge read-back). Every operation reports through the
// device's sink and returns 0 or false on failure; none retries.
#pragma once

#include "core/usb/cy_device.h"

#include <cstdarg>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The instrument's interface class, and the name its reports give it.
inline constexpr const char* NORDANE_GUID = "{22d55de6-433c-4660-85fe-fb357ea4978c}";
inline constexpr const char* NORDANE_NAME = "Nordane";

// Message levels of the device layer.
enum USB_MESSAGE_LEVEL { USB_RESULT = 0, USB_INFO = 1, USB_PROGRESS_LEVEL = 2, USB_WARNING = 3, USB_ERROR_LEVEL = 4 };

// A long transfer's progress (total, done); false aborts it.
using USB_PROGRESS_FN = bool (*)(int64_t total, int64_t done);

inline constexpr int RAM_IMAGE_LIMIT = 16384;
inline constexpr int EEPROM_SIZE = 8192;
inline constexpr int PROM_SIZE = 524288;

class USBDEVICE {
public:
    USBDEVICE() = default;
    virtual ~USBDEVICE();
    USBDEVICE(const USBDEVICE&) = delete;
    USBDEVICE& operator=(const USBDEVICE&) = delete;

    // Asked after every chunk of a long transfer; false aborts it.
    virtual bool continue_query(int64_t total, int64_t done);
    // Where the device's messages go: by default the text and a newline on standard output.
    virtual void sink(int level, const char* text);
    // Formats into the message buffer (at most 511 characters) and passes it to the sink.
    void printf(int level, const char* fmt, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 3, 4)))
#endif
        ;

    // Creates the USB device for the class when there is none; no unit is opened yet.
    bool open_driver(const char* guid, void* window);
    // Opens the unit whose serial equals the text (any case; an empty text takes the first unit
    // that opens), claims its interface for use (CCyDevice::claim_for_use) and selects alternate
    // setting 1. False when none opened; `busy_unit` then names the unit found held (its claim
    // refused as busy), which was asked nothing more, and `claim_refusal` says why the bus refused a
    // unit's claim for another reason, when it said. `stop` (when set) ends the claim's retries.
    bool open_serial(const char* serial, const std::function<bool()>& stop = {});
    bool is_open() const;
    // The open unit's serial-number text (serial, a blank, the option codes).
    void serial_text(char* buffer, size_t size) const;
    // Drops the USB device (the firmware update reconnects with a new one).
    void close_driver() { device.reset(); }

    int load_ram(const uint8_t* image, int length);
    int read_eeprom(uint8_t* buffer, int length, int address);
    int write_eeprom(const uint8_t* data, int length, int address);
    // out: INIT_B, DONE, EP2468STAT, IOA, controller minor and major version.
    int read_status(uint8_t out[6]);
    int set_slave_fifo();
    void flush(bool log, int timeout_ms);
    // Reads 512-byte blocks from the bulk IN endpoint with the time-out until one brings nothing
    // or `reads` were made; the bytes read.
    int drain(int timeout_ms, int reads);
    int PD_write(uint8_t byte0, uint8_t byte1);
    // One vendor request on the control endpoint; length becomes the bytes moved.
    bool vendor_request(uint8_t request, bool in, uint16_t value, uint8_t* data, int32_t& length);
    // Exactly `length` bytes on the bulk OUT endpoint.
    bool bulk_write(const uint8_t* data, int32_t length);

    int download_bitfile(const uint8_t* data, int64_t length, USB_PROGRESS_FN progress);
    int download_bitfile_file(const char* file, USB_PROGRESS_FN progress);
    int FLASH_poll();
    int program_flash(const char* file, USB_PROGRESS_FN progress);
    int verify_flash(const char* file, USB_PROGRESS_FN progress);
    // Reads a configuration file for the PROM: refused (and reported) when it cannot be read, is
    // larger than the PROM or holds no sync word, so nothing is erased for it.
    bool read_prom_image(const char* file, std::vector<uint8_t>& data);

    std::unique_ptr<CCyDevice> device;
    std::string busy_unit;
    std::string claim_refusal;
    char message[512] = {};

private:
    bool read_prom_file(const char* file, std::vector<uint8_t>& data);
    bool bridge(std::initializer_list<uint8_t> bytes);
    bool shift_out(const uint8_t* bytes, int count);
    bool prom_command(std::initializer_list<uint8_t> bytes);
    bool read_block(uint8_t* block, int32_t& got);
    void wake_prom();
};

// The device of a run: levels 0 and 2 go to the status line, 3 to warnings, 4 to failures, any
// other level to the debug log as "   %s\n".
class NORDANE_USBDEVICE : public USBDEVICE {
public:
    void sink(int level, const char* text) override;
};

// The device of a firmware update: as a run's, and the host window is served after every
// message above the debug levels.
class FW_USBDEVICE : public NORDANE_USBDEVICE {
public:
    void sink(int level, const char* text) override;
};
