#include "calvaro/front/firmware_update.h"

#include "calvaro/front/acq_context.h"
#include "calvaro/front/acq_dialog.h"
#include "calvaro/device/device_scan.h"
#include "calvaro/device/flash_util_image.h"
#include "calvaro/device/fx2_image.h"
#include "calvaro/host/host_binding.h"
#include "calvaro/intref/intref_module.h"
#include "calvaro/device/instrument_identity.h"
#include "calvaro/device/io_context.h"
#include "calvaro/intref/isp_progress.h"
#include "calvaro/intref/lpc_isp.h"
#include "common/device_list.h"
#include "core/dialog_help.h"
#include "core/text_helpers.h"
#include "platform/sys/device_claim.h"
#include "platform/sys/regular_file.h"

#include <cstdio>
#include <vector>

#include <strings.h>

namespace {

constexpr size_t EEPROM_READ_CHUNK = 32;
constexpr size_t RAM_CHUNK = 1024;

FIRMWARE_OUTCOME box(bool ok, const char* caption, std::string text)
{
    return {ok, caption, std::move(text), true, {}};
}

FIRMWARE_OUTCOME unreached(std::string text)
{
    return {false, "Error", std::move(text), false, {}};
}

std::string printed(const char* fmt, const std::string& a)
{
    char text[1024];
    std::snprintf(text, sizeof text, fmt, a.c_str());
    return text;
}

void status(const char* text)
{
    calvaro_host.status_printf("%s", text);
    serve_under_wait_cursor();
}


// The device's own sleeps (virtual in tests) in slices that keep the window alive.
void serve_for(int ms)
{
    for (int t = 0; t < ms; t += 10) {
        cv_sleep_ms(10);
        serve_under_wait_cursor();
    }
}

bool fpga_loader_progress(int64_t total, int64_t done, void*, int)
{
    char text[96];
    std::snprintf(text, sizeof text, "Preparing to update FPGA firmware . . . %d%% complete     ",
                  static_cast<int>(total ? done * 100 / total : 0));
    status(text);
    return true;
}

bool flash_program_progress(int64_t total, int64_t done, void*, int)
{
    char text[96];
    std::snprintf(text, sizeof text, "Programming SPI flash memory . . . %d%%      ",
                  static_cast<int>(total ? done * 100 / total : 0));
    status(text);
    return true;
}

bool flash_verify_progress(int64_t, int64_t done, void*, int)
{
    char text[96];
    std::snprintf(text, sizeof text, "Verifying %d bytes . . .      ", static_cast<int>(done));
    status(text);
    return true;
}

// The serial number of the device's descriptor, cut at the first blank or ':'.
std::string descriptor_name(const USBDEVICE& device)
{
    const std::string d = device.serial_descriptor();
    return d.substr(0, std::min<size_t>(d.find_first_of(" :"), 63));
}

struct BUSY {
    BUSY() { ++dialog_busy_count, ++firmware_busy; }
    ~BUSY() { --dialog_busy_count, --firmware_busy; }
};

}  // namespace

FIRMWARE_ROUTE firmware_route(const std::string& path)
{
    if (stristr(path.c_str(), "77300A_option_IR"))
        return FIRMWARE_ROUTE::option_board;
    if (stristr(path.c_str(), "77300A"))
        return FIRMWARE_ROUTE::instrument;
    return FIRMWARE_ROUTE::refused;
}

FIRMWARE_OUTCOME firmware_refused(const std::string& path)
{
    return box(false, "Error", printed("File '%s' does not appear to contain 77300A-compatible firmware", path));
}

