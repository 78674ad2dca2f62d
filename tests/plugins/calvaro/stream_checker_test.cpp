// The packet stream's rules as sequences of packets and the checker's verdicts.
#include <gtest/gtest.h>

#include "calvaro/device/stream_checker.h"

#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using V = CV_STREAM_CHECKER::VERDICT;

struct PKT {
    uint8_t type;
    uint8_t token;
    uint16_t sync;
    uint16_t samples = 15;
    uint8_t status = 0;
};

std::array<uint8_t, CV_PACKET_SIZE> bytes(const PKT& p)
{
    std::array<uint8_t, CV_PACKET_SIZE> b{};
    b[0] = p.type;
    b[4] = p.token;
    b[5] = p.status;
    b[6] = static_cast<uint8_t>(p.sync);
    b[7] = static_cast<uint8_t>(p.sync >> 8);
    b[8] = static_cast<uint8_t>(p.samples);
    b[9] = static_cast<uint8_t>(p.samples >> 8);
    return b;
}

struct Step {
    PKT packet;
    V verdict;
    const char* message = "";
};

struct Case {
    const char* name;
    bool data_first;
    std::vector<Step> steps;
};

TEST(StreamChecker, SequencesOfPackets)
{
    const std::vector<Case> cases = {
        {"old tokens are skipped until the new one",
         true,
         {{{2, 0x41, 7}, V::send_token},
          {{2, 0x41, 8}, V::skip},
          {{3, 0x41, 9}, V::skip},
          {{2, 0x42, 100}, V::narrowband},
          {{3, 0x42, 101}, V::wideband}}},
        {"the token wraps",
         true,
         {{{2, 0xFF, 0}, V::send_token}, {{2, 0x00, 5}, V::narrowband}}},
        {"the sync word wraps",
         true,
         {{{2, 1, 0}, V::send_token}, {{2, 2, 0xFFFF}, V::narrowband}, {{2, 2, 0x0000}, V::narrowband}}},
        {"a status packet before the data is not the first",
         true,
         {{{0, 9, 0}, V::skip}, {{2, 1, 0}, V::send_token}, {{0, 2, 0}, V::status}, {{2, 2, 0}, V::narrowband}}},
        {"the input search takes its token from any first packet",
         false,
         {{{0, 9, 0}, V::send_token}, {{0, 10, 0}, V::status}, {{2, 10, 0}, V::narrowband}}},
        {"a status packet starts the count again",
         true,
         {{{2, 1, 0}, V::send_token},
          {{2, 2, 40}, V::narrowband},
          {{0, 2, 0x1234}, V::status},
          {{2, 2, 0}, V::narrowband},
          {{2, 2, 1}, V::narrowband}}},
        {"a gap fails",
         true,
         {{{2, 1, 0}, V::send_token},
          {{2, 2, 10}, V::narrowband},
          {{3, 2, 12}, V::failed, "Expected sync word 0x000B, received 0x000C in packet 2/2048 of type 0x03\n"}}},
        {"the error bit fails",
         true,
         {{{2, 1, 0}, V::send_token},
          {{2, 2, 3, 15, 0x01}, V::failed, "Acquisition error: status 0x01 in packet 1/2048 of type 0x02\n"}}},
        {"an unknown type is told",
         true,
         {{{2, 1, 0}, V::send_token},
          {{2, 2, 3}, V::narrowband},
          {{5, 2, 4}, V::unknown, "Unrecognized packet type 0x05, index 2/2048, serial 0x0004\n"},
          {{2, 2, 5}, V::narrowband}}},
        {"more than fifteen samples fail",
         true,
         {{{2, 1, 0}, V::send_token},
          {{2, 2, 0, 16}, V::failed, "Bad sample count 16 in packet 1/2048"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CV_STREAM_CHECKER checker(c.data_first);
        int index = 0;
        for (const Step& s : c.steps) {
            const auto b = bytes(s.packet);
            EXPECT_EQ(checker.check(b.data(), index++, 2048), s.verdict) << "packet " << index - 1;
            EXPECT_EQ(std::string(checker.message()).substr(0, std::string(s.message).size()), s.message);
        }
    }
}

TEST(StreamChecker, AShortWidebandPacketBreaksThePhaseButKeepsItsSamples)
{
    CV_STREAM_CHECKER checker(true);
    auto first = bytes({2, 1, 0});
    ASSERT_EQ(checker.check(first.data(), 0, 2048), V::send_token);
    EXPECT_EQ(checker.token(), 2);
    auto full = bytes({3, 2, 0, 15});
    EXPECT_EQ(checker.check(full.data(), 1, 2048), V::wideband);
    EXPECT_FALSE(checker.wideband_break());
    auto short_one = bytes({3, 2, 1, 14});
    EXPECT_EQ(checker.check(short_one.data(), 2, 2048), V::wideband);
    EXPECT_TRUE(checker.wideband_break());
    EXPECT_EQ(checker.sample_count(), 14);
    checker.restart();
    auto again = bytes({2, 2, 2});
    EXPECT_EQ(checker.check(again.data(), 3, 2048), V::send_token);
    EXPECT_EQ(checker.token(), 3);
}

// Damaged packets in their millions: whatever the bytes say, the samples a verdict hands out lie
// inside the packet (the sanitized build reads every one of them from a packet of exactly 512 bytes).
TEST(StreamChecker, MutatedPacketsNeverLeadPastThePayload)
{
    std::mt19937 random(17);
    CV_STREAM_CHECKER checker(true);
    auto packet = std::make_unique<uint8_t[]>(CV_PACKET_SIZE);
    uint16_t sync = 0;
    uint8_t token = 1;
    uint64_t sum = 0;
    int failures = 0;
    for (int n = 0; n < 1000000; ++n) {
        const std::array<uint8_t, CV_PACKET_SIZE> good = bytes({CVTYPE_NARROWBAND, token, sync++});
        std::copy(good.begin(), good.end(), packet.get());
        std::fill(packet.get() + 16, packet.get() + CV_PACKET_SIZE, 1);
        for (int flips = static_cast<int>(random() % 4); flips > 0; --flips)
            packet[random() % 16] = static_cast<uint8_t>(random());
        const V verdict = checker.check(packet.get(), n % 32, 32);
        if (verdict == V::narrowband || verdict == V::wideband) {
            const int end = CV_PAYLOAD_OFFSET + checker.sample_count() * CV_SAMPLE_BYTES;
            ASSERT_LE(end, static_cast<int>(CV_PACKET_SIZE));
            for (int i = CV_PAYLOAD_OFFSET; i < end; ++i)
                sum += packet[static_cast<size_t>(i)];
        }
        if (verdict == V::send_token)
            token = checker.token();
        if (verdict == V::failed) {
            ++failures;
            checker.restart();
        }
    }
    EXPECT_GT(failures, 1000);
    EXPECT_GT(sum, 0u);
}

}  // namespace
