#include "nordane/device/firmware_update.h"

#include "common/device_list.h"
#include "nordane/device/bootstrap_bitstream.h"
#include "nordane/host/host_binding.h"
#include "platform/sys/regular_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int FX2_FILE_LIMIT = 16384;
constexpr int RAM_IMAGE_SIZE = 8192;
constexpr uint16_t CPU_RESET_ADDRESS = 0xE600;
constexpr int FLUSH_MS = 250;

bool progress_percent(const char* fmt, int64_t total, int64_t done, int serve_ms)
{
    nordane_host.status_printf(fmt, static_cast<int>(total > 0 ? done * 100 / total : 0));
    nordane_host.serve(serve_ms, true);
    return true;
}

bool fpga_update_progress_bootstrap(int64_t total, int64_t done)
{
    return progress_percent("Preparing to update FPGA firmware . . . %d%% complete     ", total, done, 100);
}

bool fpga_update_progress_configure(int64_t total, int64_t done)
{
    return progress_percent("Loading new configuration . . . %d%% complete     ", total, done, 100);
}

bool fpga_update_progress_program(int64_t total, int64_t done)
{
    return progress_percent("Programming flash memory . . . %d%%      ", total, done, 100);
}

bool fpga_update_progress_verify(int64_t, int64_t done)
{
    nordane_host.status_printf("Verifying %d bytes . . .      ", static_cast<int>(done));
    nordane_host.serve(10, true);
    return true;
}

// The placeholder the firmware image carries twice: "Sernum" and 26 zeros as a string descriptor.
std::vector<uint8_t> placeholder_descriptor()
{
    std::vector<uint8_t> d = {0x42, 0x03};
    const std::string text = "Sernum" + std::string(26, '0');
    for (char c : text) {
        d.push_back(static_cast<uint8_t>(c));
        d.push_back(0);
    }
    return d;
}

bool hold_in_reset(USBDEVICE& device, bool hold)
{
    uint8_t value = hold ? 1 : 0;
    int32_t n = 1;
    return device.vendor_request(0xA0, false, CPU_RESET_ADDRESS, &value, n);
}

}  // namespace

bool format_serial_descriptor(uint8_t descriptor[SERIAL_DESCRIPTOR_SIZE], const char* serial, const char* options)
{
    if (!serial || !*serial)
        return false;
    char text[128];
    const int n = options && *options ? std::snprintf(text, sizeof text, "%s %s", serial, options)
                                      : std::snprintf(text, sizeof text, "%s", serial);
    if (n < 0 || n > SERIAL_TEXT_LIMIT)
        return false;
    std::memset(descriptor, 0, SERIAL_DESCRIPTOR_SIZE);
    descriptor[0] = static_cast<uint8_t>(2 * n + 2);
    descriptor[1] = 3;
    for (int i = 0; i < n; ++i)
        descriptor[2 + 2 * i] = static_cast<uint8_t>(text[i]);
    return true;
}

bool update_fpga_firmware(USBDEVICE& device, const char* file)
{
    std::vector<uint8_t> image;
    if (!device.read_prom_image(file, image))
        return false;
    device.PD_write(0x00, 0x10);
    const std::vector<uint8_t>& bootstrap = bootstrap_bitstream();
    if (!device.download_bitfile(bootstrap.data(), static_cast<int64_t>(bootstrap.size()), fpga_update_progress_bootstrap))
        return false;
    device.set_slave_fifo();
    device.flush(false, FLUSH_MS);
    if (!device.program_flash(file, fpga_update_progress_program) || !device.verify_flash(file, fpga_update_progress_verify) ||
        !device.download_bitfile_file(file, fpga_update_progress_configure))
        return false;
    device.set_slave_fifo();
    device.flush(false, FLUSH_MS);
    nordane_host.status_printf("Loading new configuration . . . 100%% complete.  Update successful.");
    return true;
}

