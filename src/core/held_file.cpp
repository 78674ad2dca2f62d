#include "core/held_file.h"

#include "platform/sys/file_ops.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr unsigned NAME_TRIES = 100;

// Gives the unnamed file open at the descriptor the first free name; false with errno.
bool name_unnamed_file(int fd, const std::function<std::string(unsigned)>& name_of, std::string& path)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (unsigned n = 0; n < NAME_TRIES; ++n) {
        path = name_of(n);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

}  // namespace

int create_locked_file(const std::function<std::string(unsigned)>& name_of, mode_t mode, std::string& path)
{
    std::string folder = folder_of(name_of(0));
    if (folder.empty())
        folder = "./";
    // Made without a name, the file is locked before anyone can find it.
    if (const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode); fd >= 0) {
        static_cast<void>(::flock(fd, LOCK_EX | LOCK_NB));
        if (name_unnamed_file(fd, name_of, path))
            return fd;
        const int error = errno;
        ::close(fd);
        if (error == EEXIST) {
            errno = error;
            return -1;
        }
    }
    // Where a file cannot be made without a name (no O_TMPFILE, no /proc), it is made and locked
    // while the folder's lock is shared, when that lock is free at once: a sweep takes it alone
    // only while it looks. A file whose lock a sweep took first, or that it removed before the lock
    // was ours, is left to it and the next name is taken.
    const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd >= 0)
        static_cast<void>(::flock(folder_fd, LOCK_SH | LOCK_NB));
    int fd = -1;
    for (unsigned n = 0; n < NAME_TRIES && fd < 0; ++n) {
        path = name_of(n);
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            break;
        // A file system without locks leaves the file unlocked, as the unnamed file's does.
        struct stat made {};
        const bool swept = fd >= 0 && ((::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) ||
                                       (::fstat(fd, &made) == 0 && made.st_nlink == 0));
        if (swept) {
            ::close(fd);
            fd = -1;
            errno = EEXIST;
        }
    }
    const int error = errno;
    if (folder_fd >= 0)
        ::close(folder_fd);
    errno = error;
    return fd;
}

int open_unheld_file(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid() ||
        ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool remove_held_file(const char* path, int descriptor)
{
    struct stat named {};
    struct stat held {};
    return ::lstat(path, &named) == 0 && ::fstat(descriptor, &held) == 0 && named.st_dev == held.st_dev &&
           named.st_ino == held.st_ino && ::unlink(path) == 0;
}
