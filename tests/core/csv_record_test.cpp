#include "core/csv_record.h"

#include "console_capture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A stream over the text, read back record by record into fields of the given width.
class CsvReader {
public:
    explicit CsvReader(const std::string& text, int max_fields = 8, int width = 16)
        : stream(std::tmpfile()), max_fields(max_fields), width(width), fields(max_fields * width)
    {
        std::fwrite(text.data(), 1, text.size(), stream);
        std::rewind(stream);
    }
    ~CsvReader() { std::fclose(stream); }

    // The fields of the next record; ok tells the result.
    std::vector<std::string> next(const CSV_OPTIONS& options = {})
    {
        int count = -1;
        ok = read_csv_record(stream, "test.csv", fields.data(), max_fields, width, &count, options);
        std::vector<std::string> record;
        for (int i = 0; i < count; ++i)
            record.emplace_back(&fields[i * width]);
        return record;
    }

    bool ok = false;

private:
    FILE* stream;
    int max_fields;
    int width;
    std::vector<char> fields;
};

using Fields = std::vector<std::string>;

}  // namespace

TEST(CsvRecord, QuotedFieldsKeepCommasQuotesAndLineEnds)
{
    CsvReader csv("a,\"b, c\",\"say \"\"hi\"\"\"\r\n\"two\nlines\",x\n");
    EXPECT_EQ(csv.next(), (Fields{"a", "b, c", "say \"hi\""}));
    EXPECT_TRUE(csv.ok);
    EXPECT_EQ(csv.next(), (Fields{"two\nlines", "x"}));
    EXPECT_EQ(csv.next(), Fields{});
    EXPECT_TRUE(csv.ok);
}

TEST(CsvRecord, StrayQuoteIsAParseError)
{
    ConsoleCapture console;
    CsvReader csv("ok,ab\"cd,z\n");
    csv.next();
    EXPECT_FALSE(csv.ok);
    EXPECT_NE(console.take().find("Parse error in test.csv (ab)"), std::string::npos);
}

TEST(CsvRecord, OptionsForCommentsBlanksAndEmptyLines)
{
    CSV_OPTIONS options;
    options.comment_char = '#';
    options.skip_leading_blanks = true;
    options.trim_trailing_blanks = true;
    options.skip_empty_lines = true;
    CsvReader csv("# comment, here\n\n   \n  a  ,  \"b \"  \nlast");
    EXPECT_EQ(csv.next(options), (Fields{"a", "b"}));
    EXPECT_EQ(csv.next(options), Fields{"last"});

    CsvReader plain("\n x ,y\n");
    EXPECT_EQ(plain.next(), Fields{""});
    EXPECT_EQ(plain.next(), (Fields{" x ", "y"}));
}

TEST(CsvRecord, ContinuesAcrossLinesUntilFull)
{
    CSV_OPTIONS options;
    options.continue_across_lines = true;
    CsvReader csv("1,2\n3\n4\n5,6\n", 4);
    EXPECT_EQ(csv.next(options), (Fields{"1", "2", "3", "4"}));
    EXPECT_EQ(csv.next(options), (Fields{"5", "6"}));
}

TEST(CsvRecord, FieldsAreCutToTheirWidthAndCurlyQuotesAreStraightened)
{
    CsvReader csv("abcdefghij,\x93quoted\x94 \x91it\x92s\xA0x\n", 4, 6);
    EXPECT_EQ(csv.next(), (Fields{"abcde", "\"quot"}));
    CsvReader wide("\x93q\x94 \x91it\x92s\xA0x\n", 2, 32);
    EXPECT_EQ(wide.next(), Fields{"\"q\" 'it's x"});
}

TEST(CsvRecord, LongLinesArriveWhole)
{
    const std::string long_field(5000, 'z');
    CsvReader csv(long_field + ",end\nnext\n", 4, 8);
    EXPECT_EQ(csv.next(), (Fields{"zzzzzzz", "end"}));
    EXPECT_EQ(csv.next(), Fields{"next"});
}

// A doubled quote that falls across the end of one piece of a long line and the start of the
// next is still one quote, and the field goes on.
TEST(CsvRecord, DoubledQuoteAcrossPiecesOfALongLine)
{
    const std::string head(4092, 'q');   // with the opening quote, the first piece ends on a quote
    CsvReader csv("\"" + head + "\"\"tail\",end\n", 4, 5000);
    EXPECT_EQ(csv.next(), (Fields{head + "\"tail", "end"}));
    EXPECT_TRUE(csv.ok);
}
