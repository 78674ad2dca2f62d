// LINE_READER gives the same lines from a text and from a stream, across the stream's blocks: a
// line of the length, with a line feed or a carriage return and a line feed, and a last line
// without a line feed (a carriage return at the text's end not counted) are lines, a longer line
// ends the reading where it is found, and so does a text larger than the reader's size.
#include "core/line_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// The lines up to the end, or up to a line too long, which is given as "TOO_LONG <number>".
std::vector<std::string> lines_of(LINE_READER& reader)
{
    std::vector<std::string> lines;
    std::string_view line;
    for (;;) {
        switch (reader.next(line)) {
        case LINE_READER::LINE:
            lines.emplace_back(line);
            break;
        case LINE_READER::TOO_LONG:
            lines.push_back("TOO_LONG " + std::to_string(reader.number()));
            return lines;
        case LINE_READER::END:
            return lines;
        case LINE_READER::FAILED:
            lines.push_back("FAILED " + reader.reason());
            return lines;
        }
    }
}

}  // namespace

TEST(LineReader, TextAndStreamGiveTheSameLines)
{
    const std::string filler(65530, 'f');   // puts the next line across the first block's end
    struct CASE {
        std::string text;
        std::vector<std::string> lines;
    };
    const CASE cases[] = {
        {"", {}},
        {"\n", {""}},
        {"one\r\ntwo", {"one", "two"}},
        {"a\r\r\n\r\n", {"a\r", ""}},
        {std::string(8, 'x') + "\r\n" + std::string(8, 'y') + "\r\n", {std::string(8, 'x'), std::string(8, 'y')}},
        {std::string(9, 'x') + "\r\nnext\n", {"TOO_LONG 1"}},
        {std::string(8, 'x') + "\r\r\n", {"TOO_LONG 1"}},
        {std::string(8, 'x') + "\n" + std::string(8, 'y'), {std::string(8, 'x'), std::string(8, 'y')}},
        {std::string(9, 'x') + "\nnext\n", {"TOO_LONG 1"}},
        {"a\n" + std::string(9, 'y'), {"a", "TOO_LONG 2"}},
        {filler + "\n" + std::string(8, 'z') + "\nend", {filler, std::string(8, 'z'), "end"}},
        {filler + "\nabc" + std::string(70000, 'z'), {filler, "TOO_LONG 2"}},
        // The carriage return ends the first block, its line feed starts the next.
        {filler + "\nabcd\r\nend", {filler, "abcd", "end"}},
        {std::string(65530, 'f') + "\r\n", {std::string(65530, 'f')}},
        // A carriage return at the end of the text ends the last line as it does before a line feed.
        {"one\ntwo\r", {"one", "two"}},
        {std::string(8, 'x') + "\r", {std::string(8, 'x')}},
        {std::string(9, 'x') + "\r", {"TOO_LONG 1"}},
        {"a\r\r", {"a\r"}},
        {std::string(65530, 'f') + "\r", {std::string(65530, 'f')}},
        {std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
    };
    for (const CASE& c : cases) {
        // Eight characters a line, but for the filler, which a reader of a larger length reads.
        const size_t length = c.text.size() > 65000 ? 65530 : 8;
        LINE_READER text(c.text, length, 1 << 20);
        EXPECT_EQ(lines_of(text), c.lines) << c.text.substr(0, 20);
        const std::unique_ptr<FILE, int (*)(FILE*)> file(std::tmpfile(), std::fclose);
        ASSERT_TRUE(file);
        ASSERT_EQ(std::fwrite(c.text.data(), 1, c.text.size(), file.get()), c.text.size());
        std::rewind(file.get());
        LINE_READER stream(file.get(), length, 1 << 20);
        EXPECT_EQ(lines_of(stream), c.lines) << c.text.substr(0, 20);
    }
}

TEST(LineReader, AFailedReadIsNoEnd)
{
    const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen("/proc/self/mem", "rb"), std::fclose);
    ASSERT_TRUE(file);
    LINE_READER reader(file.get(), 8, 1 << 20);
    std::string_view line;
    EXPECT_EQ(reader.next(line), LINE_READER::FAILED);
    EXPECT_TRUE(reader.failed());
    EXPECT_EQ(reader.reason(), "Input/output error");
    EXPECT_EQ(reader.next(line), LINE_READER::FAILED);
}

// A text of the size is read whole; one byte more ends the reading with a failure that names the
// limit, from a text at once and from a stream, whose size the reader never knows beforehand,
// once its read passes the limit. Short lines cannot get past it.
TEST(LineReader, ATextLargerThanTheSizeFails)
{
    const std::string fits = "a\nb\r\n" + std::string(11, '\n');
    ASSERT_EQ(fits.size(), 16u);
    std::vector<std::string> whole = {"a", "b"};
    whole.resize(13);
    const std::vector<std::string> refused = {"FAILED it is larger than the limit of 16 bytes"};
    const std::pair<std::string, std::vector<std::string>> cases[] = {{fits, whole}, {fits + "\n", refused}};
    for (const auto& [text, lines] : cases) {
        LINE_READER reader(text, 8, 16);
        EXPECT_EQ(lines_of(reader), lines);
        const std::unique_ptr<FILE, int (*)(FILE*)> file(std::tmpfile(), std::fclose);
        ASSERT_TRUE(file);
        ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), file.get()), text.size());
        std::rewind(file.get());
        LINE_READER stream(file.get(), 8, 16);
        EXPECT_EQ(lines_of(stream), lines);
        EXPECT_EQ(stream.failed(), lines == refused);
    }

    // Past the first block: the lines before the block that passes the limit are given.
    const std::string feeds(100000, '\n');
    const std::unique_ptr<FILE, int (*)(FILE*)> file(std::tmpfile(), std::fclose);
    ASSERT_TRUE(file);
    ASSERT_EQ(std::fwrite(feeds.data(), 1, feeds.size(), file.get()), feeds.size());
    std::rewind(file.get());
    LINE_READER reader(file.get(), 8, 70000);
    std::string_view line;
    LINE_READER::RESULT got;
    while ((got = reader.next(line)) == LINE_READER::LINE) {
    }
    EXPECT_EQ(got, LINE_READER::FAILED);
    EXPECT_EQ(reader.number(), 65536);
    EXPECT_EQ(reader.reason(), "it is larger than the limit of 70000 bytes");
}
