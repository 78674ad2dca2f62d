#include "calvaro/device/io_context.h"

#include "calvaro/host/host_binding.h"
#include "calvaro/device/device_scan.h"
#include "calvaro/device/instrument_identity.h"
#include "calvaro/device/stream_checker.h"
#include "common/device_list.h"
#include "platform/sys/device_claim.h"
#include "platform/sys/thread_priority.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr uint8_t HRAM_IDENTITY_BLOCK[9] = {113, 0, 0, 0xC0, 0, 0, 0, 0, 0};

template <size_t N>
void copy_text(char (&to)[N], const std::string& from)
{
    std::snprintf(to, N, "%s", from.c_str());
}

}  // namespace

QRUSB2_IO_CONTEXT::QRUSB2_IO_CONTEXT(const char* name, int count, int size)
    : transfer_count(count), transfer_size(size), packets_per_transfer(size / 512)
{
    if (name)
        std::snprintf(device_name, sizeof device_name, "%s", name);
}

QRUSB2_IO_CONTEXT::~QRUSB2_IO_CONTEXT()
{
    disconnect();
}

void QRUSB2_IO_CONTEXT::message(int level, const char* text)
{
    if (level >= CV_STATUS && unit_gone()) {
        if (!connection_lost_said && std::strncmp(text, CONNECTION_LOST, std::strlen(CONNECTION_LOST)) == 0) {
            connection_lost_said = true;
        } else {
            connection_lost();
            level = CV_DEBUG;
        }
    }
    if (level == CV_FAILURE && demotion > 0)
        level = CV_STATUS;
    switch (level) {
    case CV_STATUS0:
    case CV_STATUS: calvaro_host.status_printf("%s", text); break;
    case CV_WARNING: calvaro_host.warning_printf("%s", text); break;
    case CV_FAILURE: calvaro_host.failure_printf("%s", text); break;
    default: calvaro_host.debug_printf("%s\n", text); return;
    }
    serve_under_wait_cursor();
}

bool QRUSB2_IO_CONTEXT::connection_lost()
{
    if (!connection_lost_said && unit_gone()) {
        connection_lost_said = true;
        calvaro_host.failure_printf("%s", CONNECTION_LOST);
    }
    return connection_lost_said;
}

void FW_USBDEVICE::message(int level, const char* text)
{
    switch (level) {
    case CV_STATUS0:
    case CV_STATUS: calvaro_host.status_printf("%s", text); break;
    case CV_WARNING: calvaro_host.warning_printf("%s", text); break;
    case CV_FAILURE: calvaro_host.failure_printf("%s", text); break;
    default: calvaro_host.debug_printf("   %s\n", text); break;
    }
}

bool QRUSB2_IO_CONTEXT::fail(uint32_t code)
{
    status = code;
    return false;
}

uint32_t QRUSB2_IO_CONTEXT::claim_device_name(const char* failure_format)
{
    if (claim)
        return 0;
    CLAIM_RESULT result = CLAIM_RESULT::FAILED;
    std::string refusal;
    claim = claim_device(claim_name(device_name), result, &refusal);
    if (result == CLAIM_RESULT::HELD)
        return 0;
    if (result == CLAIM_RESULT::HELD_ELSEWHERE) {
        printf(CV_FAILURE, failure_format, device_name);
        return CV_IN_USE;
    }
    printf(CV_FAILURE, "%s", refusal.c_str());
    return CV_NO_CLAIM;
}

