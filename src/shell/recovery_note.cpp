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
#include <unordered_set>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<unsigned> note_counter{0};

std::string reason_of(int error)
{
    char text[256];
    return format_system_error(text, sizeof text, error);
}

// Writes the text over the start of the file and syncs it: 0 or errno. Each text of a note names
// what the one before named and more: an end's note, a line for each of its plots at most, stays
// within the page that one write replaces at once, and a start's note is written once. A last line
// without its end is a write cut short.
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
    if (const int error = finished_ ? 0 : finish_note(descriptor_); error != 0)
        VX_warning_printf("Couldn't finish the note %s that names the plots saved for the next start: %s; a start "
                          "opens them once the note has stood for %lld minutes",
                          path_.c_str(), reason_of(error).c_str(),
                          static_cast<long long>(std::chrono::ceil<std::chrono::minutes>(WRITER_STILL_BOUND).count()));
    close_locked_file(descriptor_);
}

bool RECOVERY_NOTE::name(const std::vector<std::string>& paths)
{
    return write_names(paths, false);
}

bool RECOVERY_NOTE::name_all(const std::vector<std::string>& paths)
{
    return write_names(paths, true);
}

bool RECOVERY_NOTE::write_names(const std::vector<std::string>& paths, bool finished)
{
    std::string names;
    for (const std::string& path : paths)
        names += path.substr(folder_.size()) + '\n';
    if (finished)
        names += '\n';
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
        error = write_over(descriptor_, names);
    if (error != 0)
        VX_warning_printf("Couldn't write the note %s that names the plots saved for the next start: %s",
                          path_.empty() ? (folder_ + RECOVERY_NOTE_PREFIX + "...").c_str() : path_.c_str(),
                          reason_of(error).c_str());
    finished_ = error == 0 && finished;
    return error == 0;
}

READ_NOTES::~READ_NOTES()
{
    for (const auto& note : held_)
        ::close(note.second);
}

NOTE_FOUND READ_NOTES::read(const std::string& folder, const std::string& name, std::vector<std::string>& files)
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
    // An end that has finished its note says so, and lets its lock go; a note that does not (an end
    // cut short, or of an earlier version) is left while its end may still add to it. A finished
    // note whose lock is held is another start's.
    const bool ours = n == 0 && listed.size() <= RECOVERY_NOTE_BYTES;
    const bool finished = listed.ends_with("\n\n");
    const bool done = finished ? lock != LOCK_ANSWER::held : writer_is_gone(fd, lock, writer_of_note(name));
    if (!ours || !done) {
        ::close(fd);
        return ours && !finished ? NOTE_FOUND::being_written : NOTE_FOUND::not_ours;
    }
    held_.emplace_back(path, fd);
    // A last line without its end is a write cut short. A name the note repeats is looked at once.
    std::unordered_set<std::string> seen;
    for (size_t at = 0, end; (end = listed.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string file = listed.substr(at, end - at);
        struct stat info {};
        if (!file.empty() && file.find('/') == std::string::npos && seen.insert(file).second &&
            ::lstat((folder + file).c_str(), &info) == 0 && S_ISREG(info.st_mode))
            files.push_back(folder + file);
    }
    return NOTE_FOUND::read;
}

void READ_NOTES::take()
{
    for (const auto& [path, fd] : held_) {
        remove_if_it_names(path.c_str(), fd);
        ::close(fd);
    }
    held_.clear();
}
