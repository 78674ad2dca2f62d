// The instrument as a USB device: the Cypress device it is reached through, the message sink of
// everything the device layer reports, and the operations every user of the instrument shares
// (opening by serial number, vendor requests, bulk commands and reads, flushing, the controller's
// reset and EEPROM, FPGA loading and the configuration flash).
#pragma once

#include "core/usb/cy_device.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Sleeps of the device layer; tests install a hook that sleeps on their own clock.
using CV_SLEEP_HOOK = void (*)(int milliseconds);
void set_cv_sleep_hook(CV_SLEEP_HOOK hook);
void cv_sleep_ms(int milliseconds);

// The instrument's interface class.
inline constexpr const char* CALVARO_GUID = "{FDEA26FE-D03E-488F-B832-FCB9D7ABFC1F}";

// Message levels of the device layer.
enum CV_LEVEL { CV_STATUS0 = 0, CV_DEBUG = 1, CV_STATUS = 2, CV_WARNING = 3, CV_FAILURE = 4 };

// A long operation's progress: (total, done, user data, chunk length); false aborts.
using CV_PROGRESS = bool (*)(int64_t total, int64_t done, void* user, int chunk);

inline constexpr uint32_t MAX_FLASH_IMAGE = 0x300000;

class USBDEVICE {
public:
    USBDEVICE();
    virtual ~USBDEVICE();
    USBDEVICE(const USBDEVICE&) = delete;
    USBDEVICE& operator=(const USBDEVICE&) = delete;

    virtual void message(int level, const char* text);
    void printf(int level, const char* fmt, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 3, 4)))
#endif
        ;
    virtual bool progress(int64_t total, int64_t done, void* user);

    // Opens the unit with the serial number (any case; an empty one takes the first unit that
    // opens) and claims its interface for use (CCyDevice::claim_for_use, asking `stop` between
    // its retries), alternate setting 1. False when none opened; `busy_unit` then names the unit
    // found held (its claim refused as busy), which was asked nothing more, and `claim_refusal`
    // says why the bus refused a unit's claim for another reason, when it said.
    bool open_serial(const char* serial, const std::function<bool()>& stop = {});
    bool is_usable() const;
    // Whether the open unit has left the bus: it is no longer listed, or a request or transfer on
    // one of its endpoints found it gone.
    bool unit_gone() const;
    // The serial value of the serial-number descriptor; 0 when it has none.
    double firmware_version(char* text, size_t capacity) const;
    // The serial-number descriptor as text.
    std::string serial_descriptor() const;

    // A vendor request; length is the data stage's size in and the bytes moved out. A short or
    // failed transfer counts an error. True when the whole data stage went.
    bool vendor_request(uint8_t code, bool in, uint16_t value, uint16_t index, uint8_t* data, int32_t& length);
    bool vendor_request(uint8_t code, uint16_t value, uint16_t index);
    // A bulk command of exactly count bytes (at most 512); a short write counts an error.
    bool write_command(const uint8_t* bytes, int32_t count);
    bool write_command(uint8_t code, uint8_t argument);
    // One bulk read of the data endpoint; length in, bytes moved out. 0 time-out keeps the endpoint's.
    bool read_data(uint8_t* buffer, int32_t& length, uint32_t timeout_ms = 0);
    CCyBulkEndPoint* data_in() const;
    CCyBulkEndPoint* command_out() const;

    int flush_input(bool report, uint32_t timeout_ms);
    bool configure_slave_io(uint8_t a, bool b);
    int hold_cpu_reset();
    int release_cpu_reset();
    bool trigger_prom_config();

    bool FPGA_configure_image(const uint8_t* image, uint32_t length, CV_PROGRESS callback, void* user);
    bool FPGA_wait_for_configuration(int milliseconds);
    bool FLASH_poll();
    bool FLASH_program_file(const char* path, CV_PROGRESS callback, void* user);
    bool FLASH_verify_file(const char* path, CV_PROGRESS callback, bool no_bell, void* user);
    bool write_eeprom(const uint8_t* bytes, uint32_t length, uint32_t address);

    std::unique_ptr<CCyDevice> device;
    std::string busy_unit;
    std::string claim_refusal;
    char message_buffer[512] = {};
    int quiet = 0;
    int errors = 0;
    uint8_t port_shadow[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    const uint8_t port_masks[7] = {0x01, 0x02, 0x04, 0x08, 0x20, 0x40, 0x00};

private:
    bool loader_select(bool on);
    bool loader_shift(const uint8_t* bytes, int count);
    bool loader_instruction(uint8_t instruction);
    void loader_enter();
    bool loader_read_block(uint8_t* block);
    bool offer_progress(CV_PROGRESS callback, int64_t total, int64_t done, void* user, int chunk);
};

// The layer between the device and the measurement context; it adds nothing.
class VX_USBDEVICE : public USBDEVICE {};
