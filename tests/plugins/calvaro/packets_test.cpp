// Commands and packets against the simulated instrument: the bytes each sender puts on the wire
// as the model sees them, the version gates, the status packet, raw captures, the transfer ring
// with the stream checker, and the ring's time-out and reset.
#include "instrument_sim.h"

#include "calvaro/device/stream_checker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

constexpr int RING = 0x100000;

struct CONNECTED {
    explicit CONNECTED(const std::string& text, int count = 32, int size = RING)
        : unit(text), ctx(text.substr(0, text.find('|')).c_str(), count, size)
    {
        EXPECT_TRUE(ctx.connect());
        journal(ctx);
        host_output();
    }
    UNIT unit;
    CV_IO_CONTEXT ctx;
};

TEST(InstrumentCommands, BytesSeenAtTheModel)
{
    CONNECTED c("58700.600001");
    struct ROW {
        std::function<void(CV_IO_CONTEXT&)> send;
        const char* seen;
    };
    const ROW rows[] = {
        {[](CV_IO_CONTEXT& x) { x.send_command_0(0x10); }, "C 00 10\n"},
        {[](CV_IO_CONTEXT& x) { x.set_run(true); }, "C 01 01\n"},
        {[](CV_IO_CONTEXT& x) { x.set_run(false); }, "C 01 00\n"},
        {[](CV_IO_CONTEXT& x) { x.send_command_2(0); }, "C 02 00\n"},
        {[](CV_IO_CONTEXT& x) { x.load_dds({0x01020304, 0, 0xFFFFFFFF, 0x80}); },
         "C 03 04 03 02 01 00 00 00 00 FF FF FF FF 80 00 00 00\nC 00 08\n"},
        {[](CV_IO_CONTEXT& x) { x.set_session_token(0x5B); }, "C 07 5B\n"},
        {[](CV_IO_CONTEXT& x) { x.stop_data(); }, "C 08\n"},
        {[](CV_IO_CONTEXT& x) { x.select_streams(3); }, "C 09 03\n"},
        {[](CV_IO_CONTEXT& x) { x.send_command_10(5); }, "C 0A 05 05 05 05\n"},
        {[](CV_IO_CONTEXT& x) { x.send_command_11(17); }, "C 0B 11\n"},
        {[](CV_IO_CONTEXT& x) { x.request_status(); }, "C 20\n"},
        {[](CV_IO_CONTEXT& x) { x.send_command_114(8); }, "C 72 08\n"},
        {[](CV_IO_CONTEXT& x) { x.send_command_129(4097); }, "C 81 01 10 00 00\n"},
        {[](CV_IO_CONTEXT& x) { x.hram_read(0x123457); }, "C 71 00 00 A0 01 23 45 00 03\nC 20\n"},
        {[](CV_IO_CONTEXT& x) { x.set_attenuator(3, *std::make_unique<double>(10).get()); }, "R 234 0128 0003\n"},
        {[](CV_IO_CONTEXT& x) { x.select_band(0, 2); }, "R 235 0002 0003\n"},
        {[](CV_IO_CONTEXT& x) { x.send_request_251(0); }, "R 251 0000 0000\n"},
        {[](CV_IO_CONTEXT& x) { x.POCXO_set_oven_parameter(3, 1.0); }, "R 254 0003 0000 00 00 80 3F\n"},
        {[](CV_IO_CONTEXT& x) { x.configure_slave_io(2, true); }, "R 220 0000 0000 02 01\n"},
        {[](CV_IO_CONTEXT& x) { x.hold_cpu_reset(); }, "R 160 E600 0000 01\n"},
        {[](CV_IO_CONTEXT& x) { x.trigger_prom_config(); }, "R 212 0000 0000\n"},
        {[](CV_IO_CONTEXT& x) { x.set_clock_register_21(true); }, "R 247 0111 5815 01\nL 21 01\n"},
    };
    for (const ROW& row : rows) {
        row.send(c.ctx);
        EXPECT_EQ(journal(c.ctx), row.seen);
    }
    c.ctx.set_default_attenuation();
    const std::string j = journal(c.ctx);
    EXPECT_EQ(lines_with(j, "R 234"), "R 234 0028 0000\nR 234 0028 0001\nR 234 0128 0002\nR 234 0128 0003\n");
    EXPECT_EQ(lines_with(j, "R 236").substr(0, 64), "R 236 0020 0002\nR 236 0010 0002\nR 236 0008 0002\nR 236 FF80 0002\n");
}

