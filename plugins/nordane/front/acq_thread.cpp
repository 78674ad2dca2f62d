#include "nordane/front/acq_thread.h"

#include "nordane/front/acq_context.h"
#include "nordane/front/acq_engine.h"
#include "nordane/host/host_binding.h"
#include "nordane/device/io_context.h"
#include "core/usb/usb_bus.h"
#include "nordane/front/packet_scan.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace {

constexpr int STOP_COMMAND = 4;
constexpr int WAIT_MS = 2000;
// How long the unit may take to echo the session token: as long as its first transfer may take
// (a wait, the data path's reset, and a second wait).
constexpr int64_t TOKEN_ECHO_MS = 2 * WAIT_MS + RECOVERY_MS;

uint8_t efc_value(const NORDANE_SETTINGS& s)
{
    if (s.efc.value[0] == '\0')
        return 127;
    auto v = static_cast<uint8_t>(std::atoi(s.efc.value) % 256);
    return std::strstr(s.options.value, "W76") ? static_cast<uint8_t>(255 - v) : v;
}

// The run's side of the packet checks: the token goes out as a command, the versions into the
// options.
class RUN_LINK : public SCAN_LINK {
public:
    RUN_LINK(ACQ_CONTEXT& context, NORDANE_IO_CONTEXT& io) : context(context), io(io) {}
    void send_token(uint8_t token) override
    {
        io.set_session_token(token);
        token_sent_ms = nordane_host.now_ms();
    }
    void synchronised(uint8_t major, uint8_t minor) override
    {
        char text[32];
        std::snprintf(text, sizeof text, "%d.%.02d", major, minor);
        context.option_store.put("FPGA Version", text);
        std::snprintf(text, sizeof text, "%d.%.02d", io.controller_major, io.controller_minor);
        context.option_store.put("USB Version", text);
    }

    int64_t token_sent_ms = -1;

private:
    ACQ_CONTEXT& context;
    NORDANE_IO_CONTEXT& io;
};

// A run that ends before the unit echoed the session token acquired nothing: it failed.
void end_unsynchronised(NORDANE_PROCESS& engine, const char* fmt, ...)
    __attribute__((format(printf, 2, 3)));
void end_unsynchronised(NORDANE_PROCESS& engine, const char* fmt, ...)
{
    char text[200];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    nordane_host.failure_printf("%s", text);
    ++engine.failures;
}

// Between the steps of the set-up: a stop asked for ends the run failed before the instrument
// streams.
bool aborted(void* request)
{
    if (nordane_run_host.thread_command(request) != STOP_COMMAND)
        return false;
    nordane_run_host.finish_acquisition(request, 8);
    nordane_host.failure_printf("Aborted");
    return true;
}

// Streams until the run's duration is reached (true) or the run ends otherwise (false).
bool stream(ACQ_CONTEXT& context, NORDANE_IO_CONTEXT& io, NORDANE_PROCESS& engine)
{
    void* request = context.request;
    PACKET_SCANNER scanner;
    RUN_LINK link(context, io);
    bool first_wait = true;
    io.stop_requested = [request] { return nordane_run_host.thread_command(request) == STOP_COMMAND; };
    while (!nordane_run_host.acquisition_done(request)) {
        if (engine.errors > 0)
            return false;
        const bool stop = io.stop_requested();
        if (stop || !io.wait_transfer(WAIT_MS, first_wait)) {
            if (!(stop || io.stopped)) {
                ++engine.errors;
                ++engine.timeouts;
            } else if (!scanner.synchronised()) {
                end_unsynchronised(engine, "Aborted");
            }
            return false;
        }
        first_wait = false;
        if (scanner.synchronised() && !engine.begin_transfer()) {
            ++engine.errors;
            ++engine.timeouts;
            return false;
        }
        // A bad packet ends the run at once: the engine takes no step on the block the scan left.
        if (!scanner.scan(io.current_buffer(), io.received_bytes(), engine, link))
            return false;
        if (!scanner.synchronised() && link.token_sent_ms >= 0 && engine.errors == 0 &&
            nordane_host.now_ms() - link.token_sent_ms > TOKEN_ECHO_MS) {
            end_unsynchronised(engine, "Error: The instrument did not echo session token 0x%.02X within %d seconds",
                               scanner.token(), static_cast<int>(TOKEN_ECHO_MS / 1000));
            return false;
        }
        if (scanner.synchronised() && !engine.run_state_machine())
            return false;
        io.queue_transfer();
    }
    return true;
}

}  // namespace

