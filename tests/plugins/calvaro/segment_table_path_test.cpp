// A segment table path that is not a regular file is refused at once, naming it.
#include "calvaro/engine/segment_table.h"
#include "platform/sys/fifo_guard.h"

#include <gtest/gtest.h>

#include <string>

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