TEST(InstrumentCommands, VersionGates)
{
    CONNECTED old_design("58700.600002|fpga=1.09");   // 265
    EXPECT_EQ(old_design.ctx.send_command_11(3), 256);
    EXPECT_FALSE(old_design.ctx.set_hram_gate_a22(1));
    old_design.ctx.flush_data_path(false, 250);
    EXPECT_EQ(journal(old_design.ctx), "C 08\n");   // only the stop, then reads

    CONNECTED gate("58700.600003|fpga=1.10");   // 266
    gate.ctx.set_hram_gate_a22(1);
    EXPECT_EQ(journal(gate.ctx), "C 74 01\n");
    EXPECT_EQ(host_output(), "HRAM FIFO gate A22 = 0x01\n");
    gate.ctx.flush_data_path(false, 250);
    EXPECT_EQ(journal(gate.ctx), "C 70 00\nC 08\nC 71 00 00 A0 00 00 00 00 00\nC 20\nC 70 01\n");
    EXPECT_EQ(host_output(), "");   // the FIFO switch is silent inside the flush
    EXPECT_EQ(gate.ctx.send_command_11(3), 256);   // 11 waits for 270

    CONNECTED latest("58700.600004");   // 270
    EXPECT_EQ(latest.ctx.send_command_11(3), 1);
}

TEST(InstrumentCommands, RawCapturesAskForOneMoreFromVersion003)
{
    struct ROW {
        const char* unit;
        const char* asked;
    };
    const ROW rows[] = {{"58700.600005|fpga=0.02", "C 81 00 10 00 00\n"}, {"58700.600006|fpga=0.03", "C 81 01 10 00 00\n"}};
    for (const ROW& row : rows) {
        CONNECTED c(row.unit);
        std::vector<int16_t> samples(4 * 4096);
        EXPECT_EQ(c.ctx.read_raw_samples(samples.data(), 4096, 1000), 4096);
        EXPECT_EQ(lines_with(journal(c.ctx), "C 81"), row.asked);
        // ADC 1's record: its input (10 MHz at -6 dBFS) sampled at the ADC clock.
        int peak = 0;
        for (int i = 0; i < 4096; ++i)
            peak = std::max(peak, std::abs(static_cast<int>(samples[4 * i + 1])));
        EXPECT_NEAR(peak, 32768 * std::pow(10.0, -6 / 20.0), 80);
    }
}

TEST(InstrumentCommands, StatusRequestAnsweredByDataFails)
{
    CONNECTED c("58700.600007|pace=0");
    c.ctx.set_run(true);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(c.ctx.read_status_packet(nullptr, 0));
    const std::string dump = testing::internal::GetCapturedStdout();
    EXPECT_NE(host_output().find("Expected CVTYPE_STATUS, received 0x02"), std::string::npos);
    EXPECT_NE(dump.find("   Packet type: 0x02\n"), std::string::npos);
    EXPECT_NE(dump.find("\n512 bytes:"), std::string::npos);
}

TEST(InstrumentCommands, FifoStatusTextFillsTheCallersBuffer)
{
    CONNECTED c("58700.600008");
    uint8_t first[512];
    ASSERT_TRUE(c.ctx.read_status_packet(first, 0));
    uint8_t second[512] = {};
    char a[512], b[512];
    hram_fifo_status_text(first, false, a, sizeof a);
    hram_fifo_status_text(second, true, b, sizeof b);
    EXPECT_STREQ(a, "0x12340 - 0x12300 = 0x00040 (0x00): Peak 0x00000100 (256/262144 = 16 kB/0.977 ms)");
    EXPECT_STREQ(b, "0x00000 - 0x00000 = 0x00000 (0x00)\nPeak 0x00000000 (0/262144 = 0 kB/0.000 ms)");
}

// Streams n transfers through the ring and the checker; the verdicts' counts, and the failure text.
// `before_queue`, when given, is called with each transfer's number before it is queued again.
struct STREAM_RESULT {
    int narrowband = 0, wideband = 0, skipped = 0, unknown = 0;
    std::string failure;
};

