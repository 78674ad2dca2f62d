// The FPGA's commands, the status packet, flushing and raw captures.
#include "calvaro/device/io_context.h"

#include "calvaro/device/stream_checker.h"
#include "core/assertion.h"
#include "core/usb/usbd_status.h"

#include <cstdio>
#include <cstring>

bool QRUSB2_IO_CONTEXT::load_dds(const std::array<uint32_t, 4>& words)
{
    uint8_t command[17] = {3};
    for (int k = 0; k < 4; ++k) {
        for (int b = 0; b < 4; ++b)
            command[1 + 4 * k + b] = static_cast<uint8_t>(words[static_cast<size_t>(k)] >> (8 * b));
    }
    const bool ok = write_command(command, sizeof command);
    send_command_0(0x08);
    return ok;
}

bool QRUSB2_IO_CONTEXT::stop_data()
{
    const uint8_t code = 8;
    return write_command(&code, 1);
}

bool QRUSB2_IO_CONTEXT::send_command_10(uint8_t value)
{
    const uint8_t command[5] = {10, value, value, value, value};
    return write_command(command, sizeof command);
}

int QRUSB2_IO_CONTEXT::send_command_11(uint8_t value)
{
    if (fpga_version < 270)
        return 256;
    return write_command(11, value) ? 1 : 0;
}

bool QRUSB2_IO_CONTEXT::request_status()
{
    const uint8_t code = 32;
    return write_command(&code, 1);
}

bool QRUSB2_IO_CONTEXT::set_hram_fifo(bool on)
{
    const bool previous = hram_fifo_on;
    if (quiet <= 0)
        printf(CV_DEBUG, "HRAM FIFO %s", on ? "enabled" : "disabled");
    hram_fifo_on = on;
    write_command(112, on ? 1 : 0);
    return previous;
}

bool QRUSB2_IO_CONTEXT::set_hram_gate_a22(uint8_t value)
{
    if (fpga_version < 266)
        return false;
    printf(CV_DEBUG, "HRAM FIFO gate A22 = 0x%.02X", value);
    return write_command(116, value);
}

bool QRUSB2_IO_CONTEXT::send_command_129(uint32_t count)
{
    const uint8_t command[5] = {129, static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8),
                                static_cast<uint8_t>(count >> 16), static_cast<uint8_t>(count >> 24)};
    return write_command(command, sizeof command);
}

bool QRUSB2_IO_CONTEXT::send_command_130()
{
    const uint8_t code = 130;
    return write_command(&code, 1);
}

uint8_t QRUSB2_IO_CONTEXT::hram_read(uint32_t address)
{
    const uint8_t block[9] = {113,
                              0,
                              0,
                              0xA0,
                              static_cast<uint8_t>((address >> 20) & 0x0F),
                              static_cast<uint8_t>((address >> 12) & 0xFF),
                              static_cast<uint8_t>((address >> 4) & 0xFF),
                              0,
                              static_cast<uint8_t>((address >> 1) & 7)};
    write_command(block, sizeof block);
    if (!read_status_packet(nullptr, 0))
        return 0;
    return (address & 1) ? status_packet[19] : status_packet[20];
}

bool QRUSB2_IO_CONTEXT::read_status_packet(uint8_t* out, uint32_t timeout_ms)
{
    request_status();
    int32_t length = sizeof status_packet;
    read_data(status_packet, length, timeout_ms);
    if (length < static_cast<int32_t>(sizeof status_packet)) {
        printf(CV_FAILURE, "Couldn't read status packet (received %ld bytes)", static_cast<long>(length));
        return false;
    }
    if (status_packet[0] != CVTYPE_STATUS) {
        printf(CV_FAILURE, "Expected CVTYPE_STATUS, received 0x%.02X", status_packet[0]);
        dump_status_packet();
        return false;
    }
    if (out)
        std::memcpy(out, status_packet, sizeof status_packet);
    return true;
}

