#include "shell/recovery_note.h"

#include "core/held_file.h"
#include "core/reporting.h"
#include "platform/sys/system_error.h"

#include <atomic>
#include <cerrno>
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

}  // namespace

RECOVERY_NOTE::~RECOVERY_NOTE()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

bool RECOVERY_NOTE::name(const std::vector<std::string>& paths)
{
    std::string names;
    for (const std::string& path : paths)
        names += path.substr(folder_.size()) + '\n';
    int error = 0;
    if (descriptor_ < 0) {
        descriptor_ = create_locked_file(
            [this](unsigned) {
                return folder_ + RECOVERY_NOTE_PREFIX + std::to_string(::getpid()) + "-" +
                       std::to_string(note_counter++);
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
    return error == 0;
}

READ_NOTES::~READ_NOTES()
{
    for (const auto& note : held_)
        ::close(note.second);
}

bool READ_NOTES::read(const std::string& folder, const std::string& name, std::vector<std::string>& files)
{
    const std::string path = folder + name;
    const int fd = open_unheld_file(path.c_str());
    if (fd < 0)
        return false;
    std::string listed;
    char block[65536];
    ssize_t n = 0;
    while (listed.size() <= RECOVERY_NOTE_BYTES && ((n = ::read(fd, block, sizeof block)) > 0 || (n < 0 && errno == EINTR)))
        listed.append(block, n > 0 ? static_cast<size_t>(n) : 0);
    if (n != 0 || listed.size() > RECOVERY_NOTE_BYTES) {
        ::close(fd);
        return false;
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
    return true;
}

void READ_NOTES::take()
{
    for (const auto& [path, fd] : held_) {
        remove_held_file(path.c_str(), fd);
        ::close(fd);
    }
    held_.clear();
}
