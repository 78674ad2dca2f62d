// The body of one Calvaro run: power plan, connection and board set-up, the setup phase's
// queries, the measurement engine, the packet loop that checks and feeds every packet, and the
// stop, finish and ending that undo what the run set up.
#include "calvaro/front/acq_thread.h"

#include "calvaro/front/acq_context.h"
#include "calvaro/front/engine_binding.h"
#include "calvaro/host/host_binding.h"
#include "calvaro/front/intref_link.h"
#include "calvaro/intref/intref_module.h"
#include "calvaro/device/io_context.h"
#include "calvaro/front/options_dialog.h"
#include "calvaro/engine/rf_process.h"
#include "calvaro/device/setup_query.h"
#include "calvaro/device/stream_checker.h"
#include "core/usb/usb_bus.h"
#include "platform/sys/clocks.h"
#include "platform/ui/top_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

namespace {

constexpr int FAILED = 8;
constexpr uint32_t TRANSFER_WAIT_MS = 2000;
// How long the unit may take to echo the session token: as long as its first transfer may take
// (a wait, the FPGA's reload, and a second wait).
constexpr int64_t TOKEN_ECHO_US = (2 * int64_t{TRANSFER_WAIT_MS} + RESET_PAUSE_MS) * 1000;
constexpr int64_t STATUS_INTERVAL_US = 100000;
constexpr int64_t POLL_INTERVAL_US = 250000;
constexpr uint32_t ERROR_FLUSH_MS = 1000;
constexpr uint16_t FIRST_HRAM_ACCESS_FPGA = 266;

void host_sleep(int ms)
{
    if (calvaro_host.sleep)
        calvaro_host.sleep(ms, nullptr);
}

// Answers one setup command of the host's mailbox.
void answer_setup(SETUP_MAILBOX& box, CV_IO_CONTEXT& io, const ACQ_CONTEXT& context)
{
    const int arg = box.argument;
    const bool input = arg >= 0 && arg < 4;
    const size_t k = input ? static_cast<size_t>(arg) : 0;
    auto need_input = [&] {
        if (!input)
            box.failure = 1;
        return input;
    };
    switch (box.command) {
    case 1:
        if (box.reply && box.name) {
            const INTREF_STATUS module = context.intref ? context.intref->status() : INTREF_STATUS{};
            const SETUP_QUERY_TEXTS texts{context.settings->reference_id.value, module.options.c_str(),
                                          module.firmware.c_str()};
            if (!answer_setup_query(box.name, box.reply, static_cast<size_t>(std::max(arg, 1)), io, texts))
                box.failure = 1;
        }
        break;
    case 2:
        ++io.demotion;
        box.failure = io.search_inputs() ? 0 : 1;
        --io.demotion;
        break;
    case 3:
        if (need_input())
            box.argument = io.search.found[k] ? 1 : 0;
        break;
    case 4:
        if (need_input())
            box.value = io.search.input_hz[k];
        break;
    case 5:
        if (need_input())
            box.value = io.search.level_dbfs[k];
        break;
    case 6: box.failure = io.measure_input_levels() ? 0 : 1; break;
    case 7:
        if (need_input())
            box.value = io.measured_hz[k];
        break;
    case 8:
        if (need_input())
            box.value = io.calibrated_dbm[k];
        break;
    case 9: box.failure = io.set_default_attenuation() ? 0 : 1; break;
    case 10:
        if (box.name && std::strstr(box.name, "POCXO setpoint"))
            box.failure = io.POCXO_set_oven_parameter(3, box.value) ? 0 : 1;
        else
            box.failure = 1;
        break;
    default: break;
    }
}

// With "$status diags", what the instrument's FIFO held after it reported an acquisition error:
// the stream and the ring are stopped, the FIFO switched off while the data path drains, a status
// packet read, and the FIFO left as it was. The report goes into the overrun record.
void diagnose_acquisition_error(CV_IO_CONTEXT& io, OVERRUN_RECORD& overrun)
{
    io.set_run(false);
    io.cancel_transfers();
    io.stop_transfers();
    const bool fifo_was_on = io.set_hram_fifo(false);
    io.stop_data();
    io.flush_input(false, ERROR_FLUSH_MS);
    if (io.read_status_packet(nullptr, 0)) {
        char report[256];
        std::snprintf(overrun.status_text, sizeof overrun.status_text, "\n%s\n",
                      hram_fifo_status_text(io.status_packet, true, report, sizeof report));
        calvaro_host.failure_printf("%s", overrun.status_text);
    } else {
        calvaro_host.failure_printf("Could not read status after acquisition error\n");
    }
    if (io.fpga_version >= FIRST_HRAM_ACCESS_FPGA)
        io.hram_read(0);
    io.set_hram_fifo(fifo_was_on);
}

}  // namespace

