// The module link's checksum, checksummed commands, sorting of received lines and line assembly.
#include <gtest/gtest.h>

#include "calvaro/intref/intref_protocol.h"

#include <string>

TEST(IntrefCrc, KnownValues)
{
    EXPECT_EQ(intref_crc16("123456789", 9), 0xBCDD);
    EXPECT_EQ(intref_crc16("abc", 3), 0x1CE9);
    EXPECT_EQ(intref_crc16("", 0), 0);
}

TEST(IntrefCrc, SetCommandCoversOnlyTheParameters)
{
    EXPECT_EQ(intref_set_command(1, "NONE,1.0"), "CH1:SET NONE,1.0,$BD4D\r");
    EXPECT_TRUE(intref_check_crc("CH1:SET NONE,1.0,$BD4D").match);
    const std::string two = intref_set_command(2, "EXT,0.5,12");
    EXPECT_EQ(two.substr(0, 19), "CH2:SET EXT,0.5,12,");
    EXPECT_TRUE(intref_check_crc(two.substr(0, two.size() - 1)).match);
}

TEST(IntrefCrc, ChecksumReading)
{
    struct CASE {
        const char* line;
        bool readable, match;
    } cases[] = {
        {"CH1:SET NONE,1.0,$bd4d", true, true},       // read as %X: lower case too
        {"CH1:SET NONE,1.0,$0BD4D", true, true},      // leading zero, value still 16 bits
        {"CH1:SET NONE,1.0,$1BD4D", true, false},     // five digits above 0xFFFF never match
        {"CH1:SET NONE,1.0,$FFFFFFFFFFFFBD4D", true, false},
        {"CH1:SET NONE,1.0,$BD4E", true, false},
        {"CH1:SET NONE,1.0,$", false, false},
        {"CH1:SET NONE,1.0,$zz", false, false},
        {"NOBLANK,$BD4D", false, false},
    };
    for (const CASE& c : cases) {
        const INTREF_CRC_CHECK check = intref_check_crc(c.line);
        EXPECT_EQ(check.readable, c.readable) << c.line;
        EXPECT_EQ(check.match, c.match) << c.line;
    }
    const INTREF_CRC_CHECK five = intref_check_crc("CH1:SET NONE,1.0,$1BD4D");
    EXPECT_EQ(five.expected, 0x1BD4Dul);
    EXPECT_EQ(five.calculated, 0xBD4D);
}

TEST(IntrefLines, Sorting)
{
    auto valued = [](const std::string& keyword, const std::string& values) {
        std::string command = intref_set_command(1, values);
        command.pop_back();
        return keyword + command.substr(8);
    };
    struct CASE {
        std::string line;
        INTREF_LINE_KIND kind;
        int index;
    } cases[] = {
        {"", INTREF_LINE_KIND::empty, 0},
        {"scpi > ", INTREF_LINE_KIND::free_text, 0},
        {valued("CH1:INFO ", "1,2,3"), INTREF_LINE_KIND::ch_info, 1},
        {valued("ch2:info ", "1,2,3"), INTREF_LINE_KIND::ch_info, 2},
        {valued("CAL:INFO:CUR ", "4.5"), INTREF_LINE_KIND::cal_info, 0},
        {valued("cal:info:user ", "4.5"), INTREF_LINE_KIND::cal_info, 1},
        {valued("CAL:INFO:FACT ", "4.5"), INTREF_LINE_KIND::cal_info, 2},
        {valued("STD:MON ", "4.5"), INTREF_LINE_KIND::other, 0},
        {"CH1:INFO 1,2,3,$0000", INTREF_LINE_KIND::bad_checksum, 0},
    };
    for (const CASE& c : cases) {
        const INTREF_LINE_SORT sort = intref_sort_line(c.line);
        EXPECT_EQ(sort.kind, c.kind) << c.line;
        EXPECT_EQ(sort.index, c.index) << c.line;
    }
    EXPECT_STREQ(intref_cal_info_stop_command(1), "cal:info:user 0\r");
}

namespace {

std::vector<std::string> feed(INTREF_LINE_ASSEMBLER& lines, const std::string& bytes, int* overflows = nullptr)
{
    std::vector<std::string> out;
    for (char c : bytes) {
        const auto event = lines.push(c);
        if (event == INTREF_LINE_ASSEMBLER::EVENT::line)
            out.push_back(lines.line());
        if (event == INTREF_LINE_ASSEMBLER::EVENT::overflow && overflows)
            ++*overflows;
    }
    return out;
}

}  // namespace

TEST(IntrefLines, AssemblyEndsAtEitherCharacterAndTrims)
{
    INTREF_LINE_ASSEMBLER lines(INTREF_LINE_ASSEMBLER::MODE::drop_overflow);
    const auto out = feed(lines, "one  \rtwo\n\r\nthree");
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0], "one");
    EXPECT_EQ(out[1], "two");
    EXPECT_EQ(out[2], "");
    EXPECT_EQ(out[3], "");
    EXPECT_EQ(feed(lines, "\n").at(0), "three");
}

TEST(IntrefLines, LongLineDroppedOnTheRunAndSplitInTheDialog)
{
    const std::string long_line(180, 'x');
    INTREF_LINE_ASSEMBLER run(INTREF_LINE_ASSEMBLER::MODE::drop_overflow);
    int overflows = 0;
    auto out = feed(run, long_line + "\nnext\n", &overflows);
    EXPECT_EQ(overflows, 1);
    EXPECT_EQ(run.line(), "next");
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], "x");  // the refused 180th byte started the next line
    EXPECT_EQ(out[1], "next");

    INTREF_LINE_ASSEMBLER full(INTREF_LINE_ASSEMBLER::MODE::drop_overflow);
    out = feed(full, std::string(179, 'y') + "\n", &overflows);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].size(), 179u);

    INTREF_LINE_ASSEMBLER dialog(INTREF_LINE_ASSEMBLER::MODE::split_long);
    out = feed(dialog, long_line + "\n");
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].size(), 179u);
    EXPECT_EQ(out[1], "x");
}
