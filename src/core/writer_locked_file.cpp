#include "core/writer_locked_file.h"

#include "platform/sys/file_ops.h"
#include "platform/sys/process_tag.h"

#include <cerrno>
#include <condition_variable>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

int (*ask_lock_call)(int descriptor, int operation) = ::flock;

namespace {

constexpr unsigned NAME_TRIES = 100;

// A descriptor of its own for a live file, closed when the last look at it is done.
struct TOUCHED_FILE {
    explicit TOUCHED_FILE(int fd) : fd(fd) {}
    TOUCHED_FILE(const TOUCHED_FILE&) = delete;
    TOUCHED_FILE& operator=(const TOUCHED_FILE&) = delete;
    ~TOUCHED_FILE() { ::close(fd); }
    const int fd;
};

// The live files of this process by their writers' descriptors, and whether a thread touches them.
// Never destroyed: a thread that touches them may outlive the program's end.
struct LIVE_FILES {
    std::mutex guard;
    std::condition_variable changed;
    std::map<int, std::shared_ptr<const TOUCHED_FILE>> files;
    bool touching = false;
};

LIVE_FILES* current_live_files = nullptr;

LIVE_FILES& live_files()
{
    static const bool made = [] {
        current_live_files = new LIVE_FILES;
        // A child of fork() has neither the parent's thread nor a wait of it that it could end: it
        // starts afresh, the files it shares with its parent left to the parent.
        ::pthread_atfork([] { current_live_files->guard.lock(); }, [] { current_live_files->guard.unlock(); },
                         [] { current_live_files = new LIVE_FILES; });
        return true;
    }();
    static_cast<void>(made);
    return *current_live_files;
}

// Touches the live files every WRITER_TOUCH_PERIOD while there are any, then ends.
void touch_in_turn()
{
    LIVE_FILES& live = live_files();
    std::unique_lock hold(live.guard);
    while (!live.changed.wait_for(hold, WRITER_TOUCH_PERIOD, [&live] { return live.files.empty(); })) {
        hold.unlock();
        touch_live_files();
        hold.lock();
    }
    live.touching = false;
}

// Has the file touched until close_locked_file; a file that cannot be is left to its lock and name.
void keep_touching(int fd)
{
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return;
    auto touched = std::make_shared<const TOUCHED_FILE>(own);
    LIVE_FILES& live = live_files();
    const std::lock_guard hold(live.guard);
    if (!live.touching) {
        try {
            std::thread(touch_in_turn).detach();
            live.touching = true;
        } catch (const std::system_error&) {
            return;
        }
    }
    live.files[fd] = std::move(touched);
}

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

int create_named_locked_file(const std::string& folder, const std::function<std::string(unsigned)>& name_of,
                             mode_t mode, std::string& path)
{
    // The file is made and locked while the folder's lock is shared, when that lock is free at
    // once: a sweep takes it alone only while it looks. A file whose lock a sweep took first, or
    // that it removed before the lock was ours, is left to it and the next name is taken.
    const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd >= 0)
        static_cast<void>(::flock(folder_fd, LOCK_SH | LOCK_NB));
    int fd = -1;
    for (unsigned n = 0; n < NAME_TRIES && fd < 0; ++n) {
        path = name_of(n);
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            break;
        // A file system without locks leaves the file unlocked: its name and its touches show that
        // its writer lives.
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

}  // namespace

int create_locked_file(const std::function<std::string(unsigned)>& name_of, mode_t mode, std::string& path)
{
    std::string folder = folder_of(name_of(0));
    if (folder.empty())
        folder = "./";
    // Made without a name, the file is locked before anyone can find it. Where it cannot be locked,
    // or made so (no O_TMPFILE, no /proc), it is made under its name.
    int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd >= 0 && (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !name_unnamed_file(fd, name_of, path))) {
        const int error = errno;
        ::close(fd);
        fd = -1;
        if (error == EEXIST) {
            errno = error;
            return -1;
        }
    }
    if (fd < 0)
        fd = create_named_locked_file(folder, name_of, mode, path);
    if (fd >= 0)
        keep_touching(fd);
    return fd;
}

void close_locked_file(int descriptor)
{
    std::shared_ptr<const TOUCHED_FILE> touched;
    {
        LIVE_FILES& live = live_files();
        const std::lock_guard hold(live.guard);
        if (const auto found = live.files.find(descriptor); found != live.files.end()) {
            touched = std::move(found->second);
            live.files.erase(found);
            if (live.files.empty())
                live.changed.notify_all();
        }
    }
    touched.reset();
    ::close(descriptor);
}

void touch_live_files()
{
    std::vector<std::shared_ptr<const TOUCHED_FILE>> files;
    {
        LIVE_FILES& live = live_files();
        const std::lock_guard hold(live.guard);
        for (const auto& [fd, touched] : live.files)
            files.push_back(touched);
    }
    for (const auto& touched : files)
        static_cast<void>(::futimens(touched->fd, nullptr));
}

LOCK_ANSWER ask_lock(int descriptor)
{
    if (ask_lock_call(descriptor, LOCK_EX | LOCK_NB) == 0)
        return LOCK_ANSWER::free;
    return errno == EWOULDBLOCK ? LOCK_ANSWER::held : LOCK_ANSWER::none;
}

int open_writers_file(const char* path, LOCK_ANSWER& lock)
{
    int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid()) {
        ::close(fd);
        return -1;
    }
    // The file found is opened again for writing, through its descriptor, so that no other file
    // takes its place between the look and the open.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (const int writable = ::open(self.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); writable >= 0) {
        ::close(fd);
        fd = writable;
    }
    lock = ask_lock(fd);
    return fd;
}

bool writer_is_gone(int descriptor, LOCK_ANSWER lock, std::string_view writer)
{
    const TAGGED_PROCESS tagged = find_tagged_process(writer);
    struct stat info {};
    if (lock == LOCK_ANSWER::held || tagged == TAGGED_PROCESS::alive || ::fstat(descriptor, &info) != 0)
        return false;
    // A file touched in the future (the clock of the machine that wrote it runs ahead) is not still.
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const bool still = info.st_mtim.tv_sec + WRITER_STILL_BOUND.count() < now.tv_sec;
    return (lock == LOCK_ANSWER::free) + (tagged == TAGGED_PROCESS::gone) + still >= 2;
}

bool remove_if_it_names(const char* path, int descriptor)
{
    struct stat named {};
    struct stat held {};
    return ::lstat(path, &named) == 0 && ::fstat(descriptor, &held) == 0 && named.st_dev == held.st_dev &&
           named.st_ino == held.st_ino && ::unlink(path) == 0;
}
