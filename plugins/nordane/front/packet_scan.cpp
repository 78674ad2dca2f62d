#include "nordane/front/packet_scan.h"

#include "nordane/front/acq_engine.h"
#include "nordane/host/host_binding.h"

namespace {

uint32_t u32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

bool PACKET_SCANNER::scan(const uint8_t* block, int bytes, NORDANE_PROCESS& engine, SCAN_LINK& link)
{
    const int packets = bytes / PACKET_SIZE;
    for (int i = 0; i < packets; ++i) {
        const uint8_t* p = block + i * PACKET_SIZE;
        const unsigned status = p[6] | p[7] << 8;
        if (status != 0) {
            nordane_host.failure_printf("Acquisition error: status 0x%X in packet %d/%d\n", status, i, PACKETS_PER_TRANSFER);
            ++engine.errors;
            return false;
        }
        if (!token_sent) {
            session_token = static_cast<uint8_t>(p[4] + 1);
            link.send_token(session_token);
            nordane_host.debug_printf("   Session token: 0x%.02X\n", session_token);
            token_sent = true;
        }
        if (p[4] == session_token && !in_sync) {
            expected = u32(p);
            in_sync = true;
            nordane_host.debug_printf("   FPGA version %d.%.02d\n", p[63], p[62]);
            link.synchronised(p[63], p[62]);
        }
        if (!in_sync)
            continue;
        const uint32_t sequence = u32(p);
        if (sequence != expected) {
            nordane_host.failure_printf("Sync fail: expected %X, received %X in packet %d/%d\n", expected, sequence, i,
                                        PACKETS_PER_TRANSFER);
            ++engine.errors;
            return false;
        }
        ++expected;
        if (!engine.process_packet(p + 8, p + 24))
            return true;
    }
    if (packets < PACKETS_PER_TRANSFER) {
        nordane_host.failure_printf("Acquisition error: short transfer (%d of %d bytes)\n", bytes,
                                    PACKETS_PER_TRANSFER * PACKET_SIZE);
        ++engine.errors;
        return false;
    }
    return true;
}