FIRMWARE_OUTCOME update_fpga_flash(USBDEVICE& device, const std::string& path)
{
    device.configure_slave_io(2, false);
    if (!device.FPGA_configure_image(FLASH_UTIL_IMAGE, FLASH_UTIL_IMAGE_SIZE, fpga_loader_progress, nullptr))
        return box(false, "Error", "FPGA_configure_image() failed");
    status("Please wait . . .");
    if (!device.FPGA_wait_for_configuration(5000)) {
        calvaro_host.failure_printf("Failed");
        return box(false, "Error", "FPGA_wait_for_configuration() timed out");
    }
    device.flush_input(false, 250);
    status("Erasing SPI flash (approximately 2-3 minutes) . . .");
    if (!device.FLASH_program_file(path.c_str(), flash_program_progress, nullptr)) {
        calvaro_host.failure_printf("Failed");
        return box(false, "Error", "FLASH_program_file() failed");
    }
    status("Verifying flash contents . . .");
    if (!device.FLASH_verify_file(path.c_str(), flash_verify_progress, false, nullptr)) {
        calvaro_host.failure_printf("Failed");
        return box(false, "Error", "FLASH_verify_file() failed");
    }
    device.configure_slave_io(2, true);
    device.flush_input(false, 250);
    status("Restarting controller . . .");
    device.hold_cpu_reset();
    serve_for(500);
    device.release_cpu_reset();
    status("Update successful");
    device.flush_input(false, 250);
    return box(true, "Done", "FPGA firmware update successful");
}

FIRMWARE_OUTCOME update_usb_firmware(USBDEVICE& device, const std::string& path, const std::string& serial,
                                     const std::string& options)
{
    char date[16] = {};
    device.firmware_version(date, sizeof date);
    const auto descriptor = sernum_descriptor(serial, date, options);
    if (!descriptor)
        return box(false, "Error", "The unit's serial number or date code is unreadable -- update refused");
    std::vector<uint8_t> bytes;
    READ_OPENING opening;
    if (!read_regular_file(path.c_str(), bytes, opening, FX2_MAX_BYTES))
        return box(false, "Error", printed("Couldn't open file '%s'", path) + opening.refusal_tail());
    FX2_IMAGE image;
    std::string error;
    if (!fx2_prepare_image(std::move(bytes), path, *descriptor, image, error))
        return box(false, "Error", error);

    device.configure_slave_io(2, false);
    status("Programming FX2 8051 RAM . . .");
    serve_for(3000);
    device.hold_cpu_reset();
    for (size_t at = 0; at < image.ram.size(); at += RAM_CHUNK) {
        const int32_t asked = static_cast<int32_t>(std::min(RAM_CHUNK, image.ram.size() - at));
        int32_t length = asked;
        if (!device.vendor_request(160, false, static_cast<uint16_t>(at), 0, image.ram.data() + at, length)) {
            device.printf(CV_FAILURE, "USBAPI: Incomplete RAM write (%d vs %d)", length, asked);
            device.release_cpu_reset();
            return box(false, "Error", printed("Failed to load RAM image from %s into FX2", path));
        }
    }
    device.release_cpu_reset();
    status("FX2 8051 RAM programmed successfully.  Reconnecting (10 seconds) . . .");
    serve_for(3000);
    device.vendor_request(211, 0, 0);
    serve_for(7000);
    device.device = std::make_unique<CCyDevice>(nullptr, CALVARO_GUID, false);
    device.printf(CV_DEBUG, "USBAPI: %d device(s) found", device.device->device_count());
    if (!device.open_serial(serial.c_str()))
        return box(false, "Error",
                   unit_open_failure(PRODUCT_MODEL, device.busy_unit, device.claim_refusal,
                                     printed("Couldn't reconnect to 77300A %s -- contact technical support for assistance",
                                             serial)));
    char text[160];
    std::snprintf(text, sizeof text, "Reconnected to 77300A, serial #%s.  Updating USB EEPROM . . . ",
                  descriptor_name(device).c_str());
    status(text);
    serve_for(3000);
    if (!device.write_eeprom(image.eeprom.data(), static_cast<uint32_t>(image.eeprom.size()), 0))
        return box(false, "Error", printed("Couldn't write %s to EEPROM", path));
    status("Verifying new EEPROM image . . . ");
    serve_for(3000);
    std::vector<uint8_t> back(FX2_RAM_BYTES);
    for (size_t at = 0; at < back.size(); at += EEPROM_READ_CHUNK) {
        int32_t length = static_cast<int32_t>(EEPROM_READ_CHUNK);
        if (!device.vendor_request(217, true, static_cast<uint16_t>(at), static_cast<uint16_t>(length), back.data() + at,
                                   length)) {
            device.printf(CV_FAILURE, "USBAPI: I2C EEPROM read error");
            return box(false, "Error", "Failed to re-read new firmware");
        }
    }
    if (!std::equal(image.eeprom.begin(), image.eeprom.end(), back.begin()))
        return box(false, "Error", "EEPROM verification failed -- contact technical support for assistance");
    if (!device.configure_slave_io(2, true))
        device.printf(CV_FAILURE, "USBAPI: Couldn't configure slave I/O");
    device.flush_input(false, 250);
    status("Verified new EEPROM image.  Update successful.");
    return box(true, "Done", "USB firmware update successful");
}

