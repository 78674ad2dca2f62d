// How a test plays the views of a shared folder: while a SharedFolderView lives, the locks that a
// reader asks (ask_lock_call) answer as on a share whose locks stay local to another view (free,
// whoever holds them: FUSE, sshfs, NFS with local locks) or that cannot be asked (NFS without its
// lock daemon); and files made to look still.
#pragma once

#include "core/writer_locked_file.h"

#include <cerrno>
#include <ctime>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

enum class VIEW { locks_as_they_are, locks_of_another_view, locks_not_asked };

class SharedFolderView {
public:
    explicit SharedFolderView(VIEW view)
    {
        if (view == VIEW::locks_of_another_view)
            ask_lock_call = [](int, int) { return 0; };
        if (view == VIEW::locks_not_asked)
            ask_lock_call = [](int, int) {
                errno = ENOLCK;
                return -1;
            };
    }
    ~SharedFolderView() { ask_lock_call = ::flock; }
    SharedFolderView(const SharedFolderView&) = delete;
    SharedFolderView& operator=(const SharedFolderView&) = delete;
};

// Sets the file's times back by the seconds; false when they could not be.
inline bool age(const std::filesystem::path& path, long seconds)
{
    timespec times[2] {};
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    return ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// Long enough for a file to count as still.
inline constexpr long STILL_SECONDS = WRITER_STILL_BOUND.count() + 60;