void QRUSB2_IO_CONTEXT::dump_status_packet() const
{
    const uint8_t* p = status_packet;
    uint64_t check = 0;
    for (int i = 7; i >= 0; --i)
        check = check << 8 | p[504 + i];
    std::printf("   Packet type: 0x%.02X\n", p[0]);
    std::printf("    Check word: 0x%.16llX\n", static_cast<unsigned long long>(check));
    std::printf("   Maj version: 0x%.02X\n", p[2]);
    std::printf("   Min version: 0x%.02X\n", p[1]);
    std::printf("    ADC format: 0x%.02X\n", p[3]);
    std::printf("    User token: 0x%.02X\n", p[4]);
    std::printf("   Status byte: 0x%.02X\n", p[5]);
    std::printf("  XADC channel: 0x%.02X\n", p[18]);
    std::printf("    XADC value: 0x%.04X\n", cv_u16(p + 16));
    std::printf("  UART Rx head: %d\n", p[48]);
    std::printf("   UART errors: %d/%d\n", p[49], p[50]);
    std::printf("\n%d bytes:", 512);
    for (int i = 0; i < 512; ++i) {
        if (i % 64 == 0)
            std::printf("\n");
        if (i % 32 == 0)
            std::printf("\n");
        else if (i % 8 == 0)
            std::printf(" ");
        std::printf("%.02X ", p[i]);
    }
    std::printf("\n");
}

const char* hram_fifo_status_text(const uint8_t* packet, bool newline, char* text, size_t size)
{
    const uint32_t peak = cv_u32(packet + 68);
    std::snprintf(text, size, "0x%.05X - 0x%.05X = 0x%.05X (0x%.02X)%sPeak 0x%.08X (%d/262144 = %d kB/%.3lf ms)",
                  cv_u32(packet + 56), cv_u32(packet + 60), cv_u32(packet + 64), packet[5], newline ? "\n" : ": ",
                  peak, static_cast<int>(peak), static_cast<int>(peak >> 4), peak * 3.814697265625 * 0.001);
    return text;
}

int QRUSB2_IO_CONTEXT::flush_data_path(bool report, uint32_t timeout_ms)
{
    if (fpga_version < 266) {
        stop_data();
        return flush_input(report, timeout_ms);
    }
    ++quiet;
    const bool was_on = set_hram_fifo(false);
    stop_data();
    const int flushed = flush_input(report, timeout_ms);
    hram_read(0);
    set_hram_fifo(was_on);
    --quiet;
    return flushed;
}

int QRUSB2_IO_CONTEXT::read_raw_samples(int16_t* buffer, int n_samples, uint32_t timeout_ms)
{
    VX_ASSERT(!(n_samples % MOD_RAW_SAMPLES));
    const bool later_design = fpga_major > 0 || fpga_minor > 2;
    send_command_129(static_cast<uint32_t>(later_design ? n_samples + 1 : n_samples));
    send_command_130();
    const int32_t asked = 8 * n_samples;
    int32_t length = asked;
    read_data(reinterpret_cast<uint8_t*>(buffer), length, timeout_ms);
    if (length < asked) {
        CCyBulkEndPoint* in = data_in();
        char text[128];
        if (in)
            printf(CV_WARNING, " Endpoint status: 0x%.08X %s\n  Endpoint NtStatus: 0x%.08X", in->usbd_status,
                   usbd_status_text(in->usbd_status, text, sizeof text), in->nt_status);
        if (device)
            printf(CV_WARNING, "   Device status: 0x%.08X %s\n    Device NtStatus: 0x%.08X", device->usbd_status,
                   usbd_status_text(device->usbd_status, text, sizeof text), device->nt_status);
    }
    const int received = length / 8;
    if (received != n_samples)
        printf(CV_WARNING, "Received %d samples (%d bytes), requested %d samples (%d bytes)", received, length,
               n_samples, asked);
    return received;
}
