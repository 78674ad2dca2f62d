// ADC register writes compiled into state-machine programs, decoded back by a small reader of the
// serial lines: the port writes, and the bits an ADC sees on its clock edges.
#include <gtest/gtest.h>

#include "calvaro/device/psm_program.h"

#include <cstdint>
#include <vector>

namespace {

struct PORT_WRITE {
    int bus;
    uint32_t word;
    int bits;
};

// Splits a program into its framed words: (1, 3) opens a frame, three instructions carry a bit,
// (1, 2) closes it.
std::vector<PORT_WRITE> frames(const std::vector<uint8_t>& program)
{
    std::vector<PORT_WRITE> out;
    size_t i = 0;
    while (i < program.size()) {
        const uint8_t open = program[i++];
        EXPECT_EQ(open & 3, 1);
        const int bus = (open >> 2) & 3;
        EXPECT_EQ(open, psm_instruction(bus, 1, 3));
        PORT_WRITE w{bus, 0, 0};
        while (i < program.size() && program[i] != psm_instruction(bus, 1, 2)) {
            const uint8_t data = program[i], rise = program[i + 1], fall = program[i + 2];
            EXPECT_EQ((data >> 4) & 3, 2);
            EXPECT_EQ(rise, psm_instruction(bus, 3, 3));
            EXPECT_EQ(fall, psm_instruction(bus, 3, 2));
            w.word = w.word << 1 | (((data >> 6) & 3) == 3 ? 1 : 0);
            ++w.bits;
            i += 3;
        }
        ++i;
        out.push_back(w);
    }
    return out;
}

// The 24 bits an ADC clocks in: the data line at each rising clock edge while select is low.
uint32_t clocked_word(const std::vector<PORT_WRITE>& writes, int* bits)
{
    uint32_t word = 0;
    *bits = 0;
    uint8_t previous = 0xFF;
    for (const PORT_WRITE& w : writes) {
        if (w.bits != 24)
            continue;
        const uint8_t port = static_cast<uint8_t>(w.word);
        const bool rising = !(previous & PORT_CLOCK) && (port & PORT_CLOCK);
        if (rising && !(port & PORT_SELECT)) {
            word = word << 1 | ((port & PORT_DATA) ? 1 : 0);
            ++*bits;
        }
        previous = port;
    }
    return word;
}

TEST(PsmProgram, ARegisterWriteOnEveryAdc)
{
    struct Case {
        int adc, bus, port_register;
    };
    for (const Case& c : {Case{0, 3, 0x12}, Case{1, 2, 0x13}, Case{2, 3, 0x13}, Case{3, 2, 0x12}}) {
        std::vector<uint8_t> program;
        uint8_t shadow = 0xFF;
        append_adc_register_write(program, shadow, c.adc, 0xFF, 0x01);
        ASSERT_EQ(program.size(), static_cast<size_t>(ADC_WRITE_PROGRAM_SIZE));
        const std::vector<PORT_WRITE> writes = frames(program);
        ASSERT_EQ(writes.size(), 2u + 1u + 72u + 1u + 1u);
        EXPECT_EQ(writes[2].bits, 32);
        EXPECT_EQ(writes[2].word, 0x40000000u);
        EXPECT_EQ(writes.back().word, 0x40000808u);
        for (const PORT_WRITE& w : writes) {
            EXPECT_EQ(w.bus, c.bus);
            if (w.bits == 24) {
                EXPECT_EQ(w.word >> 8, static_cast<uint32_t>(0x40 << 8 | c.port_register));
            }
        }
        int bits = 0;
        EXPECT_EQ(clocked_word(writes, &bits), 0x00FF01u);
        EXPECT_EQ(bits, 24);
        EXPECT_EQ(shadow & (PORT_SELECT | PORT_CLOCK), PORT_SELECT);
    }
}

TEST(PsmProgram, DownloadChunks)
{
    EXPECT_EQ(psm_chunk_sizes(253), std::vector<int>{253});
    EXPECT_EQ(psm_chunk_sizes(254), (std::vector<int>{253, 1}));
    EXPECT_EQ(psm_chunk_sizes(506), (std::vector<int>{253, 253}));
    EXPECT_TRUE(psm_chunk_sizes(0).empty());
    EXPECT_EQ(psm_chunk_sizes(ADC_WRITE_PROGRAM_SIZE).size(), 23u);
}

}  // namespace
