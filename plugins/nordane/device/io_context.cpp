#include "nordane/device/io_context.h"

#include "common/device_list.h"
#include "core/assertion.h"
#include "core/usb/stoppable_wait.h"
#include "nordane/host/host_binding.h"
#include "nordane/host/nordane_settings.h"
#include "platform/sys/device_claim.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr uint8_t LINE_EFC = 0x10, LINE_AT0 = 0x04, LINE_AT1 = 0x02, LINE_ATR = 0x01;
constexpr double STOP_ATTENUATION_DB = 7;
constexpr int FLUSH_MS = 250;
constexpr int FLUSH_READS = 500;

// dB from an input level to the ADC, 0 to 32 MHz in 500 kHz steps.
constexpr double LEVEL_TABLE[65] = {
    15.55, 15.65, 15.65, 15.74, 15.69, 15.67, 15.62, 15.54, 15.5,  15.5,  15.38, 15.35, 15.27,
    15.2,  15.16, 15.12, 15.12, 15.06, 15.05, 15.05, 15.05, 15.09, 15.13, 15.18, 15.24, 15.3,
    15.38, 15.43, 15.48, 15.56, 15.61, 15.64, 15.68, 15.71, 15.73, 15.75, 15.75, 15.76, 15.79,
    15.76, 15.75, 15.75, 15.76, 15.78, 15.8,  15.84, 15.87, 15.89, 15.92, 15.92, 15.89, 15.84,
    15.8,  15.77, 15.73, 15.71, 15.97, 16.7,  17.95, 19.73, 21.81, 23.81, 25.61, 27.41, 29.21};

}  // namespace

NORDANE_IO_CONTEXT::NORDANE_IO_CONTEXT(NORDANE_SETTINGS& settings, const std::function<bool()>& stop,
                                       std::unique_ptr<INSTANCE_LOCK> claimed)
    : in_use(std::move(claimed))
{
    priority = std::make_unique<RUN_PRIORITY>();
    char* device_id = settings.device_id.value;
    CLAIM_RESULT claim = CLAIM_RESULT::HELD;
    std::string refusal;
    if (!in_use)
        in_use = claim_device(device_id, claim, &refusal);
    if (claim == CLAIM_RESULT::HELD_ELSEWHERE) {
        nordane_host.failure_printf("%s", unit_in_use_text(NORDANE_NAME, device_id).c_str());
        return;
    }
    // A claim that cannot be made ends the start before the unit is asked anything.
    if (!refusal.empty()) {
        nordane_host.failure_printf("%s", refusal.c_str());
        return;
    }
    if (!in_use || !device.open_driver(NORDANE_GUID, nullptr) || !device.open_serial(device_id, stop)) {
        nordane_host.failure_printf("%s", unit_open_failure(NORDANE_NAME, device.busy_unit, device.claim_refusal,
                                                            "Couldn't connect to Nordane " + std::string(device_id) +
                                                                " -- check USB connection")
                                              .c_str());
        return;
    }
    char text[64];
    device.serial_text(text, sizeof text);
    text[std::strcspn(text, " ")] = 0;
    nordane_host.debug_printf("   Connected to Nordane, serial #%s\n", text);
    std::snprintf(device_id, OPTION_TEXT_SIZE, "%s", text);

    if (std::strcmp(text, "55908.304876") == 0)
        input_level_offset = 5.3;
    if (std::strstr(settings.options.value, "JL1")) {
        attenuator_range = 0;
        input_level_offset = 2.0;
    }

    device.device->reset();
    uint8_t status[6] = {};
    if (device.read_status(status)) {
        controller_minor = status[4];
        controller_major = status[5];
        nordane_host.debug_printf("   USB controller version %d.%.02d\n", controller_major, controller_minor);
        nordane_host.debug_printf(status[1] ? "   FPGA is preconfigured: INIT_B=0x%X, DONE=0x%X, EP2468STAT=0x%X, IOA=0x%X\n"
                                            : "   FPGA is NOT preconfigured: INIT_B=0x%X, DONE=0x%X, EP2468STAT=0x%X, IOA=0x%X\n",
                                  status[0], status[1], status[2], status[3]);
    }
    device.PD_write(0x00, 0x10);
    device.set_slave_fifo();
    flush_input(true);
    connected = true;
}

NORDANE_IO_CONTEXT::~NORDANE_IO_CONTEXT()
{
    connected = false;
    stop_transfers();
    in_use.reset();
    device.close_driver();
}

void NORDANE_IO_CONTEXT::command(std::initializer_list<uint8_t> bytes)
{
    device.bulk_write(bytes.begin(), static_cast<int32_t>(bytes.size()));
}

void NORDANE_IO_CONTEXT::flush_input(bool log)
{
    const int total = device.drain(FLUSH_MS, FLUSH_READS);
    if (log && total)
        nordane_host.debug_printf("   Flushed %d byte(s)\n", total);
}

