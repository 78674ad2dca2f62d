#include "core/command_line.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(CommandLine, EncodesBlanksAndEmptyArguments)
{
    char buffer[64];
    EXPECT_STREQ(encode_percent20(buffer, sizeof buffer, "run \"my file.vxm\" \"\"", true, true), "run my%20file.vxm %$");
    EXPECT_STREQ(encode_percent20(buffer, sizeof buffer, "run \"my file\"", true, false), "run \"my%20file\"");
    EXPECT_STREQ(encode_percent20(buffer, sizeof buffer, "a b", false, false), "a%20b");
}

TEST(CommandLine, EncodingStopsThreeBeforeTheEnd)
{
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    encode_percent20(buffer, 6, "a b c d", false, false);
    EXPECT_STREQ(buffer, "a%20");
    EXPECT_EQ(buffer[6], '#');
}

TEST(CommandLine, DecodesUpToTheEmptyMark)
{
    char buffer[64];
    EXPECT_STREQ(decode_percent20(buffer, sizeof buffer, "my%20file.vxm%$rest"), "my file.vxm");
    EXPECT_STREQ(decode_percent20(buffer, sizeof buffer, "%$"), "");
    char small[4];
    EXPECT_STREQ(decode_percent20(small, sizeof small, "a%20bcd"), "a b");
}

TEST(CommandLine, SplitsAtBlanksOutsideQuotes)
{
    const std::vector<std::string> want = {"prog", "two words", "", "say \"x\"", "end"};
    EXPECT_EQ(split_command_line("  prog \"two words\" \"\"  \"say \\\"x\\\"\"\tend "), want);
    EXPECT_TRUE(split_command_line("   ").empty());
}
