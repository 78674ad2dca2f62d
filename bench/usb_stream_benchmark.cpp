// Streaming through the endpoint classes on the simulator's loopback device: a ring of 32
// transfers of 64 KB of numbered 512-byte packets, each waited, finished, checked and requeued,
// as the instrument plug-ins run their rings. The bus runs on virtual time, so the figure is what
// the layer itself can carry.
#include "core/usb/cy_device.h"
#include "platform/usb/usb_backend_select.h"
#include "tree_paths.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int RING = 32;
constexpr int32_t SIZE = 65536;

std::string serial_of(const CCyDevice& d)
{
    std::string text;
    for (const char16_t* c = d.serial_number; *c; ++c)
        text += static_cast<char>(*c & 0xFF);
    return text;
}

void BM_LoopbackStream(benchmark::State& state)
{
    setenv("VARNEX_SIMULATE", "loopback:BENCH", 1);
    setenv("VARNEX_SIM_CLOCK", "virtual", 1);
    set_usb_simulator_path(VARNEX_USBSIM_PATH);
    CCyDevice device(nullptr, "{6C3F2A90-1B4E-4D2A-9F51-7E0C8A5B3D21}", true);
    if (!device.is_open() || serial_of(device) != "BENCH" || !device.set_alt_interface(1)) {
        state.SkipWithError("no simulated loopback device");
        return;
    }
    CCyUSBEndPoint* in = device.bulk_in;
    std::vector<std::vector<uint8_t>> buffers(RING, std::vector<uint8_t>(SIZE));
    CY_TRANSFER* contexts[RING];
    for (int i = 0; i < RING; ++i)
        contexts[i] = in->begin_transfer(buffers[i].data(), SIZE);
    bool first = true;   // the device's numbering goes on from an earlier run
    uint32_t expected = 0;
    int i = 0;
    for (auto _ : state) {
        int32_t n = SIZE;
        if (!in->wait(contexts[i], 10000) || !in->finish_transfer(buffers[i].data(), n, contexts[i])) {
            state.SkipWithError("transfer failed");
            break;
        }
        for (int32_t p = 0; p < n; p += 512) {
            uint32_t number;
            std::memcpy(&number, buffers[i].data() + p, 4);
            if (first)
                expected = number;
            first = false;
            if (number != expected++) {
                state.SkipWithError("packet numbers broke");
                break;
            }
        }
        contexts[i] = in->begin_transfer(buffers[i].data(), SIZE);
        i = (i + 1) % RING;
    }
    state.SetBytesProcessed(state.iterations() * SIZE);
    device.close();
}
BENCHMARK(BM_LoopbackStream)->UseRealTime();

}  // namespace
