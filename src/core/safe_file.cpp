#include "core/safe_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/reporting.h"
#include "core/writer_locked_file.h"
#include "platform/sys/process_tag.h"
#include "platform/sys/system_error.h"

#include <filesystem>
#include <string_view>

namespace {

std::atomic<unsigned> temp_counter{0};

// A save's temporary file is named "<target>.<writer>.<count>.tmp": <writer> is the tag of the
// process that writes it (process_tag.h; a bare process id from earlier versions), <count> its
// count of saves.
constexpr std::string_view TEMPORARY_SUFFIX = ".tmp";
constexpr std::string_view WRITER_TAG_CHARACTERS = "0123456789abcdef-";

std::string temporary_name(const std::string& target)
{
    return target + "." + this_process_tag() + "." + std::to_string(temp_counter++) + std::string(TEMPORARY_SUFFIX);
}

// The writer's tag in a temporary file's name; false when the name is no temporary file's.
bool writer_of_temporary(std::string_view name, std::string_view& writer)
{
    if (!name.ends_with(TEMPORARY_SUFFIX)) {
        return false;
    }
    name.remove_suffix(TEMPORARY_SUFFIX.size());
    const size_t count_dot = name.find_last_not_of("0123456789");
    if (count_dot == std::string_view::npos || count_dot + 1 == name.size() || name[count_dot] != '.') {
        return false;
    }
    name = name.substr(0, count_dot);
    const size_t writer_dot = name.find_last_not_of(WRITER_TAG_CHARACTERS);
    if (writer_dot == std::string_view::npos || writer_dot == 0 || writer_dot + 1 == name.size() ||
        name[writer_dot] != '.') {
        return false;
    }
    writer = name.substr(writer_dot + 1);
    return true;
}

// Moves the file to the target's name while nothing bears that name: 0, or -1 with errno (EEXIST
// when the name is taken).
int publish_new(const char* temp, const char* target)
{
    if (::renameat2(AT_FDCWD, temp, AT_FDCWD, target, RENAME_NOREPLACE) == 0) {
        return 0;
    }
    // A file system that cannot rename so still links without replacing anything; the first name
    // then goes.
    if (errno != EINVAL && errno != ENOSYS) {
        return -1;
    }
    if (::link(temp, target) != 0) {
        return -1;
    }
    ::unlink(temp);
    return 0;
}

}  // namespace

bool SAFE_FILE::open(const char* path)
{
    discard();
    target = path;
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    // A file that nobody may write is kept, whoever runs the program; a folder in the file's place
    // could never be replaced, so nothing is written for it.
    if (exists && S_ISREG(old.st_mode) && (old.st_mode & 0222) == 0) {
        errno = EACCES;
        return false;
    }
    if (exists && S_ISDIR(old.st_mode)) {
        errno = EISDIR;
        return false;
    }
    // The temporary file's lock, name and touches, until it is published or dropped, tell a sweep
    // that its writer lives.
    lock = create_locked_file([this](unsigned) { return temporary_name(target); }, 0666, temp);
    if (lock < 0) {
        temp.clear();
        return false;
    }
    const int fd = ::fcntl(lock, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        const int saved = errno;
        discard();
        errno = saved;
        return false;
    }
    write_error = 0;
    settled = 0;
    // The new file keeps the mode of a file of the user's own that stood at its name; anything else
    // there (a link, a device, another account's file) gives its mode to nothing, and the new file
    // has the mode that the user's umask gives.
    struct stat own {};
    if (::lstat(target.c_str(), &own) == 0 && S_ISREG(own.st_mode) && own.st_uid == ::geteuid()) {
        ::fchmod(fd, own.st_mode & 07777);
    }
    file = ::fdopen(fd, "w");
    if (file == nullptr) {
        const int saved = errno;
        ::close(fd);
        discard();
        errno = saved;
        return false;
    }
    return true;
}