void NORDANE_IO_CONTEXT::enable_stream(bool on) { command({0x01, static_cast<uint8_t>(on ? 1 : 0)}); }
void NORDANE_IO_CONTEXT::send_start() { command({0x02}); }
void NORDANE_IO_CONTEXT::reset_data_path() { command({0x00}); }
void NORDANE_IO_CONTEXT::set_session_token(uint8_t token) { command({0x07, token}); }

void NORDANE_IO_CONTEXT::set_efc_dac(uint8_t value)
{
    command({0x04, LINE_EFC});
    for (int bit = 7; bit >= 0; --bit) {
        command({0x05, static_cast<uint8_t>((value >> bit) & 1 ? LINE_EFC : 0)});
        command({0x06, LINE_EFC});
        command({0x06, 0x00});
    }
    command({0x04, 0x00});
}

void NORDANE_IO_CONTEXT::load_attenuator(uint8_t line, double db)
{
    int code = static_cast<int>(std::round(2 * db));   // half away from zero, 0.5 dB steps
    code = code >= 32 ? 31 : code < 0 ? 0 : code;
    command({0x04, 0x00});
    for (int bit = 5; bit >= 0; --bit) {
        command({0x05, static_cast<uint8_t>((code >> bit) & 1 ? line : 0)});
        command({0x06, line});
        command({0x06, 0x00});
    }
    command({0x04, line});
    command({0x04, 0x00});
}

void NORDANE_IO_CONTEXT::set_attenuator_0(double db) { load_attenuator(LINE_AT0, db); }
void NORDANE_IO_CONTEXT::set_attenuator_1(double db) { load_attenuator(LINE_AT1, db); }
void NORDANE_IO_CONTEXT::set_attenuator_ref(double db) { load_attenuator(LINE_ATR, db); }

void NORDANE_IO_CONTEXT::stop_device()
{
    enable_stream(false);
    flush_input(true);
    set_attenuator_0(STOP_ATTENUATION_DB);
    set_attenuator_1(STOP_ATTENUATION_DB);
    set_attenuator_ref(STOP_ATTENUATION_DB);
}

bool NORDANE_IO_CONTEXT::set_channel_gain(int channel, double& gain)
{
    if (gain < -attenuator_range)
        gain = -attenuator_range;
    if (gain > 0)
        gain = 0;
    else if (gain > -1 && gain < 0)
        gain = -1;
    const double attenuation = -gain;
    if (channel == 0) {
        set_attenuator_0(attenuation);
        nordane_host.debug_printf("(AT0:%.2lf dB) ", attenuation);
    } else if (channel == 2) {
        set_attenuator_1(attenuation);
        nordane_host.debug_printf("(AT1:%.2lf dB) ", attenuation);
    } else {
        set_attenuator_ref(attenuation);
        nordane_host.debug_printf("(ATR:%.2lf dB) ", attenuation);
    }
    return true;
}

void NORDANE_IO_CONTEXT::set_dds(double clock_a, double clock_b, double frequency_a, double frequency_b, uint8_t mask,
                                 double* achieved_a, double* achieved_b)
{
    const double scale = 4294967296.0;
    const uint64_t word_a = static_cast<uint64_t>(scale * frequency_a / clock_a + 0.5);
    const uint64_t word_b = static_cast<uint64_t>(scale * frequency_b / clock_b + 0.5);
    if (achieved_a)
        *achieved_a = clock_a * static_cast<double>(word_a) / scale;
    if (achieved_b)
        *achieved_b = clock_b * static_cast<double>(word_b) / scale;
    nordane_host.debug_printf("   DDS Ch A: %llX\n", static_cast<unsigned long long>(word_a));
    nordane_host.debug_printf("   DDS Ch B: %llX\n", static_cast<unsigned long long>(word_b));
    nordane_host.debug_printf("   Mask: 0x%.02X\n", mask);
    const auto a = static_cast<uint32_t>(word_a);
    const auto b = static_cast<uint32_t>(word_b);
    command({0x03, static_cast<uint8_t>(a), static_cast<uint8_t>(a >> 8), static_cast<uint8_t>(a >> 16),
             static_cast<uint8_t>(a >> 24), static_cast<uint8_t>(b), static_cast<uint8_t>(b >> 8),
             static_cast<uint8_t>(b >> 16), static_cast<uint8_t>(b >> 24), mask});
}

double NORDANE_IO_CONTEXT::input_level_correction(int, double f)
{
    const double step = 500e3;
    const int i = static_cast<int>(f / step);
    if (f > 31.9e6 || i > 63)
        return LEVEL_TABLE[64] - input_level_offset;
    return LEVEL_TABLE[i] + (f - i * step) / step * (LEVEL_TABLE[i + 1] - LEVEL_TABLE[i]) - input_level_offset;
}

