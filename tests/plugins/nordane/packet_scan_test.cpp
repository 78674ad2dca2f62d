// The packet checks on blocks built here: the token handshake, the sequence, and a million
// damaged packets (run under the address sanitizer by the project's test script).
#include "nordane_sim_support.h"

#include "nordane/front/acq_engine.h"
#include "nordane/front/packet_scan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

struct COUNTING_ENGINE : NORDANE_PROCESS {
    bool ready() const override { return true; }
    bool start() override { return true; }
    bool begin_transfer() override { return true; }
    bool process_packet(const uint8_t* counters, const uint8_t* iq) override
    {
        EXPECT_EQ(iq - counters, 16);
        uint32_t sequence;
        std::memcpy(&sequence, counters - 8, 4);
        sequences.push_back(sequence);
        ++packet_count;
        return true;
    }
    bool run_state_machine() override { return true; }
    std::vector<uint32_t> sequences;
};

struct LINK : SCAN_LINK {
    void send_token(uint8_t t) override { tokens.push_back(t); }
    void synchronised(uint8_t major, uint8_t minor) override { version = major * 100 + minor; }
    std::vector<uint8_t> tokens;
    int version = -1;
};

// A block of packets numbered from `first`, echoing `echo` from packet `echo_from` on.
std::vector<uint8_t> block(uint32_t first, uint8_t before, uint8_t echo, int echo_from)
{
    std::vector<uint8_t> b(PACKETS_PER_TRANSFER * PACKET_SIZE, 0);
    for (int i = 0; i < PACKETS_PER_TRANSFER; ++i) {
        uint8_t* p = b.data() + i * PACKET_SIZE;
        const uint32_t n = first + static_cast<uint32_t>(i);
        std::memcpy(p, &n, 4);
        p[4] = i >= echo_from ? echo : before;
        p[62] = 7;
        p[63] = 1;
    }
    return b;
}

TEST(NordanePacketScan, TheTokenIsTheFirstEchoPlusOne)
{
    HOST_RECORDER host;
    for (const auto& [first_echo, token] : {std::pair<uint8_t, uint8_t>{0x41, 0x42}, {0xFF, 0x00}}) {
        PACKET_SCANNER scanner;
        COUNTING_ENGINE engine;
        LINK link;
        const std::vector<uint8_t> b = block(0xFFFFFF00u, first_echo, token, 300);
        ASSERT_TRUE(scanner.scan(b.data(), static_cast<int>(b.size()), engine, link));
        EXPECT_EQ(link.tokens, std::vector<uint8_t>{token});
        EXPECT_EQ(link.version, 107);
        ASSERT_EQ(engine.sequences.size(), 1024u - 300);
        EXPECT_EQ(engine.sequences.front(), 0xFFFFFF00u + 300);
        EXPECT_EQ(engine.sequences.back(), 0xFFFFFF00u + 1023);   // and on through 2^32
        const std::vector<uint8_t> next = block(0xFFFFFF00u + 1024, 0x13, 0x13, 0);   // echo no longer compared
        ASSERT_TRUE(scanner.scan(next.data(), static_cast<int>(next.size()), engine, link));
        EXPECT_EQ(engine.sequences.back(), 0xFFFFFF00u + 2047);
        EXPECT_EQ(engine.errors, 0);
    }
}

TEST(NordanePacketScan, AShortBlockIsReadToItsLastWholePacket)
{
    HOST_RECORDER host;
    PACKET_SCANNER scanner;
    COUNTING_ENGINE engine;
    LINK link;
    const std::vector<uint8_t> b = block(0, 0x41, 0x42, 1);
    EXPECT_FALSE(scanner.scan(b.data(), 100 * PACKET_SIZE + 17, engine, link));
    EXPECT_EQ(engine.packet_count, 99);   // the first packet only gave the token
    EXPECT_EQ(engine.errors, 1);
    EXPECT_TRUE(host.has('F', "short transfer (6417 of 65536 bytes)"));
}

TEST(NordanePacketScan, AMillionDamagedPackets)
{
    HOST_RECORDER host;
    std::mt19937 random(20);
    auto scanner = std::make_unique<PACKET_SCANNER>();
    COUNTING_ENGINE engine;
    LINK link;
    uint32_t sequence = 0;
    int errors = 0;
    for (int b = 0; b < 1000; ++b) {
        std::vector<uint8_t> data = block(sequence, 0x41, 0x42, 0);
        sequence += PACKETS_PER_TRANSFER;
        for (int m = random() % 4; m > 0; --m)
            data[random() % data.size()] = static_cast<uint8_t>(random());
        const int bytes = random() % 50 == 0 ? static_cast<int>(random() % data.size()) : static_cast<int>(data.size());
        engine.sequences.clear();
        if (!scanner->scan(data.data(), bytes, engine, link)) {
            ++errors;
            scanner = std::make_unique<PACKET_SCANNER>();
        }
        host.lines.clear();
    }
    EXPECT_EQ(engine.errors, errors);
    EXPECT_GT(errors, 0);
}

}  // namespace