FIRMWARE_OUTCOME update_instrument_firmware(ACQ_CONTEXT& context, const std::string& path)
{
    const std::string name = context.settings->device_id.value;
    CLAIM_RESULT claimed = CLAIM_RESULT::FAILED;
    std::string refusal;
    std::unique_ptr<INSTANCE_LOCK> claim = claim_device(claim_name(name.c_str()), claimed, &refusal);
    if (claimed == CLAIM_RESULT::HELD_ELSEWHERE)
        return unreached(unit_in_use_text(PRODUCT_MODEL, name));
    if (!refusal.empty())
        return unreached(refusal);
    FW_USBDEVICE device;
    device.device = std::make_unique<CCyDevice>(nullptr, CALVARO_GUID, false);
    device.printf(CV_DEBUG, "USBAPI: %d device(s) found", device.device->device_count());
    if (!device.open_serial(name.c_str()))
        return unreached(unit_open_failure(PRODUCT_MODEL, device.busy_unit, device.claim_refusal,
                                           printed("Couldn't connect to Brisvale 77300A %s -- check USB connection", name)));
    calvaro_host.debug_printf("   Connected to Brisvale 77300A, serial #%s\n", descriptor_name(device).c_str());
    if (calvaro_host.serve)
        calvaro_host.serve(0, nullptr);
    BUSY busy;
    const std::string extension = path.size() >= 4 ? path.substr(path.size() - 4) : path;
    const auto summarised = [](FIRMWARE_OUTCOME o, const char* failed) {
        if (!o.ok)
            o.summary = failed;
        return o;
    };
    if (strcasecmp(extension.c_str(), ".bit") == 0)
        return summarised(update_fpga_flash(device, path), "FPGA firmware update failed!");
    if (strcasecmp(extension.c_str(), ".fx2") == 0)
        return summarised(update_usb_firmware(device, path, name, context.settings->options.value),
                          "USB firmware update failed!");
    calvaro_host.failure_printf("Unrecognized file type");
    return box(false, "", "");
}