ENGINE_CLOCKS calvaro_engine_clocks;
ENGINE_PACING calvaro_engine_pacing;
const std::atomic<bool>* calvaro_pause_keys = &ui::shift_ctrl_held();

unsigned calvaro_acquisition_thread(void* user)
{
    ACQ_CONTEXT& context = *static_cast<ACQ_CONTEXT*>(user);
    ACQ_SETTINGS& s = *context.settings;
    VXL_ACQ* request = context.request;
    calvaro_host.set_thread_state(request, 1);
    calvaro_host.debug_printf("\x1b[01m\x1b[32m--------------------------- AcqThreadProc ------------------------------\x1b[0m");
    // The hold ends with this function on every way out.
    const POWER_PLAN_HOLD power = system_power_plan(s.power_plan.value);
    if (power.active_profile >= 0)
        write_option(s.os_power_scheme, std::to_string(power.active_profile).c_str());

    auto finish_failed = [&] {
        calvaro_host.finish_acquisition(request, FAILED);
        return 1u;
    };
    // Between the steps of the set-up: a stop asked for ends the run failed before the unit
    // streams.
    auto stop_asked = [&] {
        if (calvaro_host.thread_command(request) != VXL_CMD_STOP)
            return false;
        calvaro_host.failure_printf("Aborted");
        return true;
    };
    if (stop_asked())
        return finish_failed();
    // A segment table the engine could not use refuses the run before the instrument hears of it,
    // its wideband rows included: only the inputs, found later, decide whether they are measured.
    SEGMENT_TABLE table;
    std::string table_error;
    if (!load_segment_table(documents_folder() + CURRENT_SEGMENT_TABLE, CURRENT_SEGMENT_TABLE, true, table,
                            table_error)) {
        calvaro_host.failure_printf("%s", table_error.c_str());
        return finish_failed();
    }
    if (stop_asked())
        return finish_failed();

    CV_IO_CONTEXT io(s.device_id.value, s.io_blocks.value, s.io_block_size.value);
    io.claim = std::move(context.unit_claim);
    // The device layer's waits and searches of the set-up end early on a stop too.
    io.stop_requested = [request] { return calvaro_host.thread_command(request) == VXL_CMD_STOP; };
    if (!io.connect_with_reload("Resetting FPGA . . .") || io.status != 0)
        return finish_failed();
    if (stop_asked())
        return finish_failed();
    write_option(s.device_id, io.device_name);
    switch (s.vr_mode.value) {
    case 0: io.send_command_114(8); break;
    case 1: io.send_command_114(0); break;
    case 2: io.send_command_114(3); break;
    default: break;
    }
    io.set_run(false);
    io.send_command_2(0);
    io.apply_device_options(s.clock_signal_generator.value);
    io.send_command_11(static_cast<uint8_t>(s.clock_delay.value));
    if (!io.initialize_channels(false, s.dcs.value, true, true, s.reset_adcs.value) || stop_asked())
        return finish_failed();
    write_option(s.adc_format, engine_text("0x%.02X", io.adc_format).c_str());
    write_option(s.fpga_version, engine_text("%d.%.02d", io.fpga_major, io.fpga_minor).c_str());
    write_option(s.usb_version, engine_text("%d.%.02d", io.usb_major, io.usb_minor).c_str());

    // The internal reference module, when the unit has one: its traces, then its identity.
    const bool module = io.intref;
    const bool module_logging = intref_run_extended(context, module);
    // On every way out from here the row is withdrawn and the module lets go of this connection.
    struct MODULE_LOAN {
        ACQ_CONTEXT& context;
        ~MODULE_LOAN() { intref_run_end(context); }
    } loan{context};
    intref_run_alloc_aux(context, module);
    if (module)
        intref_run_setup(context, io);
    if (stop_asked())
        return finish_failed();

    calvaro_host.set_thread_state(request, 2);
    SETUP_MAILBOX box{};
    box.request_pending = 1;
    while (calvaro_host.setup_in_progress(request, &box)) {
        if (stop_asked())
            return finish_failed();
        if (!box.reply_ready) {
            box.failure = 0;
            answer_setup(box, io, context);
            box.reply_ready = 1;
        }
        host_sleep(10);
    }
    if (stop_asked())
        return finish_failed();
    calvaro_host.debug_printf("Setup phase done\n");

    VXL_ENGINE_HOST host(request, context.option_store);
    std::unique_ptr<RF_PROCESS> engine(new (std::nothrow) RF_PROCESS(
        host, s, context.flags, io, calvaro_engine_clocks, ENGINE_FILES{documents_folder()}, calvaro_engine_pacing));
    auto ending = [&] {
        engine.reset();
        return 1u;
    };
    // The engine's set-up asks for the stop too, and gives up when it sees one.
    if (stop_asked() || !engine || !engine->is_ready()) {
        calvaro_host.finish_acquisition(request, FAILED);
        return ending();
    }
    intref_run_publish(context, io);
    io.flush_data_path(false, 250);
    if (!io.start_transfers() || stop_asked()) {
        calvaro_host.finish_acquisition(request, FAILED);
        return ending();
    }
    io.select_streams(engine->wideband_enabled() ? 3 : 1);
    io.set_run(true);

    const auto now_us = [] { return calvaro_engine_clocks.system_us ? calvaro_engine_clocks.system_us() : monotonic_us(); };
    int64_t packets = 0;
    const int64_t start = now_us();
    int64_t next_status = start + STATUS_INTERVAL_US;
    int64_t next_poll = start + POLL_INTERVAL_US;
    const int64_t log_interval = std::llround(s.aux_log_secs.value * 1e6);
    int64_t next_log = start + log_interval;
    bool token_set = false, synced = false, first_transfer = true;
    uint8_t token = 0;
    int64_t token_sent = 0;
    uint16_t expected = 0;
    const bool periodic = module || s.status_diags.value || s.aux_log_pocxo.value || s.aux_log_fpga.value;
    const int per_transfer = io.packets_per_transfer;
    bool completed = calvaro_host.acquisition_done(request);
    if (!completed) {
        for (;;) {
            if (io.stop_asked())
                break;
            if (engine->errors > 0)
                break;
            if (!io.wait_transfer(TRANSFER_WAIT_MS, true, first_transfer)) {
                if (!io.stopped) {
                    ++engine->errors;
                    ++engine->timeouts;
                }
                break;
            }
            first_transfer = false;
            if (synced && !engine->update_elapsed()) {
                ++engine->errors;
                break;
            }
            const uint8_t* buffer = io.next_buffer();
            const int received = std::min(per_transfer, io.received_bytes() / static_cast<int>(CV_PACKET_SIZE));
            for (int p = 0; p < received && engine->errors == 0; ++p) {
                const uint8_t* packet = buffer + static_cast<size_t>(p) * CV_PACKET_SIZE;
                ++packets;
                const uint8_t type = packet[0];
                const uint16_t sync = cv_u16(packet + 6);
                if (packet[5] & 1) {
                    OVERRUN_RECORD& o = context.overrun;
                    o.happened = true;
                    o.packet_index = p;
                    o.packet_count = per_transfer;
                    std::memcpy(o.packet_start, packet, sizeof o.packet_start);
                    o.status_text[0] = '\0';
                    calvaro_host.failure_printf("Acquisition error: status 0x%.02X in packet %d/%d of type 0x%.02X\n%s",
                                                packet[5], p, per_transfer, type, CV_OVERFLOW_MEANING);
                    ++engine->errors;
                    // The transfer's buffer is freed with the ring: nothing of it is read after this.
                    if (s.status_diags.value)
                        diagnose_acquisition_error(io, o);
                    break;
                }
                if (type == CVTYPE_STATUS) {
                    std::memcpy(io.status_packet, packet, CV_PACKET_SIZE);
                    if (s.status_diags.value) {
                        char report[256];
                        calvaro_host.debug_printf("%s\n", hram_fifo_status_text(packet, false, report, sizeof report));
                    }
                    if (module)
                        intref_run_receive(context, module_logging);
                    expected = 0;
                    continue;
                }
                if (!token_set) {
                    token = static_cast<uint8_t>(packet[4] + 1);
                    token_set = true;
                    io.set_session_token(token);
                    token_sent = now_us();
                    calvaro_host.debug_printf("   Session token: 0x%.02X", token);
                }
                if (packet[4] == token) {
                    if (!synced) {
                        expected = sync;
                        synced = true;
                    }
                } else if (!synced) {
                    continue;
                }
                if (sync != expected) {
                    calvaro_host.failure_printf(
                        "Expected sync word 0x%.04X, received 0x%.04X in packet %d/%d of type 0x%.02X\n", expected, sync,
                        p, per_transfer, type);
                    ++engine->errors;
                    break;
                }
                ++expected;
                if (type != CVTYPE_NARROWBAND && type != CVTYPE_WIDEBAND) {
                    calvaro_host.failure_printf("Unrecognized packet type 0x%.02X, index %d/%d, serial 0x%.04X\n", type,
                                                p, per_transfer, sync);
                    ++engine->errors;
                    break;
                }
                char fault[96];
                const int count = cv_sample_count(packet, p, per_transfer, fault, sizeof fault);
                if (count < 0) {
                    calvaro_host.failure_printf("%s", fault);
                    ++engine->errors;
                    break;
                }
                const uint8_t* payload = packet + CV_PAYLOAD_OFFSET;
                if (type == CVTYPE_NARROWBAND) {
                    if (!engine->process_nb_samples(payload, count))
                        ++engine->errors;
                } else if (!engine->process_wb_samples(payload, count)) {
                    ++engine->errors;
                } else if (count != CV_SAMPLES_PER_PACKET) {
                    engine->invalidate_phases();
                }
            }
            if (received < per_transfer && engine->errors == 0) {
                calvaro_host.failure_printf("Acquisition error: short transfer (%d of %d bytes)\n", io.received_bytes(),
                                            io.transfer_size);
                ++engine->errors;
            }
            if (token_set && !synced && engine->errors == 0 && now_us() - token_sent > TOKEN_ECHO_US) {
                calvaro_host.failure_printf("Error: The instrument did not echo session token 0x%.02X within %d seconds",
                                            token, static_cast<int>(TOKEN_ECHO_US / 1000000));
                ++engine->failures;
                break;
            }
            if (periodic) {
                const int64_t now = now_us();
                const bool status_due = s.status_diags.value || now >= next_status;
                if (now >= next_status)
                    next_status = now + STATUS_INTERVAL_US;
                if (module && now >= next_poll) {
                    next_poll = now + POLL_INTERVAL_US;
                    intref_run_poll(context, module_logging);
                }
                if (now >= next_log) {
                    next_log = now + log_interval;
                    intref_run_aux(context, io, module, static_cast<double>(now - start) * 1e-6);
                }
                if (status_due) {
                    // Module dialogs write on the same pipe.
                    std::lock_guard guard(context.intref->intref_lock);
                    io.request_status();
                }
            }
            if (engine->errors > 0 || (synced && !engine->monitor()))
                break;
            io.queue_transfer();
            // A manual pause for looking at the instrument's state.
            while (s.status_diags.value && calvaro_pause_keys->load(std::memory_order_relaxed))
                host_sleep(10);
            if ((completed = calvaro_host.acquisition_done(request)))
                break;
        }
    }
    // A run stopped before the unit echoed the token acquired nothing.
    if (!synced && io.stopped) {
        calvaro_host.failure_printf("Aborted");
        ++engine->failures;
    }
    const int64_t elapsed = now_us() - start;
    if (elapsed > 0)
        calvaro_host.debug_printf("   Received %lld bytes/sec, %lld packets/sec\n",
                                  static_cast<long long>(packets * 512000000 / elapsed),
                                  static_cast<long long>(packets * 1000000 / elapsed));
    io.set_run(false);
    const std::string simulation = usb_simulator_note(io.device ? io.device->device_name : nullptr);
    io.flush_data_path(true, 250);
    engine->finish(completed, simulation);
    return ending();
}
