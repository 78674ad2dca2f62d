// The instrument's data stream through the plug-in's transfer ring and the stream checker, on the
// simulated instrument sending unpaced narrowband packets (headers only, no samples computed) on
// virtual time: packets per second that the ring and checker can carry on one core. The
// instrument sends 17,297 narrowband packets/s; USB 2.0 carries at most 104,000 bulk packets of
// 512 bytes per second.
#include "calvaro/device/io_context.h"
#include "calvaro/device/stream_checker.h"
#include "platform/usb/usb_backend_select.h"
#include "tree_paths.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

constexpr int TRANSFERS = 32;
constexpr int TRANSFER_SIZE = 0x100000;

void BM_CalvaroStream(benchmark::State& state)
{
    setenv("VARNEX_SIMULATE", "calvaro:58999.000001|pace=0,payload=zero", 1);
    setenv("VARNEX_SIM_CLOCK", "virtual", 1);
    set_usb_simulator_path(VARNEX_USBSIM_PATH);
    CV_IO_CONTEXT ctx("58999.000001", TRANSFERS, TRANSFER_SIZE);
    if (!ctx.connect() || !ctx.select_streams(1) || !ctx.start_transfers() || !ctx.set_run(true)) {
        state.SkipWithError("no simulated instrument");
        return;
    }
    CV_STREAM_CHECKER checker(true);
    int64_t samples = 0;
    for (auto _ : state) {
        if (!ctx.wait_transfer(2000, true, false)) {
            state.SkipWithError("transfer failed");
            break;
        }
        const uint8_t* buffer = ctx.next_buffer();
        for (int p = 0; p < ctx.packets_per_transfer; ++p) {
            switch (checker.check(buffer + CV_PACKET_SIZE * p, p, ctx.packets_per_transfer)) {
            case CV_STREAM_CHECKER::VERDICT::send_token: ctx.set_session_token(checker.token()); break;
            case CV_STREAM_CHECKER::VERDICT::narrowband: samples += checker.sample_count(); break;
            case CV_STREAM_CHECKER::VERDICT::failed: state.SkipWithError(checker.message()); break;
            default: break;
            }
        }
        ctx.queue_transfer();
    }
    state.SetItemsProcessed(state.iterations() * (TRANSFER_SIZE / CV_PACKET_SIZE));
    state.counters["samples"] = static_cast<double>(samples);
    ctx.set_run(false);
    ctx.cancel_transfers();
    ctx.stop_transfers();
}
BENCHMARK(BM_CalvaroStream)->UseRealTime()->MinTime(2.0);

}  // namespace
