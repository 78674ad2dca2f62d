// Sample packet, 64 bytes, little-endian: 0 sequence number (32 bits, +1 per packet), 4 session
// token echo, 6 status (16 bits, 0 = good), 8 four 32-bit zero-crossing counters, 24 four pairs
// of signed 32-bit I and Q, 62 FPGA version minor, 63 major.
#include "nordane/acq_thread.h"

#include "nordane/acq_context.h"
#include "nordane/acq_engine.h"
#include "nordane/host_binding.h"
#include "nordane/io_context.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int STOP_COMMAND = 4;
constexpr int WAIT_MS = 2000;

uint32_t u32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// The session token's handshake and the sequence check of one run.
struct STREAM_STATE {
    bool token_sent = false;
    uint8_t token = 0;
    bool synchronised = false;
    uint32_t expected = 0xFFFFFFFF;
};

uint8_t efc_value(const NORDANE_SETTINGS& s)
{
    if (s.efc.value[0] == '\0')
        return 127;
    auto v = static_cast<uint8_t>(std::atoi(s.efc.value) % 256);
    return std::strstr(s.options.value, "W76") ? static_cast<uint8_t>(255 - v) : v;
}

// Scans the packets of a block; false after an error (counted).
bool scan_block(const uint8_t* block, int packets, STREAM_STATE& st, NORDANE_PROCESS& engine, ACQ_CONTEXT& context,
                NORDANE_IO_CONTEXT& io)
{
    for (int i = 0; i < packets; ++i) {
        const uint8_t* p = block + i * PACKET_SIZE;
        const unsigned status = p[6] | p[7] << 8;
        if (status != 0) {
            nordane_host.failure_printf("Acquisition error: status 0x%X in packet %d/%d\n", status, i, PACKETS_PER_TRANSFER);
            ++engine.errors;
            return false;
        }
        if (!st.token_sent) {
            st.token = static_cast<uint8_t>(p[4] + 1);
            io.set_session_token(st.token);
            nordane_host.debug_printf("   Session token: 0x%.02X\n", st.token);
            st.token_sent = true;
        }
        if (p[4] == st.token && !st.synchronised) {
            st.expected = u32(p);
            st.synchronised = true;
            nordane_host.debug_printf("   FPGA version %d.%.02d\n", p[63], p[62]);
            char text[32];
            std::snprintf(text, sizeof text, "%d.%.02d", p[63], p[62]);
            context.option_store.put("FPGA Version", text);
            std::snprintf(text, sizeof text, "%d.%.02d", io.controller_major, io.controller_minor);
            context.option_store.put("USB Version", text);
        }
        if (!st.synchronised)
            continue;
        const uint32_t sequence = u32(p);
        if (sequence != st.expected) {
            nordane_host.failure_printf("Sync fail: expected %X, received %X in packet %d/%d\n", st.expected, sequence, i,
                                        PACKETS_PER_TRANSFER);
            ++engine.errors;
            return false;
        }
        ++st.expected;
        if (!engine.process_packet(p + 8, p + 24))
            return true;
    }
    return true;
}

void stream(ACQ_CONTEXT& context, NORDANE_IO_CONTEXT& io, NORDANE_PROCESS& engine)
{
    void* request = context.request;
    STREAM_STATE st;
    bool first_wait = true;
    while (!nordane_run_host.acquisition_done(request)) {
        if (nordane_run_host.thread_command(request) == STOP_COMMAND || engine.errors > 0)
            return;
        if (!io.wait_transfer(WAIT_MS, first_wait)) {
            ++engine.errors;
            ++engine.timeouts;
            return;
        }
        first_wait = false;
        if (st.synchronised && !engine.begin_transfer()) {
            ++engine.errors;
            ++engine.timeouts;
            return;
        }
        // A short transfer is read to its last whole packet and then ends the run.
        const int received = io.received_bytes();
        const int packets = received / PACKET_SIZE;
        const bool whole = scan_block(io.current_buffer(), packets, st, engine, context, io);
        if (whole && received < TRANSFER_SIZE) {
            nordane_host.failure_printf("Acquisition error: short transfer (%d of %d bytes)\n", received, TRANSFER_SIZE);
            ++engine.errors;
        }
        if (st.synchronised && !engine.run_state_machine())
            return;
        io.queue_transfer();
    }
}

}  // namespace

bool finish_run(const NORDANE_PROCESS& engine, void* request)
{
    if (engine.failures > 0)
        return nordane_run_host.finish_acquisition(request, 8);
    if (engine.errors > 0)
        return nordane_run_host.finish_acquisition(request, engine.timeouts > 0 ? 7 : 6);
    const bool result = nordane_run_host.finish_acquisition(request, 5);
    if (result) {
        // 128-bit products: bytes x 1,000,000 passes 2^63 within a week of streaming.
        const __int128 bytes = static_cast<__int128>(engine.packet_count) * PACKET_SIZE;
        const __int128 per_second = bytes * 1000000 / (engine.elapsed_us + 1);
        const __int128 samples =
            static_cast<__int128>(engine.packet_count) * 1000000 / (engine.elapsed_us - engine.measurement_start_us + 1);
        nordane_host.status_printf("Acquisition complete: %lld bytes, %lld usec = %lld bytes/sec, %lld samples/sec",
                                   static_cast<long long>(bytes), static_cast<long long>(engine.elapsed_us),
                                   static_cast<long long>(per_second), static_cast<long long>(samples));
    }
    return result;
}

int acquisition_thread_proc(void* context_pointer)
{
    ACQ_CONTEXT& context = *static_cast<ACQ_CONTEXT*>(context_pointer);
    void* request = context.request;
    nordane_run_host.set_thread_state(request, 1);
    NORDANE_IO_CONTEXT io(*context.settings);
    if (!io.connected) {
        nordane_run_host.finish_acquisition(request, 8);
        return 1;
    }
    if (nordane_run_host.thread_command(request) == STOP_COMMAND) {
        nordane_run_host.finish_acquisition(request, 8);
        nordane_host.failure_printf("Aborted");
        return 1;
    }
    io.enable_stream(false);
    io.send_start();
    std::unique_ptr<NORDANE_PROCESS> engine = make_nordane_engine(context, io);
    if (!engine || !engine->ready()) {
        nordane_run_host.finish_acquisition(request, 8);
        return 1;
    }
    nordane_host.status_printf("Preparing acquisition . . .");
    io.set_efc_dac(efc_value(*context.settings));
    io.set_attenuator_0(7);
    io.set_attenuator_1(7);
    io.set_attenuator_ref(7);
    if (!io.start_transfers()) {
        nordane_run_host.finish_acquisition(request, 8);
        return 1;
    }
    io.enable_stream(true);
    if (!engine->start()) {
        io.stop_device();
        nordane_run_host.finish_acquisition(request, 8);
        return 1;
    }
    stream(context, io, *engine);
    io.stop_device();
    finish_run(*engine, request);
    return 1;
}
