// Reading a segment table file: a path that is not a regular file is refused at once, naming it; a
// read that fails says why; a huge line is refused where it passes the limit, without reading on.
#include <gtest/gtest.h>

#include "core/temp_folder.h"
#include "nordane/engine/segment_table.h"
#include "platform/sys/fifo_guard.h"
#include "platform/sys/hostile_files.h"

#include <string>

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

// A file of 64 MB whose second line never ends is refused once its line passes the limit, having
// read a block of it.
TEST(SegmentTable, AHugeLineIsRefusedWhereItPassesTheLimit)
{
    TempFolder folder("tables");
    const std::string path = one_line_file(folder.path, "CURRENT.TXT", "seg 1 10\nseg 1 10 ", 64 << 20);
    SEGMENT_TABLE table;
    std::string error;
    const long long read = bytes_read_by([&] { EXPECT_FALSE(load_run_segment_table(path, table, error)); });
    EXPECT_EQ(error, "Couldn't load segment table (line 2 is longer than 2046 characters)");
    EXPECT_LT(read, 1 << 20);
}
