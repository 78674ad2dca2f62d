// Reading a segment table file: a path that is not a regular file or a file larger than the limit
// is refused at once, naming it; a file that does not open or a read that fails says why; a huge
// line and a table of more rows than a run can build are refused where they are read, named,
// without reading on.
#include "calvaro/engine/segment_table.h"
#include "core/temp_folder.h"
#include "platform/sys/fifo_guard.h"
#include "platform/sys/hostile_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <unistd.h>

namespace {

const std::string CIC = "nbcic 5 1 48 460 114489725 100000\n";

}  // namespace

TEST(SegmentTable, AFifoOrAFolderIsRefusedAtOnceNamingIt)
{
    FifoGuard fifo("CURRENT.TXT");
    for (const auto& [path, what] : fifo.refused_paths()) {
        SEGMENT_TABLE table;
        std::string error;
        EXPECT_TRUE(fifo.refuses_at_once([&] { return load_segment_table(path, "CURRENT.TXT", true, table, error); }))
            << path;
        EXPECT_EQ(error, std::string("Couldn't load segment table (CURRENT.TXT): ") + what);
    }
}

TEST(SegmentTable, AFailedReadIsReportedWithItsReason)
{
    TempFolder folder("tables");
    SEGMENT_TABLE table;
    std::string error;
    EXPECT_FALSE(load_segment_table(unreadable_file(folder.path, "CURRENT.TXT"), "CURRENT.TXT", true, table, error));
    EXPECT_EQ(error, "Couldn't read segment table (CURRENT.TXT): Input/output error");
}

// A missing file, a loop of links and a file of 2 GiB say why they do not load; the large file is
// refused from its size, unread.
TEST(SegmentTable, ATableThatDoesNotOpenSaysWhy)
{
    TempFolder folder("tables");
    const std::string missing = (folder.path / "NO_SUCH.TXT").string();
    const std::string loop = (folder.path / "LOOP.TXT").string();
    ASSERT_EQ(symlink(loop.c_str(), loop.c_str()), 0);
    const std::string huge = one_line_file(folder.path, "HUGE.TXT", CIC, off_t{2} << 30);
    const std::pair<std::string, std::string> cases[] = {
        {missing, "No such file or directory"},
        {loop, "Too many levels of symbolic links"},
        {huge, "it is 2147483648 bytes, larger than the limit of 16777216 bytes"},
    };
    for (const auto& [path, reason] : cases) {
        SEGMENT_TABLE table;
        std::string error;
        const long long read = bytes_read_by([&] { EXPECT_FALSE(load_segment_table(path, "CURRENT.TXT", true, table, error)); });
        EXPECT_EQ(error, "Couldn't load segment table (CURRENT.TXT): " + reason);
        EXPECT_LT(read, 1 << 20);
    }
}

// A file of 16 MiB, the most a table may have, whose third line, a tag, never ends is refused once
// its line passes the limit, having read a block of it.
TEST(SegmentTable, AHugeLineIsRefusedWhereItPassesTheLimit)
{
    TempFolder folder("tables");
    const std::string path = one_line_file(folder.path, "CURRENT.TXT", CIC + "nbseg\ntag ", 16 << 20);
    SEGMENT_TABLE table;
    std::string error;
    const long long read = bytes_read_by([&] { EXPECT_FALSE(load_segment_table(path, "CURRENT.TXT", true, table, error)); });
    EXPECT_EQ(error, "Segment table line 3 is longer than 2046 characters");
    EXPECT_LT(read, 1 << 20);

    // A line of the limit is read, also when it ends in a carriage return and a line feed.
    EXPECT_TRUE(parse_segment_table(CIC + "nbseg 1 2" + std::string(2046 - 9, ' ') + "\n", true, table, error)) << error;
    EXPECT_TRUE(parse_segment_table(CIC + "nbseg 1 2" + std::string(2046 - 9, ' ') + "\r\n", true, table, error))
        << error;
    EXPECT_FALSE(parse_segment_table(CIC + "nbseg 1 2" + std::string(2047 - 9, ' ') + "\n", true, table, error));
    EXPECT_EQ(error, "Segment table line 2 is longer than 2046 characters");
}

// A run builds a segment of every row, each with its block of entries: 20000 rows that only
// decimate are refused at the first row past 256, wideband rows counted, used or not.
TEST(SegmentTable, ATableOfMoreRowsThanARunCanBuildIsRefusedAtTheFirstRowPast)
{
    TempFolder folder("tables");
    std::string rows;
    for (int k = 0; k < 20000; ++k)
        rows += k == 100 ? "wbseg 0 0 0 2 None None\n" : "nbseg 0 0 0 2 None None\n";
    const std::string path = (folder.path / "CURRENT.TXT").string();
    std::ofstream(path) << "; decimation only\n" << CIC << rows;
    SEGMENT_TABLE table;
    std::string error;
    EXPECT_FALSE(load_segment_table(path, "CURRENT.TXT", false, table, error));
    EXPECT_EQ(error, "Segment table line 259 (nbseg): the table holds more than 256 rows");

    const size_t row = std::string("nbseg 0 0 0 2 None None\n").size();
    ASSERT_TRUE(parse_segment_table(CIC + rows.substr(0, 256 * row), false, table, error)) << error;
    EXPECT_EQ(table.nb.size(), 255u);
}