bool finish_run(const NORDANE_PROCESS& engine, void* request, const std::string& note)
{
    const bool failed = engine.failures > 0 || engine.errors > 0;
    if (failed && !note.empty())
        nordane_host.debug_printf("%s", note.c_str());
    if (engine.failures > 0)
        return nordane_run_host.finish_acquisition(request, 8);
    if (engine.errors > 0)
        return nordane_run_host.finish_acquisition(request, engine.timeouts > 0 ? 7 : 6);
    const bool result = nordane_run_host.finish_acquisition(request, 5);
    if (!result && !note.empty())
        nordane_host.debug_printf("%s", note.c_str());
    if (result) {
        // 128-bit products: bytes x 1,000,000 passes 2^63 within a week of streaming.
        const __int128 bytes = static_cast<__int128>(engine.packet_count) * PACKET_SIZE;
        const __int128 per_second = bytes * 1000000 / (engine.elapsed_us + 1);
        const __int128 samples =
            static_cast<__int128>(engine.packet_count) * 1000000 / (engine.elapsed_us - engine.measurement_start_us + 1);
        // A note of a slow stream comes before the figures, where a window of the usual width shows it.
        char figures[160];
        std::snprintf(figures, sizeof figures, "%lld bytes, %lld usec = %lld bytes/sec, %lld samples/sec",
                      static_cast<long long>(bytes), static_cast<long long>(engine.elapsed_us),
                      static_cast<long long>(per_second), static_cast<long long>(samples));
        if (note.empty())
            nordane_host.status_printf("Acquisition complete: %s", figures);
        else
            nordane_host.status_printf("Acquisition complete. %s. %s", note.c_str(), figures);
    }
    return result;
}

unsigned acquisition_thread_proc(void* context_pointer)
{
    ACQ_CONTEXT& context = *static_cast<ACQ_CONTEXT*>(context_pointer);
    void* request = context.request;
    nordane_run_host.set_thread_state(request, 1);
    if (aborted(request))
        return 1;
    if (!run_segment_table_usable(context)) {
        nordane_run_host.finish_acquisition(request, 8);
        return 1;
    }
    if (aborted(request))
        return 1;
    NORDANE_IO_CONTEXT io(
        *context.settings, [request] { return nordane_run_host.thread_command(request) == STOP_COMMAND; },
        std::move(context.unit_claim));
    if (!io.connected) {
        nordane_run_host.finish_acquisition(request, 8);
        return 1;
    }
    if (aborted(request))
        return 1;
    io.enable_stream(false);
    io.send_start();
    std::unique_ptr<NORDANE_PROCESS> engine = make_nordane_engine(context, io);
    // The engine's set-up asks for the stop too, and gives up when it sees one.
    if (aborted(request))
        return 1;
    if (!engine || !engine->ready()) {
        nordane_run_host.finish_acquisition(request, 8);
        return 1;
    }
    nordane_host.status_printf("Preparing acquisition . . .");
    io.set_efc_dac(efc_value(*context.settings));
    io.set_attenuator_0(7);
    io.set_attenuator_1(7);
    io.set_attenuator_ref(7);
    if (aborted(request))
        return 1;
    if (!io.start_transfers()) {
        nordane_run_host.finish_acquisition(request, 8);
        return 1;
    }
    if (aborted(request))
        return 1;
    io.enable_stream(true);
    if (!engine->start()) {
        io.stop_device();
        nordane_run_host.finish_acquisition(request, 8);
        return 1;
    }
    const bool completed = stream(context, io, *engine);
    io.stop_device();
    const std::string simulation = usb_simulator_note(io.device.device ? io.device.device->device_name : nullptr);
    if (completed)
        engine->complete();
    finish_run(*engine, request, simulation);
    return 1;
}