STREAM_RESULT stream(CV_IO_CONTEXT& ctx, int transfers, uint8_t streams,
                     const std::function<void(int)>& before_queue = {})
{
    STREAM_RESULT r;
    CV_STREAM_CHECKER checker(true);
    ctx.select_streams(streams);
    EXPECT_TRUE(ctx.start_transfers());
    ctx.set_run(true);
    for (int t = 0; t < transfers && r.failure.empty(); ++t) {
        if (!ctx.wait_transfer(2000, true, false)) {
            r.failure = "transfer";
            break;
        }
        const uint8_t* buffer = ctx.next_buffer();
        for (int p = 0; p < ctx.packets_per_transfer; ++p) {
            switch (checker.check(buffer + 512 * p, p, ctx.packets_per_transfer)) {
            case CV_STREAM_CHECKER::VERDICT::send_token: ctx.set_session_token(checker.token()); break;
            case CV_STREAM_CHECKER::VERDICT::skip: ++r.skipped; break;
            case CV_STREAM_CHECKER::VERDICT::narrowband: ++r.narrowband; break;
            case CV_STREAM_CHECKER::VERDICT::wideband: ++r.wideband; break;
            case CV_STREAM_CHECKER::VERDICT::unknown: ++r.unknown; break;
            case CV_STREAM_CHECKER::VERDICT::status: break;
            case CV_STREAM_CHECKER::VERDICT::failed: r.failure = checker.message(); break;
            }
            if (!r.failure.empty())
                break;
        }
        if (before_queue)
            before_queue(t);
        ctx.queue_transfer();
    }
    ctx.set_run(false);
    ctx.cancel_transfers();
    ctx.stop_transfers();
    ctx.flush_data_path(false, 250);
    return r;
}

TEST(InstrumentStream, FaultsEndTheStreamWithTheirMessages)
{
    struct ROW {
        const char* unit;
        uint8_t streams;
        const char* failure;
    };
    const ROW rows[] = {
        {"58700.700001|pace=0", 1, ""},
        {"58700.700002|pace=0,overrun=3000", 1, "Acquisition error: status 0x01 in packet"},
        {"58700.700003|pace=0,gap=3000", 1, "Expected sync word 0x"},
        {"58700.700004|pace=0,count=3000:16", 1, "Bad sample count 16 in packet"},
        {"58700.700005|pace=0", 3, ""},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.unit);
        CONNECTED c(row.unit, 4, 0x40000);
        const STREAM_RESULT r = stream(c.ctx, 8, row.streams);
        EXPECT_EQ(r.failure.substr(0, std::string(row.failure).size()), row.failure);
        if (!*row.failure) {
            EXPECT_GT(r.skipped, 0);   // the packets before the new token
            EXPECT_EQ(r.narrowband + r.wideband + r.skipped + 1, 8 * 512);
            if (row.streams == 3) {
                EXPECT_NEAR(r.wideband, 10.0 * r.narrowband, 11);
            }
        }
    }
    CONNECTED odd("58700.700006|pace=0,badtype=3000", 4, 0x40000);
    EXPECT_EQ(stream(odd.ctx, 8, 1).unknown, 1);
}

// The unit makes its packets whether or not the host has a transfer queued for them; its FIFO
// holds 16 MB, 32768 narrowband packets or 1.89 s at the power-on clock, beyond the ring's 2048.
// A host held off for longer than both hold loses data: the next packet carries the error bit,
// and the status packets show the FIFO's peak at its whole size.
TEST(InstrumentStream, AHostHeldOffLongerThanTheFifoHoldsGetsTheOverflow)
{
    struct ROW {
        const char* unit;
        int held_ms;
        const char* failure;
        const char* peak;
    };
    const ROW rows[] = {
        {"58700.800002", 1500, "", "Peak 0x00000100 "},
        {"58700.800003", 2500,
         "Acquisition error: status 0x01 in packet 0/512 of type 0x02\nThe unit's buffer overflowed: this computer "
         "did not take the data in time. Close programs that keep it busy, keep fewer measurement types, choose a "
         "lower data rate, or try another USB port.\n",
         "Peak 0x00040000 "},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.unit);
        CONNECTED c(row.unit, 4, 0x40000);
        // The host is held off after its first transfer: a command that never completes keeps
        // it for its time-out.
        const auto hold = [&](int transfer) {
            if (transfer != 0)
                return;
            CCyBulkEndPoint* out = c.ctx.command_out();
            ASSERT_NE(out, nullptr);
            const uint32_t kept = out->timeout_ms;
            out->timeout_ms = static_cast<uint32_t>(row.held_ms);
            ASSERT_EQ(sim().arm_fault(row.unit, out->address, USB_SIM_NEVER_COMPLETES, 1), 0);
            const int64_t before = sim().now_us();
            EXPECT_FALSE(c.ctx.request_status());
            EXPECT_GE(sim().now_us() - before, int64_t{row.held_ms} * 1000);
            out->timeout_ms = kept;
        };
        const STREAM_RESULT r = stream(c.ctx, 8, 1, hold);
        EXPECT_EQ(r.failure, row.failure);
        uint8_t status[512];
        ASSERT_TRUE(c.ctx.read_status_packet(status, 0));
        char text[256];
        EXPECT_NE(std::string(hram_fifo_status_text(status, false, text, sizeof text)).find(row.peak), std::string::npos)
            << text;
    }
}

