// A segment table path that is not a regular file is refused at once, naming it.
#include <gtest/gtest.h>

#include "nordane/engine/segment_table.h"
#include "platform/sys/fifo_guard.h"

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