namespace {

// One programming run: the module whose own link carries the programmer's traffic, and the filter
// of the programmer's console output.
struct ISP_SESSION {
    INTREF_MODULE& module;
    ISP_PROGRESS progress;
};

ISP_SESSION& session(void* context)
{
    return *static_cast<ISP_SESSION*>(context);
}

LPC_ISP_CALLBACKS isp_callbacks()
{
    LPC_ISP_CALLBACKS cb{};
    cb.progress_text = [](void* c, int level, const char* text) { session(c).progress.text(level, text); };
    cb.exception = [](void*, unsigned code) { calvaro_host.failure_printf("Exception 0x%.08X", code); };
    cb.progress_tick = [](void*) {
        calvaro_host.debug_printf("...\n");
        serve_under_wait_cursor(100);
        return 1;
    };
    cb.ignore = [] {};
    cb.set_baud = [](void* c, int, int baud) { return session(c).module.set_baud(baud); };
    cb.flush = [](void* c) {
        INTREF_MODULE& m = session(c).module;
        std::lock_guard guard(m.intref_lock);
        if (INTREF_PORT* port = m.own_port())
            port->resync();
    };
    cb.write = [](void* c, int, const void* bytes, size_t length, size_t* written) {
        const int sent = session(c).module.write_bytes(bytes, length);
        *written = sent ? length : 0;
        return sent;
    };
    cb.read = [](void* c, int, void* buffer, size_t size, size_t* count) {
        INTREF_MODULE& m = session(c).module;
        std::lock_guard guard(m.intref_lock);
        *count = 0;
        INTREF_PORT* port = m.own_port();
        if (port == nullptr)
            return false;
        const INTREF_READ r = port->read(static_cast<uint8_t*>(buffer), size, -1);
        if (!r.ok)
            port->report_read_error(r);
        *count = r.count;
        return r.ok;
    };
    cb.close = [](void* c) {
        INTREF_MODULE& m = session(c).module;
        std::lock_guard guard(m.intref_lock);
        if (INTREF_PORT* port = m.own_port())
            port->close_serial();
    };
    return cb;
}

// The module's boot-request (bit 0) and reset (bit 1) lines, through command 144.
void boot_lines(INTREF_PORT& port, uint8_t lines)
{
    if (port.link.fpga_version < INTREF_PASSTHROUGH_FPGA)
        return;
    const uint8_t command[2] = {144, lines};
    port.link.write_packet(command, 2);
}

FIRMWARE_OUTCOME program_module(INTREF_MODULE& module, const std::string& path)
{
    ISP_SESSION s{module, ISP_PROGRESS([&module](const std::string& line) {
                      calvaro_host.status_printf("%s", line.c_str());
                      module.terminal_append(line);
                  })};
    bool serial;
    {
        std::lock_guard guard(module.intref_lock);
        INTREF_PORT* port = module.own_port();
        if (port == nullptr)
            return box(false, "Failed", "Error code 5376 (0x1500) returned by LPC21ISP.  Please retry operation\n");
        serial = port->serial_open();
        if (!serial) {
            s.progress.clear_line();
            s.progress.line_piece("Entering ISP mode\n");
            serve_under_wait_cursor();
            for (uint8_t lines : {0, 1, 3, 1})
                boot_lines(*port, lines);
            cv_sleep_ms(250);
            boot_lines(*port, 0);
            serve_under_wait_cursor();
        }
    }
    const std::vector<const char*> com_args = {"varnex64",       "-verify", "-reset", "-send",  "syst:isp",
                                               "-reopen@230400", path.c_str(), "77300A", "115200", "10000"};
    const std::vector<const char*> usb_args = {"varnex64", "-verify", path.c_str(), "77300A", "230400", "10000"};
    const auto& args = serial ? com_args : usb_args;
    const int code = lpc_isp_program_args(static_cast<int>(args.size()), args.data(), &s, isp_callbacks());
    if (code != 0) {
        char text[128];
        std::snprintf(text, sizeof text, "Error code %d (0x%X) returned by LPC21ISP.  Please retry operation\n", code,
                      static_cast<unsigned>(code));
        return box(false, "Failed", text);
    }
    if (!serial) {
        s.progress.line_piece("Resetting target\n");
        serve_under_wait_cursor();
        cv_sleep_ms(500);
        std::lock_guard guard(module.intref_lock);
        if (INTREF_PORT* port = module.own_port()) {
            boot_lines(*port, 2);
            cv_sleep_ms(250);
            boot_lines(*port, 0);
        }
    }
    s.progress.line_piece("Programming successful\n");
    return box(true, "Done", "Internal reference module firmware installation successful");
}

}  // namespace

FIRMWARE_OUTCOME update_intref_firmware(ACQ_CONTEXT& context, const std::string& path)
{
    INTREF_MODULE& module = *context.intref;
    const std::string name = context.settings->device_id.value;
    module.clear_communication_lost();
    if (!module.connect(name.c_str(), context.settings->ir_port.value))
        return box(false, "Error", printed("Unable to connect to %s internal reference module", name));
    module.set_baud(115200);
    FIRMWARE_OUTCOME outcome;
    {
        BUSY busy;
        intref_quiet = true;
        outcome = program_module(module, path);
        intref_quiet = false;
    }
    module.disconnect();
    return outcome;
}