bool SAFE_FILE::write_through(const void* data, size_t size)
{
    if (file == nullptr || write_error != 0) {
        return false;
    }
    const int fd = fileno(file);
    if (std::fflush(file) != 0) {
        write_error = errno;
    }
    const off_t start = ::lseek(fd, 0, SEEK_CUR);
    const char* bytes = static_cast<const char*>(data);
    size_t left = size;
    while (write_error == 0 && left > 0) {
        const ssize_t n = ::write(fd, bytes, left);
        if (n > 0) {
            bytes += n;
            left -= static_cast<size_t>(n);
        } else if (n == 0 || errno != EINTR) {
            write_error = n == 0 ? ENOSPC : errno;
        }
    }
    if (write_error == 0 && start >= 0) {
        // The disk is started on these bytes and waited for on those written long enough before, so
        // that the commit's sync has only the last few blocks left. Only a start and a wait: whatever
        // keeps the disk from writing the bytes is reported by the commit's sync.
        static_cast<void>(::sync_file_range(fd, start, static_cast<off_t>(size), SYNC_FILE_RANGE_WRITE));
        constexpr off_t UNSETTLED_BYTES = off_t{4} << 20;
        if (start - UNSETTLED_BYTES > settled) {
            static_cast<void>(::sync_file_range(fd, settled, start - UNSETTLED_BYTES - settled,
                                                SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                                    SYNC_FILE_RANGE_WAIT_AFTER));
            settled = start - UNSETTLED_BYTES;
        }
    }
    if (write_error != 0) {
        errno = write_error;
    }
    return write_error == 0;
}

bool SAFE_FILE::commit() { return finish(std::rename); }

bool SAFE_FILE::commit_new() { return finish(publish_new); }

bool SAFE_FILE::finish(int (*publish)(const char* temp, const char* target))
{
    if (file == nullptr) {
        return false;
    }
    // The first step that fails says why: a write that failed before left its error.
    int error = write_error != 0 ? write_error : std::ferror(file) != 0 ? (errno != 0 ? errno : EIO) : 0;
    const auto step = [&error](bool done) {
        if (!done && error == 0) {
            error = errno;
        }
    };
    step(std::fflush(file) == 0);
    step(::fsync(fileno(file)) == 0);
    step(std::fclose(file) == 0);
    file = nullptr;
    if (error == 0) {
        step(publish(temp.c_str(), target.c_str()) == 0);
    }
    if (error != 0) {
        ::unlink(temp.c_str());
    }
    temp.clear();
    release_lock();
    if (error != 0) {
        errno = error;
    }
    return error == 0;
}

void SAFE_FILE::discard()
{
    if (file != nullptr) {
        std::fclose(file);
        file = nullptr;
    }
    if (!temp.empty()) {
        ::unlink(temp.c_str());
        temp.clear();
    }
    release_lock();
}

void SAFE_FILE::release_lock()
{
    if (lock >= 0) {
        close_locked_file(lock);
        lock = -1;
    }
}

int remove_abandoned_temporaries(const std::string& folder)
{
    const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder_fd < 0) {
        return 0;
    }
    int removed = 0;
    // While a save makes its file under the folder's shared lock, the sweep is left to a later start.
    // A folder whose lock cannot be asked is swept all the same: a file just made is not still.
    if (ask_lock(folder_fd) != LOCK_ANSWER::held) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            const std::string name = entry.path().filename().string();
            std::string_view writer;
            if (!writer_of_temporary(name, writer)) {
                continue;
            }
            const std::string path = entry.path().string();
            LOCK_ANSWER answer = LOCK_ANSWER::none;
            if (const int fd = open_writers_file(path.c_str(), answer); fd >= 0) {
                removed += writer_is_gone(fd, answer, writer) && remove_if_it_names(path.c_str(), fd);
                ::close(fd);
            }
        }
    }
    ::close(folder_fd);
    return removed;
}

bool save_bytes_safely(const char* path, const void* data, size_t size)
{
    SAFE_FILE file;
    if (!file.open(path)) {
        return false;
    }
    if (size > 0 && std::fwrite(data, 1, size, file.stream()) != size) {
        return false;
    }
    return file.commit();
}

void report_open_for_writing_failed(const char* path, int error)
{
    char reason[128];
    VX_failure_printf("Could not open %s for writing: %s", path, format_system_error(reason, sizeof reason, error));
}