bool QRUSB2_IO_CONTEXT::connect()
{
    if (status != CV_CLOSED)
        disconnect();
    // No run goes on without its claim: one that cannot be made ends the start before the unit is
    // asked anything.
    const bool named = device_name[0] != '\0';
    if (named) {
        if (const uint32_t refused = claim_device_name("Device '%s' is already in use"))
            return fail(refused);
    } else if (const std::string refusal = claims_refusal(); !refusal.empty()) {
        printf(CV_FAILURE, "%s", refusal.c_str());
        return fail(CV_NO_CLAIM);
    }
    if (!device) {
        device = std::make_unique<CCyDevice>(nullptr, CALVARO_GUID, false);
        printf(CV_DEBUG, "USBAPI: %d device(s) found", device->device_count());
    }
    if (!open_serial(device_name, stop_requested)) {
        if (!busy_unit.empty()) {
            printf(CV_FAILURE, "%s", unit_in_use_text(PRODUCT_MODEL, busy_unit).c_str());
            return fail(CV_IN_USE);
        }
        if (!claim_refusal.empty()) {
            printf(CV_FAILURE, "%s", claim_refusal.c_str());
            return fail(CV_NO_CLAIM);
        }
        if (named)
            printf(CV_FAILURE, "Couldn't connect to Brisvale 77300A %s -- check USB connection", device_name);
        else
            printf(CV_FAILURE, "Couldn't connect to Brisvale 77300A -- check USB connection");
        return fail(CV_NOT_FOUND);
    }

    const CV_IDENTITY id = read_identity(serial_descriptor());
    copy_text(device_name, id.serial);
    copy_text(options_text, id.options);
    copy_text(serial_value_text, id.serial_value_text);
    production = id.production;
    early_production = id.early_production;
    reference_unit = id.reference_unit;
    if (!named && device_name[0]) {
        if (const uint32_t refused = claim_device_name("Device '%s' already in use"))
            return fail(refused);
    }
    const char* production_word = production ? "production" : "preproduction";
    if (options_text[0])
        printf(CV_DEBUG, "Connected to Brisvale 77300A serial #%s %s (%s, %s)", device_name, options_text,
               serial_value_text, production_word);
    else
        printf(CV_DEBUG, "Connected to Brisvale 77300A serial #%s (%s, %s)", device_name, serial_value_text,
               production_word);
    mod4 = id.mod4;
    intref = id.intref;
    band_low_mhz = id.band_low_mhz;
    band_high_mhz = id.band_high_mhz;

    if (!FPGA_wait_for_configuration(5000)) {
        printf(CV_FAILURE, "Configuration failed: DONE | INIT_B did not go high");
        return fail(CV_CONFIG_TIMEOUT);
    }
    device->reset();
    uint8_t interface_status[8] = {};
    int32_t length = 8;
    if (!vendor_request(209, true, 0, 0, interface_status, length)) {
        printf(CV_FAILURE, "USBAPI: Couldn't read interface status");
        std::memset(interface_status, 0, sizeof interface_status);
    }
    usb_major = interface_status[5];
    usb_minor = interface_status[4];
    printf(CV_DEBUG, "USB controller version %d.%.02d", usb_major, usb_minor);
    if (interface_status[1] == 0) {
        printf(CV_FAILURE, "FPGA is NOT preconfigured: INIT_B=0x%X, DONE=0x%X, EP2468STAT=0x%X", interface_status[0],
               interface_status[1], interface_status[2]);
        return fail(CV_NOT_CONFIGURED);
    }
    printf(CV_DEBUG, "FPGA is preconfigured: INIT_B=0x%X, DONE=0x%X, EP2468STAT=0x%X", interface_status[0],
           interface_status[1], interface_status[2]);
    configure_slave_io(2, true);
    if (flush_input(true, 250) > 0)
        return fail(CV_DATA_WAITING);
    ++quiet;
    set_hram_fifo(false);
    --quiet;

    bool result = true;
    write_packet(HRAM_IDENTITY_BLOCK, sizeof HRAM_IDENTITY_BLOCK);
    if (!read_status_packet(nullptr, 0)) {
        status |= CV_NO_STATUS;
        result = false;
    } else {
        status = 0;
        fpga_major = status_packet[2];
        fpga_minor = status_packet[1];
        fpga_version = static_cast<uint16_t>(fpga_major * 256 + fpga_minor);
        printf(CV_DEBUG, "FPGA version %d.%.02d (0x%.04X)", fpga_major, fpga_minor, fpga_version);
        adc_format = status_packet[3] & 7;
        hram_id = cv_u16(status_packet + 19);
        hram_row_bits = ((hram_id >> 8) & 0x1F) + 1;
        hram_column_bits = ((hram_id >> 4) & 0xF) + 1;
        const char* maker = (hram_id & 2) ? "ISSI" : "Cypress";
        bool known = true;
        uint8_t gate = 0;
        if (hram_row_bits == 14 && hram_column_bits == 9) {
            printf(CV_DEBUG, "HRAM FIFO: 128 Mbit (%s 0x%.04X, %d row bits x %d col bits)", maker, hram_id, hram_row_bits,
                   hram_column_bits);
            hram_size_code = 16;
            gate = 1;
        } else if (hram_row_bits == 13 && hram_column_bits == 9) {
            printf(CV_DEBUG, "HRAM FIFO: 64 Mbit (%s 0x%.04X, %d row bits x %d col bits)", maker, hram_id, hram_row_bits,
                   hram_column_bits);
            hram_size_code = 8;
        } else {
            printf(CV_FAILURE, "Unknown HRAM FIFO ID: 0x%.02X, %d row bit(s) x %d col bit(s)", hram_id, hram_row_bits,
                   hram_column_bits);
            status = CV_UNKNOWN_HRAM;
            known = false;
        }
        if (known) {
            set_hram_gate_a22(gate);
            set_hram_fifo(true);
        }
        monitor = decode_monitor(status_packet);
        report_monitor(CV_DEBUG);
    }
    // The stream must not wait for the host: the thread runs ahead of others where permitted.
    if (!priority_raised)
        priority_raised = raise_thread_priority(normal_nice);
    return result;
}

bool QRUSB2_IO_CONTEXT::connect_with_reload(const char* reload_status)
{
    if (connect())
        return true;
    if (!(status & CV_RELOAD_FPGA))
        return false;
    if (reload_status)
        printf(CV_STATUS, "%s", reload_status);
    trigger_prom_config();
    flush_data_path(false, 1000);
    return connect();
}

uint32_t QRUSB2_IO_CONTEXT::disconnect()
{
    if (status == CV_CLOSED)
        return status;
    if (!(status & 0x10))
        cancel_transfers();
    status = CV_CLOSED;
    stop_transfers();
    claim.reset();
    if (device) {
        device->close();
        device.reset();
    }
    if (priority_raised)
        restore_thread_priority(normal_nice);
    priority_raised = false;
    return status;
}