bool update_usb_firmware(USBDEVICE& device, const char* file, const char* serial, const char* options)
{
    uint8_t descriptor[SERIAL_DESCRIPTOR_SIZE];
    if (!serial || !*serial) {
        nordane_host.failure_printf("No Nordane selected -- choose an instrument before updating its firmware");
        return false;
    }
    if (!format_serial_descriptor(descriptor, serial, options)) {
        nordane_host.failure_printf("Serial number and options \"%s %s\" do not fit the %d-character descriptor -- update failed",
                                    serial, options ? options : "", SERIAL_TEXT_LIMIT);
        return false;
    }
    std::vector<uint8_t> image;
    READ_OPENING opening;
    if (!read_regular_file(file, image, opening, FX2_FILE_LIMIT)) {
        nordane_host.failure_printf("Couldn't open file '%s'%s", file, opening.refusal_tail().c_str());
        return false;
    }
    const int length = static_cast<int>(image.size());
    if (length <= RAM_IMAGE_SIZE) {
        nordane_host.failure_printf("Invalid FX2 file '%s' (%d bytes)", file, length);
        return false;
    }

    // Every offset at which a whole placeholder fits, the last one included.
    const std::vector<uint8_t> placeholder = placeholder_descriptor();
    int matches = 0;
    for (int offset = 0; offset + SERIAL_DESCRIPTOR_SIZE <= length; ++offset) {
        if (std::equal(placeholder.begin(), placeholder.end(), image.begin() + offset)) {
            std::copy(descriptor, descriptor + SERIAL_DESCRIPTOR_SIZE, image.begin() + offset);
            ++matches;
            nordane_host.debug_printf("   Serial # match %d found at offset %d\n", matches, offset);
        }
    }
    if (matches != 2) {
        nordane_host.failure_printf("Image did not contain exactly two serial number placeholders -- update failed");
        return false;
    }

    nordane_host.status_printf("Programming FX2 8051 RAM . . .");
    served_wait(3000);
    hold_in_reset(device, true);
    if (!device.load_ram(image.data(), RAM_IMAGE_SIZE)) {
        hold_in_reset(device, false);
        nordane_host.failure_printf("Failed to load RAM image from %s into FX2", file);
        return false;
    }
    hold_in_reset(device, false);

    nordane_host.status_printf("FX2 8051 RAM programmed successfully.  Reconnecting (10 seconds) . . .");
    served_wait(3000);
    int32_t none = 0;
    device.vendor_request(0xD3, false, 0, nullptr, none);
    served_wait(7000);
    device.close_driver();
    device.open_driver(NORDANE_GUID, nullptr);
    if (!device.open_serial(serial)) {
        nordane_host.failure_printf("%s", unit_open_failure(NORDANE_NAME, device.busy_unit, device.claim_refusal,
                                                            "Couldn't reconnect to Nordane " + std::string(serial) +
                                                                " -- contact technical support for assistance")
                                              .c_str());
        return false;
    }
    char text[128];
    device.serial_text(text, sizeof text);
    text[strcspn(text, " ")] = 0;
    nordane_host.status_printf("Reconnected to Nordane, serial #%s.  Updating EEPROM . . . ", text);
    served_wait(3000);
    const int eeprom_length = length - RAM_IMAGE_SIZE;
    if (!device.write_eeprom(image.data() + RAM_IMAGE_SIZE, eeprom_length, 0)) {
        nordane_host.failure_printf("Couldn't write %s to EEPROM", file);
        return false;
    }
    nordane_host.status_printf("Verifying new EEPROM image ... ");
    served_wait(3000);
    std::vector<uint8_t> back(EEPROM_SIZE);
    if (!device.read_eeprom(back.data(), EEPROM_SIZE, 0)) {
        nordane_host.failure_printf("Failed to re-read new firmware");
        return false;
    }
    if (!std::equal(back.begin(), back.begin() + eeprom_length, image.begin() + RAM_IMAGE_SIZE)) {
        nordane_host.failure_printf("EEPROM verification failed -- contact technical support for assistance");
        return false;
    }
    device.set_slave_fifo();
    device.flush(false, FLUSH_MS);
    nordane_host.status_printf("Resetting FPGA . . .");
    const uint8_t reset = 0x00;
    device.bulk_write(&reset, 1);
    served_wait(2000);
    nordane_host.status_printf("Verified new EEPROM image.  Update successful.");
    return true;
}