TEST(InstrumentStream, TimeOutResetsOnceThenFails)
{
    CONNECTED c("58700.800001|pace=0", 4, 0x40000);
    ASSERT_TRUE(c.ctx.start_transfers());
    c.ctx.set_run(true);
    ASSERT_TRUE(c.ctx.wait_transfer(2000, true, true));
    c.ctx.queue_transfer();
    // The next transfers never complete: one reset with a fresh ring, then the final time-out.
    ASSERT_EQ(sim().arm_fault(c.unit.text.c_str(), 0x86, USB_SIM_NEVER_COMPLETES, 100), 0);
    c.ctx.cancel_transfers();
    c.ctx.stop_transfers();
    ASSERT_TRUE(c.ctx.start_transfers());
    slept_ms();
    EXPECT_FALSE(c.ctx.wait_transfer(2000, true, true));
    const std::string said = host_output();
    EXPECT_NE(said.find("Resetting FPGA . . . ."), std::string::npos);
    EXPECT_NE(said.find("Timed out waiting for data transfer"), std::string::npos);
    EXPECT_EQ(slept_ms(), 3000);
    EXPECT_NE(lines_with(journal(c.ctx), "R 212"), "");
    c.ctx.stop_transfers();
}

// A unit that leaves while no transfer of the ring is in flight: its slot's next begin is refused,
// and the wait that comes round to that slot reports the lost connection at once, without
// waiting out its time-out and without resetting a unit that is gone. The unpaced unit fills the
// whole ring at once, so every other slot has come in whole when it leaves.
TEST(InstrumentStream, AUnitGoneBeforeABeginIsLostAtOnce)
{
    struct ROW {
        const char* unit;
        bool before_the_ring;   // else between a transfer's finish and its slot's next begin
    };
    const ROW rows[] = {{"58700.800002|pace=0", false}, {"58700.800003|pace=0", true}};
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.unit);
        CONNECTED c(row.unit, 4, 0x40000);
        if (row.before_the_ring)
            sim().unplug(c.unit.text.c_str());
        ASSERT_TRUE(c.ctx.start_transfers());
        if (!row.before_the_ring) {
            c.ctx.set_run(true);
            ASSERT_TRUE(c.ctx.wait_transfer(2000, true, true));
            sim().unplug(c.unit.text.c_str());
            c.ctx.queue_transfer();
            for (int slot = 1; slot < 4; ++slot) {
                ASSERT_TRUE(c.ctx.wait_transfer(2000, true, false)) << slot;
                c.ctx.queue_transfer();
            }
        }
        host_output();
        slept_ms();
        int stop_questions = 0;
        c.ctx.stop_requested = [&] {
            ++stop_questions;
            return false;
        };
        // A wait on a ring just begun is the stream's first, which may reset the unit.
        EXPECT_FALSE(c.ctx.wait_transfer(2000, true, row.before_the_ring));
        const std::string said = host_output();
        EXPECT_EQ(said, "USB connection lost (0xC0007000 0xC000009D 0x0000048F 0x0000048F)\n");
        EXPECT_EQ(stop_questions, 0);
        EXPECT_EQ(slept_ms(), 0);
        c.ctx.stop_transfers();
    }
}

TEST(InstrumentStream, ImpossibleRingsAreRefusedBeforeTheyExist)
{
    struct ROW {
        int count, size;
    };
    const ROW rows[] = {{0, 0x40000}, {4097, 512}, {4, 0}, {4, 1000}, {4, -512}};
    for (const ROW& row : rows) {
        CONNECTED c("58700.900001", row.count, row.size);
        EXPECT_FALSE(c.ctx.start_transfers());
        EXPECT_NE(host_output().find("Bad USB transfer ring"), std::string::npos);
        c.ctx.stop_transfers();
        EXPECT_EQ(host_output(), "");   // a ring never started reports nothing
    }
}

}  // namespace
