// Reading a segment table file: a path that is not a regular file or a file larger than the limit
// is refused at once, naming it; a file that does not open or a read that fails says why; a huge
// line is refused where it passes the limit, without reading on.
#include <gtest/gtest.h>

#include "core/temp_folder.h"
#include "nordane/engine/segment_table.h"
#include "platform/sys/fifo_guard.h"
#include "platform/sys/hostile_files.h"

#include <string>
#include <unistd.h>

TEST(SegmentTable, AFifoOrAFolderIsRefusedAtOnceNamingIt)
{
    FifoGuard fifo("CURRENT.TXT");
    for (const auto& [path, what] : fifo.refused_paths()) {
        SEGMENT_TABLE table;
        std::string error;
        EXPECT_TRUE(fifo.refuses_at_once([&] { return load_run_segment_table(path, table, error); })) << path;
        EXPECT_EQ(error, "Couldn't load segment table (File '" + path + "': " + what + ")");
    }
}

TEST(SegmentTable, AFailedReadIsReportedWithItsReason)
{
    TempFolder folder("tables");
    const std::string path = unreadable_file(folder.path, "CURRENT.TXT");
    SEGMENT_TABLE table;
    std::string error;
    EXPECT_FALSE(load_run_segment_table(path, table, error));
    EXPECT_EQ(error, "Couldn't load segment table (File '" + path + "' could not be read: Input/output error)");
}

// A file of 16 MiB, the most a table may have, whose second line never ends is refused once its
// line passes the limit, having read a block of it.
TEST(SegmentTable, AHugeLineIsRefusedWhereItPassesTheLimit)
{
    TempFolder folder("tables");
    const std::string path = one_line_file(folder.path, "CURRENT.TXT", "seg 1 10\nseg 1 10 ", 16 << 20);
    SEGMENT_TABLE table;
    std::string error;
    const long long read = bytes_read_by([&] { EXPECT_FALSE(load_run_segment_table(path, table, error)); });
    EXPECT_EQ(error, "Couldn't load segment table (line 2 is longer than 2046 characters)");
    EXPECT_LT(read, 1 << 20);
}

// A loop of links and a file of 2 GiB say why they do not load; the large file is refused from its
// size, unread. A line of the limit that ends in a carriage return and a line feed is read.
TEST(SegmentTable, ATableThatDoesNotOpenSaysWhy)
{
    TempFolder folder("tables");
    const std::string loop = (folder.path / "LOOP.TXT").string();
    ASSERT_EQ(symlink(loop.c_str(), loop.c_str()), 0);
    const std::string huge = one_line_file(folder.path, "HUGE.TXT", "seg 1 10\n", off_t{2} << 30);
    const std::pair<std::string, std::string> cases[] = {
        {loop, "Too many levels of symbolic links"},
        {huge, "it is 2147483648 bytes, larger than the limit of 16777216 bytes"},
    };
    for (const auto& [path, reason] : cases) {
        SEGMENT_TABLE table;
        std::string error;
        const long long read = bytes_read_by([&] { EXPECT_FALSE(load_run_segment_table(path, table, error)); });
        EXPECT_EQ(error, "Couldn't load segment table (File '" + path + "': " + reason + ")");
        EXPECT_LT(read, 1 << 20);
    }

    SEGMENT_TABLE table;
    std::string error;
    const std::string row = "seg 1 10" + std::string(2046 - 8, ' ');
    EXPECT_TRUE(parse_segment_table(row + "\r\n" + row + "\r\n", table, error)) << error;
    EXPECT_EQ(table.segments.size(), 2u);
    EXPECT_FALSE(parse_segment_table(row + " \r\n", table, error));
    EXPECT_EQ(error, "line 1 is longer than 2046 characters");
}
