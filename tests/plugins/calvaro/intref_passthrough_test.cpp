// The module's UART through the instrument's status packets: ring reads, error counters, the send
// and rate commands, and the choice of a COM port.
#include <gtest/gtest.h>

#include "calvaro/intref/intref_passthrough.h"

#include <string>

namespace {

// The FPGA side of the ring: the module's bytes land at the head, which wraps at 256.
struct FAKE_RING {
    INTREF_RING ring;
    bool fail = false;
    int fetches = 0;
    int sleeps = 0;

    void send(const std::string& text)
    {
        for (char c : text)
            ring.bytes[ring.head++] = static_cast<uint8_t>(c);
    }
    INTREF_PASSTHROUGH_READER reader()
    {
        return INTREF_PASSTHROUGH_READER(
            [this](INTREF_RING& out) {
                ++fetches;
                if (fail)
                    return false;
                out = ring;
                return true;
            },
            [this](int) { ++sleeps; });
    }
};

std::string read_text(INTREF_PASSTHROUGH_READER& reader, size_t size, int terminator, INTREF_READ* result = nullptr)
{
    uint8_t buffer[512];
    const INTREF_READ r = reader.read(buffer, size, terminator);
    if (result)
        *result = r;
    return std::string(reinterpret_cast<char*>(buffer), r.count);
}

}  // namespace

TEST(IntrefPassthrough, TerminatorAndFullBufferLeaveTheRestAcrossTheWrap)
{
    FAKE_RING fpga;
    fpga.ring.head = 250;
    auto reader = fpga.reader();
    ASSERT_TRUE(reader.resync());
    fpga.send("abc\ndefghij\nkl");  // crosses position 255
    EXPECT_EQ(read_text(reader, 511, '\n'), "abc\n");
    EXPECT_EQ(read_text(reader, 4, '\n'), "defg");
    EXPECT_EQ(read_text(reader, 511, '\n'), "hij\n");
    EXPECT_EQ(read_text(reader, 511, -1), "kl");
    EXPECT_EQ(reader.stored().head, 8);
}

TEST(IntrefPassthrough, EmptyReadsMakeTwoPassesAndFailuresReport)
{
    FAKE_RING fpga;
    auto reader = fpga.reader();
    INTREF_READ r;
    EXPECT_EQ(read_text(reader, 511, -1, &r), "");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(fpga.fetches, 2);
    EXPECT_EQ(fpga.sleeps, 1);

    fpga.fail = true;
    read_text(reader, 511, -1, &r);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error_word, -1);
}

TEST(IntrefPassthrough, UartErrorCountersModulo256)
{
    FAKE_RING fpga;
    fpga.ring.start_errors = 254;
    fpga.ring.stop_errors = 255;
    auto reader = fpga.reader();
    ASSERT_TRUE(reader.resync());
    fpga.ring.start_errors = 1;  // three more, across the wrap
    fpga.ring.stop_errors = 0;   // one more
    fpga.send("x\n");
    INTREF_READ r;
    read_text(reader, 511, '\n', &r);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error_word, (1 << 8) + 3);
    EXPECT_EQ(reader.stored().start_errors, 254);  // the stored packet is kept
    EXPECT_EQ(reader.stored().head, 0);
}

TEST(IntrefPassthrough, StatusPacketFields)
{
    uint8_t packet[512] = {};
    packet[48] = 7;
    packet[49] = 2;
    packet[50] = 3;
    packet[248] = 'A';
    packet[503] = 'Z';
    const INTREF_RING ring = intref_ring_from_status(packet);
    EXPECT_EQ(ring.head, 7);
    EXPECT_EQ(ring.start_errors, 2);
    EXPECT_EQ(ring.stop_errors, 3);
    EXPECT_EQ(ring.bytes[0], 'A');
    EXPECT_EQ(ring.bytes[255], 'Z');
}

TEST(IntrefPassthrough, LongCommandsGoInPiecesOfAtMost255)
{
    std::string text(512, 'q');
    text[300] = 'R';
    const auto commands = intref_send_commands(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    ASSERT_EQ(commands.size(), 3u);
    size_t total = 0;
    for (const auto& c : commands) {
        EXPECT_EQ(c[0], CVCMD_OPT_SEND);
        EXPECT_EQ(c.size(), c[1] + 2u);
        total += c[1];
    }
    EXPECT_EQ(commands[0][1], 255);
    EXPECT_EQ(commands[2][1], 2);
    EXPECT_EQ(commands[1][2 + 300 - 255], 'R');
    EXPECT_EQ(total, 512u);
    EXPECT_TRUE(intref_send_commands(nullptr, 0).empty());
}

TEST(IntrefPassthrough, BaudDivisor)
{
    EXPECT_EQ(intref_baud_command(115200), (std::array<uint8_t, 3>{145, 0xA1, 0x01}));  // 416.67 -> 417
    EXPECT_EQ(intref_baud_command(9600), (std::array<uint8_t, 3>{145, 0x88, 0x13}));    // 5000
}

TEST(IntrefPassthrough, PortChoice)
{
    const std::vector<INTREF_PORT_INFO> none = {{"/dev/ttyS0", "16550A"}};
    const std::vector<INTREF_PORT_INFO> one = {{"/dev/ttyS0", "16550A"}, {"/dev/ttyUSB0", "CP2102 USB to UART"}};
    std::vector<INTREF_PORT_INFO> two = one;
    two.push_back({"/dev/ttyUSB1", "cp2104 bridge"});
    struct CASE {
        const char* setting;
        const std::vector<INTREF_PORT_INFO>* ports;
        const char* name;
        bool found;
    } cases[] = {
        {"", &one, "", false},
        {"/dev/ttyACM3", &none, "/dev/ttyACM3", true},
        {"auto", &none, "", false},
        {"AUTO", &one, "/dev/ttyUSB0", true},
        {"Auto", &two, "", false},
    };
    for (const CASE& c : cases) {
        const INTREF_PORT_CHOICE choice = intref_choose_port(c.setting, *c.ports);
        EXPECT_EQ(choice.name, c.name) << c.setting;
        EXPECT_EQ(choice.found, c.found) << c.setting;
    }
}
