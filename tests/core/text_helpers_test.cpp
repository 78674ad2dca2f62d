#include "core/text_helpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(TextHelpers, SafeSprintfClearsAndCuts)
{
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    safe_sprintf(buffer, sizeof buffer, "%s", "ab");
    EXPECT_STREQ(buffer, "ab");
    for (size_t i = 2; i < sizeof buffer; ++i)
        EXPECT_EQ(buffer[i], '\0');
    safe_sprintf(buffer, sizeof buffer, "%d", 123456789);
    EXPECT_STREQ(buffer, "1234567");
}

TEST(TextHelpers, WhiteSpaceEditing)
{
    char a[] = "  lead and trail \t\r\n";
    trim_trailing_space(a);
    EXPECT_STREQ(a, "  lead and trail");
    EXPECT_STREQ(strip_leading_white_space(a), "lead and trail");
    remove_white_space(a);
    EXPECT_STREQ(a, "leadandtrail");

    char b[] = "Hello WORLD world, worlds";
    remove_substring_nocase(b, "world");
    EXPECT_STREQ(b, "Hello  , s");
    remove_substring_nocase(b, "");
    remove_substring_nocase(b, nullptr);
    EXPECT_STREQ(b, "Hello  , s");
}

TEST(TextHelpers, EnsureNewlineRespectsTheBuffer)
{
    char a[16] = "text  \n\n";
    ensure_newline(a, sizeof a);
    EXPECT_STREQ(a, "text\n");
    char empty[4] = " \t";
    ensure_newline(empty, sizeof empty);
    EXPECT_STREQ(empty, "");
    char full[5] = "abcd";
    ensure_newline(full, sizeof full);
    EXPECT_STREQ(full, "abcd");
}

TEST(TextHelpers, CopyLineAndSearch)
{
    const char* text = "first line\nsecond\nlast";
    char line[6];
    const char* next = copy_line(text, line, sizeof line);
    EXPECT_STREQ(line, "first");
    EXPECT_STREQ(next, "second\nlast");
    next = copy_line(copy_line(next, line, sizeof line), line, sizeof line);
    EXPECT_STREQ(line, "last");
    EXPECT_EQ(*next, '\0');

    const char* hay = "Path/To/Varnex64";
    EXPECT_EQ(stristr(hay, "VARNEX"), hay + 8);
    EXPECT_EQ(stristr(hay, "varnex65"), nullptr);
    EXPECT_EQ(stristr(hay, ""), hay);
}

TEST(TextHelpers, GroupsDigitsBothSidesOfThePoint)
{
    const struct {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {1234567.891234, 3, "1 234 567.891"}, {1234567.891234, 6, "1 234 567.891 234"},
        {-123456, 0, "-123 456"},             {-12345.5, 1, "-12 345.5"},
        {999, 4, "999.000 0"},                {0.5, 2, "0.50"},
        {1e6, 0, "1 000 000"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(group_digits(c.value, c.decimals), c.text) << c.value;
}

TEST(TextHelpers, SixteenGroupedResultsStayValid)
{
    const char* results[16];
    for (int i = 0; i < 16; ++i)
        results[i] = group_digits(1000 + i, 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(std::string(results[i]), "1 0" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    EXPECT_LE(std::strlen(group_digits(1e300, 0)), 259u + 259u / 3);
}

TEST(TextHelpers, EscapeAndUnescapeStayInsideTheirBuffers)
{
    char escaped[32];
    EXPECT_STREQ(escape_quotes("say \"hi\" \\o/", escaped, sizeof escaped), "say \\\"hi\\\" \\\\o/");
    char tight[5];
    EXPECT_STREQ(escape_quotes("a\"bc", tight, sizeof tight), "a\\\"");

    // A trailing backslash ends the copy even when more bytes follow the terminator.
    const char trailing[] = {'a', 'b', '\\', '\0', 'X', 'Y', '\0'};
    char out[8];
    EXPECT_STREQ(unescape_backslashes(trailing, out, sizeof out), "ab");
    EXPECT_STREQ(unescape_backslashes("a\\\"b", out, sizeof out), "a\"b");
    EXPECT_STREQ(unescape_backslashes("\\\\x", out, sizeof out), "\\x");
    // At most size - 1 characters and the terminator: nothing beyond the given size is written.
    char big[12];
    std::memset(big, '#', sizeof big);
    EXPECT_STREQ(unescape_backslashes("abcdef", big, 4), "abc");
    for (size_t i = 4; i < sizeof big; ++i)
        EXPECT_EQ(big[i], '#');
}

TEST(TextHelpers, ControlCharactersBecomeOneBlankEach)
{
    const struct {
        const char* text;
        size_t replaced;
        const char* result;
    } cases[] = {
        {"plain \xD0\x96 text", 0, "plain \xD0\x96 text"},
        {"a\r\nb\tc\x7F", 4, "a  b c "},
        {"\xC2\x80\xC2\x9F\xC2\xA0", 2, "  \xC2\xA0"},   // C1 controls, then a no-break space
        {"\xE2\x80\xA8\xE2\x80\xA9\xE2\x80\xA7", 2, "  \xE2\x80\xA7"},
        {"\xC2", 0, "\xC2"},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(blank_control_characters(text.data()), c.replaced) << c.text;
        EXPECT_STREQ(text.c_str(), c.result);
        EXPECT_EQ(controls_as_blanks(c.text), c.result);
    }
}

// A message shows every character a terminal would act on, and every byte that is no UTF-8, as an
// escape; the letters of any script stay as they are.
TEST(TextHelpers, ControlCharactersAndBrokenUtf8AreEscaped)
{
    const struct {
        std::string text;
        const char* escaped;
        bool utf8;
    } cases[] = {
        {"plain \xD0\x96 \xF0\x9F\x98\x80 text", "plain \xD0\x96 \xF0\x9F\x98\x80 text", true},
        {std::string("a\0b", 3), "a\\x00b", true},
        {"\x1B[31mred\r\n\tx\x7F", "\\x1B[31mred\\r\\n\\tx\\x7F", true},
        {"\xC2\x85 \xE2\x80\xA8", "\\xC2\\x85 \\xE2\\x80\\xA8", true},   // C1 control, line separator
        {"caf\xE9", "caf\\xE9", false},                                   // Latin-1
        {"\xC0\x80 \xED\xA0\x80", "\\xC0\\x80 \\xED\\xA0\\x80", false},   // overlong, surrogate
        {"\xE2\x82", "\\xE2\\x82", false},                                // cut short
        {"\x80\xBF", "\\x80\\xBF", false},                                // stray continuations
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.escaped);
        EXPECT_EQ(controls_escaped(c.text), c.escaped);
        EXPECT_EQ(is_utf8_text(c.text), c.utf8);
    }
}
