// LINE_READER gives the same lines from a text and from a stream, across the stream's blocks: a
// line of the length and a last line without a line feed are lines, a longer line ends the
// reading where it is found.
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
        {"one\r\ntwo", {"one\r", "two"}},
        {std::string(8, 'x') + "\n" + std::string(8, 'y'), {std::string(8, 'x'), std::string(8, 'y')}},
        {std::string(9, 'x') + "\nnext\n", {"TOO_LONG 1"}},
        {"a\n" + std::string(9, 'y'), {"a", "TOO_LONG 2"}},
        {filler + "\n" + std::string(8, 'z') + "\nend", {filler, std::string(8, 'z'), "end"}},
        {filler + "\nabc" + std::string(70000, 'z'), {filler, "TOO_LONG 2"}},
        {std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
    };
    for (const CASE& c : cases) {
        // Eight characters a line, but for the filler, which a reader of a larger length reads.
        const size_t length = c.text.size() > 65000 ? 65530 : 8;
        LINE_READER text(c.text, length);
        EXPECT_EQ(lines_of(text), c.lines) << c.text.substr(0, 20);
        const std::unique_ptr<FILE, int (*)(FILE*)> file(std::tmpfile(), std::fclose);
        ASSERT_TRUE(file);
        ASSERT_EQ(std::fwrite(c.text.data(), 1, c.text.size(), file.get()), c.text.size());
        std::rewind(file.get());
        LINE_READER stream(file.get(), length);
        EXPECT_EQ(lines_of(stream), c.lines) << c.text.substr(0, 20);
    }
}

TEST(LineReader, AFailedReadIsNoEnd)
{
    const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen("/proc/self/mem", "rb"), std::fclose);
    ASSERT_TRUE(file);
    LINE_READER reader(file.get(), 8);
    std::string_view line;
    EXPECT_EQ(reader.next(line), LINE_READER::FAILED);
    EXPECT_TRUE(reader.failed());
    EXPECT_EQ(reader.reason(), "Input/output error");
    EXPECT_EQ(reader.next(line), LINE_READER::FAILED);
}