bool NORDANE_IO_CONTEXT::start_transfers()
{
    CCyUSBEndPoint* in = device.device ? device.device->endpoint(3) : nullptr;
    if (!in)
        return false;
    in->set_xfer_size(TRANSFER_SIZE);
    max_packet_size = in->max_packet_size;
    transfer_size = static_cast<int>(in->xfer_size());
    nordane_host.debug_printf("   USB 2.0: MaxPkt=%d, XferSize=0x%X, bHighSpeed=%d\n", max_packet_size, transfer_size,
                              device.device->high_speed ? 1 : 0);
    if (transfer_size != TRANSFER_SIZE) {
        nordane_host.failure_printf("Requested USB transfer size = %d bytes, received %d bytes", TRANSFER_SIZE, transfer_size);
        return false;
    }
    ring_memory.reset(new (std::nothrow) uint8_t[RING_TRANSFERS * TRANSFER_SIZE]());
    if (!ring_memory) {
        nordane_host.failure_printf("Couldn't allocate the transfer ring (%d bytes)", RING_TRANSFERS * TRANSFER_SIZE);
        return false;
    }
    next = 0;
    bool queued = true;
    for (int i = 0; i < RING_TRANSFERS; ++i) {
        buffers[i] = ring_memory.get() + i * TRANSFER_SIZE;
        pending[i] = false;
        queue_transfer();
        queued = queued && contexts[i] && contexts[i]->refusal == 0;
    }
    if (!queued)
        nordane_host.failure_printf("Error: USB connection lost");
    return queued;
}

void NORDANE_IO_CONTEXT::queue_transfer()
{
    VX_ASSERT(!pending[next]);
    CCyUSBEndPoint* in = device.device ? device.device->endpoint(3) : nullptr;
    contexts[next] = in ? in->begin_transfer(buffers[next], TRANSFER_SIZE) : nullptr;
    pending[next] = true;
    next = (next + 1) % RING_TRANSFERS;
}

bool NORDANE_IO_CONTEXT::wait_transfer(int timeout_ms, bool first)
{
    VX_ASSERT(pending[next]);
    CCyUSBEndPoint* in = device.device ? device.device->endpoint(3) : nullptr;
    if (!in) {
        nordane_host.failure_printf("Error: USB connection lost");
        return false;
    }
    const auto stop = [this] { return stop_asked(); };
    for (int attempt = 0; attempt < 2; ++attempt) {
        const bool last = attempt == 1 || !first;
        CY_TRANSFER* context = contexts[next];
        // A slot without a transfer has nothing to wait for: it ends as a transfer that failed.
        const WAIT_END end = context ? wait_for_transfer(*in, context, timeout_ms, stop) : WAIT_END::done;
        if (stopped)
            return false;
        if (end == WAIT_END::done || end == WAIT_END::gone) {
            pending[next] = false;
            contexts[next] = nullptr;
            int32_t length = TRANSFER_SIZE;
            if (context && in->finish_transfer(buffers[next], length, context)) {
                received = length;
                return true;
            }
            // A unit that is gone is not reset: nothing would answer.
            if (last || end == WAIT_END::gone) {
                nordane_host.failure_printf("Error: USB connection lost");
                return false;
            }
        } else if (last) {
            nordane_host.failure_printf("Error: Timed out waiting for data transfer");
            return false;
        }
        nordane_host.status_printf("Resetting FPGA . . . ");
        reset_data_path();
        const auto sleep = [](int ms) {
            nordane_host.sleep_ms(ms);
            return false;
        };
        if (wait_in_slices(RECOVERY_MS, sleep, stop) == WAIT_END::stopped)
            return false;
        enable_stream(false);
        stop_transfers();
        // A ring that cannot restart fails the wait: nothing is left to wait for.
        if (!start_transfers())
            return false;
        enable_stream(true);
    }
    return false;
}

bool NORDANE_IO_CONTEXT::stream_ended()
{
    CCyUSBEndPoint* in = device.device ? device.device->endpoint(3) : nullptr;
    if (!in)
        return false;
    if (!device.device->present())
        return true;
    for (int i = 0; i < RING_TRANSFERS; ++i) {
        if (pending[i] && transfer_found_device_gone(*in, contexts[i]))
            return true;
    }
    return false;
}

bool NORDANE_IO_CONTEXT::stop_asked()
{
    if (!stopped && stop_requested && stop_requested())
        stopped = true;
    return stopped;
}

void NORDANE_IO_CONTEXT::stop_transfers()
{
    CCyUSBEndPoint* in = device.device ? device.device->endpoint(3) : nullptr;
    if (in && device.is_open()) {
        in->abort();
        in->reset_pipe();
    }
    for (int i = 0; i < RING_TRANSFERS; ++i) {
        if (pending[i] && contexts[i] && in) {
            int32_t length = TRANSFER_SIZE;
            in->finish_transfer(buffers[i], length, contexts[i]);
        }
        pending[i] = false;
        contexts[i] = nullptr;
    }
    ring_memory.reset();
}
