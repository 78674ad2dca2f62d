// The ADCs' register writes, run by the FPGA's state machine, and the channel set-up before a
// measurement.
#include "calvaro/device/io_context.h"

#include "calvaro/device/psm_program.h"

#include <algorithm>

namespace {

constexpr int OVEN_SHUTDOWN = 4;
constexpr int CHUNK = 253;
constexpr uint32_t CHUNK_TIMEOUT_MS = 1000;

}  // namespace

void QRUSB2_IO_CONTEXT::write_adc_register(std::vector<uint8_t>& program, int adc, int reg, int value)
{
    append_adc_register_write(program, port_shadow[1], adc, reg, value);
}

bool QRUSB2_IO_CONTEXT::FPGA_PSM(const uint8_t* program, int length, bool wait)
{
    double oven = 0;
    if (!POCXO_get_oven_parameter(OVEN_SHUTDOWN, oven))
        return false;
    bool switched_off = false;
    if (oven != 1) {
        if (!POCXO_set_oven_parameter(OVEN_SHUTDOWN, 1) || !POCXO_get_oven_parameter(OVEN_SHUTDOWN, oven))
            return false;
        if (oven != 1) {
            printf(CV_FAILURE, "FPGA_PSM() failed to shut down POCXO controller");
            POCXO_set_oven_parameter(OVEN_SHUTDOWN, 0);
            return false;
        }
        switched_off = true;
    }
    // Whatever happens below, the oven controller switched off here runs again afterwards.
    auto finish = [&](bool result) {
        if (switched_off && !POCXO_set_oven_parameter(OVEN_SHUTDOWN, 0))
            return false;
        return result;
    };
    CCyBulkEndPoint* out = command_out();
    if (!out)
        return finish(false);
    const uint32_t kept = out->timeout_ms;
    out->timeout_ms = CHUNK_TIMEOUT_MS;
    for (int chunk : psm_chunk_sizes(length)) {
        uint8_t command[2 + CHUNK];
        command[0] = 16;
        command[1] = static_cast<uint8_t>(chunk);
        std::copy_n(program, chunk, command + 2);
        program += chunk;
        if (!write_command(command, 2 + chunk)) {
            out->timeout_ms = kept;
            return finish(false);
        }
    }
    out->timeout_ms = kept;
    if (wait && !read_status_packet(nullptr, 0))
        return finish(false);
    return finish(true);
}

bool QRUSB2_IO_CONTEXT::initialize_channels(bool register_30, bool register_9, bool configure, bool restart, bool reset)
{
    if (!monitor.main_board) {
        printf(CV_DEBUG, "MB not present, ADCs not initialized");
        return true;
    }
    printf(CV_DEBUG, "ADC format 0x%.02X", adc_format);
    POCXO_set_oven_parameter(OVEN_SHUTDOWN, 1);
    printf(CV_STATUS, "Initializing channels");
    auto write = [&](int adc, int reg, int value) {
        std::vector<uint8_t> program;
        write_adc_register(program, adc, reg, value);
        return FPGA_PSM(program.data(), static_cast<int>(program.size()), true);
    };
    bool timed_out = false;
    if (configure || reset) {
        set_clock_register_21(false);
        bool failed = false;
        for (int k = 0; k < 4 && !timed_out; ++k) {
            if (reset && !write(k, 0x00, 0x3C)) {
                if (k == 0)
                    timed_out = true;
                failed = true;
            }
            if (configure && !timed_out) {
                failed |= !write(k, 0x09, register_9 ? 1 : 0);
                failed |= !write(k, 0x14, 0xC0 | adc_format);
                failed |= !write(k, 0x30, register_30 ? 0x10 : 0);
                failed |= !write(k, 0xFF, 1);
            }
        }
        timed_out |= failed;
        if (!timed_out)
            set_clock_register_21(true);
    }
    if (timed_out) {
        printf(CV_WARNING, "Warning: initialize_channels() timed out");
        set_clock_register_21(true);
        POCXO_set_oven_parameter(OVEN_SHUTDOWN, 0);
        flush_data_path(false, 250);
        return false;
    }
    if (restart) {
        for (uint8_t mask : {0x10, 0x08, 0x20, 0x40})
            send_command_0(mask);
        send_command_10(adc_timing);
    }
    POCXO_set_oven_parameter(OVEN_SHUTDOWN, 0);
    flush_data_path(false, 250);
    return true;
}
