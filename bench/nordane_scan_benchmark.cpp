// The Nordane's packet checks over one 64 KB block of 1024 packets, as the acquisition thread
// runs them before each block goes back to the transfer ring. The instrument streams about 231
// blocks a second at 78.05 MHz / 330.
#include "nordane/front/acq_engine.h"
#include "nordane/front/packet_scan.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

struct COUNTER : NORDANE_PROCESS {
    bool ready() const override { return true; }
    bool start() override { return true; }
    bool begin_transfer() override { return true; }
    bool process_packet(const uint8_t*, const uint8_t*) override
    {
        ++packet_count;
        return true;
    }
    bool run_state_machine() override { return true; }
};

struct LINK : SCAN_LINK {
    void send_token(uint8_t) override {}
    void synchronised(uint8_t, uint8_t) override {}
};

void scan_block(benchmark::State& state)
{
    std::vector<uint8_t> block(PACKETS_PER_TRANSFER * PACKET_SIZE, 0);
    PACKET_SCANNER scanner;
    COUNTER engine;
    LINK link;
    uint32_t sequence = 0;
    for (auto _ : state) {
        for (int i = 0; i < PACKETS_PER_TRANSFER; ++i) {
            std::memcpy(block.data() + i * PACKET_SIZE, &sequence, 4);
            block[i * PACKET_SIZE + 4] = 1;
            ++sequence;
        }
        benchmark::DoNotOptimize(scanner.scan(block.data(), static_cast<int>(block.size()), engine, link));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(block.size()));
}
BENCHMARK(scan_block);

}  // namespace
