#include "core/safe_file.h"

#include "core/writer_locked_file.h"
#include "platform/sys/process_tag.h"
#include "shell/file_text.h"
#include "shared_folder_view.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A file published as new takes its name only once written whole, and only while nothing bears
// that name; whatever bears it, a file or a link, stays as it was.
TEST(SafeFile, ANewFileNeverReplacesWhatBearsItsName)
{
    TempFolder folder("safe_file");
    const fs::path target = folder.path / "plot.vxm";
    SAFE_FILE out;
    ASSERT_TRUE(out.open(target.c_str()));
    std::fputs("points\n", out.stream());
    EXPECT_FALSE(fs::exists(target));
    ASSERT_TRUE(out.commit_new());
    EXPECT_EQ(read_all(target), "points\n");

    const fs::path elsewhere = folder.path / "elsewhere";
    fs::create_symlink(elsewhere, folder.path / "link.vxm");
    for (const fs::path& taken : {target, folder.path / "link.vxm"}) {
        SCOPED_TRACE(taken);
        ASSERT_TRUE(out.open(taken.c_str()));
        std::fputs("other\n", out.stream());
        errno = 0;
        EXPECT_FALSE(out.commit_new());
        EXPECT_EQ(errno, EEXIST);
    }
    EXPECT_EQ(read_all(target), "points\n");
    EXPECT_FALSE(fs::exists(elsewhere));
    // Nothing is left of the refused files.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path), {}), 2);
}

// A temporary file of a save is removed only on two signs that its writer is gone, of its lock
// free, its process tag naming a process of this boot and namespace that is gone, and the file
// still for longer than a writer pauses; never while its lock is held or its tag names a process
// that runs. A live save of this program keeps its file whatever the sweep sees.
TEST(SafeFile, ASweepRemovesATemporaryFileOnlyOnTwoSignsThatItsWriterIsGone)
{
    const std::string own = this_process_tag();
    const size_t place = own.find('-', own.find('-') + 1);
    ASSERT_NE(place, std::string::npos) << own;
    // Above any process id the system gives.
    const std::string gone = "4194305-1" + own.substr(place);
    const std::string elsewhere = "1234-1-0123456789abcdef";
    const struct {
        const char* what;
        std::string writer;
        bool held;
        VIEW view;
        long untouched;
        bool removed;
    } cases[] = {
        {"a live writer of this namespace whose lock the sweep cannot see", own, true, VIEW::locks_of_another_view,
         0, false},
        {"a live writer of another namespace whose lock the sweep cannot see", elsewhere, true,
         VIEW::locks_of_another_view, 0, false},
        {"a writer gone long ago that holds its lock", gone, true, VIEW::locks_as_they_are, STILL_SECONDS, false},
        {"a live writer paused for long", own, false, VIEW::locks_as_they_are, STILL_SECONDS, false},
        {"a writer of this namespace gone a moment ago", gone, false, VIEW::locks_as_they_are, 0, true},
        {"a writer of another namespace gone long ago", elsewhere, false, VIEW::locks_as_they_are, STILL_SECONDS, true},
        {"a writer of another namespace a moment ago", elsewhere, false, VIEW::locks_as_they_are, 0, false},
        {"an earlier version's writer gone long ago", "4194305", false, VIEW::locks_as_they_are, STILL_SECONDS, true},
        {"a writer of this namespace gone long ago, no lock to ask", gone, false, VIEW::locks_not_asked, STILL_SECONDS, true},
        {"a writer of this namespace gone a moment ago, no lock to ask", gone, false, VIEW::locks_not_asked, 0,
         false},
        {"a writer of another machine gone long ago, no lock to ask", elsewhere, false, VIEW::locks_not_asked, STILL_SECONDS,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder("sweep");
        const fs::path left = folder.path / ("Plot.vxm." + c.writer + ".0.tmp");
        std::ofstream(left) << "partial";
        const int writer = ::open(left.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(!c.held || ::flock(writer, LOCK_EX | LOCK_NB) == 0, true);
        ASSERT_TRUE(age(left, c.untouched));
        SAFE_FILE live;
        ASSERT_TRUE(live.open((folder.path / "Live.vxm").c_str()));
        std::fputs("points\n", live.stream());
        {
            const SharedFolderView view(c.view);
            EXPECT_EQ(remove_abandoned_temporaries(folder.path.string() + "/"), c.removed ? 1 : 0);
        }
        EXPECT_EQ(fs::exists(left), !c.removed);
        ::close(writer);
        ASSERT_TRUE(live.commit());
        EXPECT_EQ(read_all(folder.path / "Live.vxm"), "points\n");
    }
}

// A writer touches its live files every few seconds, so that they never look still, until it
// lets them go.
TEST(SafeFile, AWriterKeepsItsTemporaryFileFreshUntilItIsCommitted)
{
    TempFolder folder("touch");
    SAFE_FILE live;
    ASSERT_TRUE(live.open((folder.path / "Live.vxm").c_str()));
    const auto temporary = [&folder] {
        for (const auto& entry : fs::directory_iterator(folder.path))
            return entry.path();
        return fs::path();
    };
    const fs::path path = temporary();
    ASSERT_FALSE(path.empty());
    const auto untouched_for = [](const fs::path& file) {
        struct stat info {};
        EXPECT_EQ(::stat(file.c_str(), &info), 0);
        return ::time(nullptr) - info.st_mtime;
    };
    ASSERT_TRUE(age(path, 600));
    touch_live_files();
    EXPECT_LT(untouched_for(path), 60);
    ASSERT_TRUE(live.commit());
    ASSERT_TRUE(age(folder.path / "Live.vxm", 600));
    touch_live_files();
    EXPECT_GE(untouched_for(folder.path / "Live.vxm"), 600);
}

}  // namespace
