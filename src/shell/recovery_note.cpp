#include "shell/recovery_note.h"

#include "core/reporting.h"
#include "core/writer_locked_file.h"
#include "platform/sys/process_tag.h"
#include "platform/sys/system_error.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<unsigned> note_counter{0};

std::string reason_of(int error)
{
    char text[256];
    return format_system_error(text, sizeof text, error);
}

// Writes the text over the start of the file and syncs it: 0 or errno. The text only grows, so a
// write cut short leaves what was there before and a last line without its end.
int write_over(int fd, const std::string& text)
{
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno != EINTR)
            return errno;
        done += n > 0 ? static_cast<size_t>(n) : 0;
    }
    return ::fsync(fd) == 0 ? 0 : errno;
}

// Ends the note with an empty line, which says that its end has finished it, and syncs it: 0 or
// errno.
int finish_note(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return errno;
    while (::pwrite(fd, "\n", 1, info.st_size) != 1) {
        if (errno != EINTR)
            return errno;
    }
    return ::fsync(fd) == 0 ? 0 : errno;
}

// The tag of the end's process in a note's name: after the prefix, up to the count.
std::string_view writer_of_note(std::string_view name)
{
    name.remove_prefix(std::min(name.size(), std::string_view(RECOVERY_NOTE_PREFIX).size()));
    const size_t count_dot = name.rfind('.');
    return count_dot == std::string_view::npos ? std::string_view() : name.substr(0, count_dot);
}

}  // namespace

RECOVERY_NOTE::~RECOVERY_NOTE()
{
    if (descriptor_ < 0)
        return;
    if (const int error = finish_note(descriptor_); error != 0)
        VX_warning_printf("Couldn't finish the note %s that names the plots saved for the next start: %s; a start "
                          "opens them once the note has stood for %lld minutes",
                          path_.c_str(), reason_of(error).c_str(),
                          static_cast<long long>(std::chrono::ceil<std::chrono::minutes>(WRITER_STILL_BOUND).count()));
    close_locked_file(descriptor_);
}

void RECOVERY_NOTE::add(const std::string& path)
{
    names_ += path.substr(folder_.size()) + '\n';
    int error = 0;
    if (descriptor_ < 0) {
        descriptor_ = create_locked_file(
            [this](unsigned) {
                return folder_ + RECOVERY_NOTE_PREFIX + this_process_tag() + "." + std::to_string(note_counter++);
            },
            0600, path_);
        if (descriptor_ < 0) {
            error = errno;
            path_.clear();
        }
    }
    if (error == 0)
        error = write_over(descriptor_, names_);
    if (error != 0)
        VX_warning_printf("Couldn't write the note %s that names the plots saved for the next start: %s",
                          path_.empty() ? (folder_ + RECOVERY_NOTE_PREFIX + "...").c_str() : path_.c_str(),
                          reason_of(error).c_str());
}

NOTE_FOUND read_recovery_note(const std::string& folder, const std::string& name, bool take,
                              std::vector<std::string>& files)
{
    const std::string path = folder + name;
    LOCK_ANSWER lock = LOCK_ANSWER::none;
    const int fd = open_writers_file(path.c_str(), lock);
    if (fd < 0)
        return NOTE_FOUND::not_ours;
    std::string listed;
    char block[65536];
    ssize_t n = 0;
    while (listed.size() <= RECOVERY_NOTE_BYTES && ((n = ::read(fd, block, sizeof block)) > 0 || (n < 0 && errno == EINTR)))
        listed.append(block, n > 0 ? static_cast<size_t>(n) : 0);
    // An end that has finished its note says so; a note that does not (an end cut short, or of an
    // earlier version) is left while its end may still add to it.
    const bool ours = n == 0 && listed.size() <= RECOVERY_NOTE_BYTES;
    const bool done = listed.ends_with("\n\n") ? lock != LOCK_ANSWER::held : writer_is_gone(fd, lock, writer_of_note(name));
    const bool read = ours && done && (!take || remove_if_it_names(path.c_str(), fd));
    ::close(fd);
    if (!read)
        return ours && !done ? NOTE_FOUND::being_written : NOTE_FOUND::not_ours;
    // A last line without its end is a write cut short.
    for (size_t at = 0, end; (end = listed.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string file = listed.substr(at, end - at);
        struct stat info {};
        if (!file.empty() && file.find('/') == std::string::npos && ::lstat((folder + file).c_str(), &info) == 0 &&
            S_ISREG(info.st_mode))
            files.push_back(folder + file);
    }
    return NOTE_FOUND::read;
}
