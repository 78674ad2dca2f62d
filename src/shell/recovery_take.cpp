#include "shell/recovery_files.h"

#include "core/reporting.h"
#include "platform/sys/file_ops.h"
#include "platform/sys/regular_file.h"
#include "shell/plot_loading.h"
#include "shell/recovery_note.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whether the name is that of a file that a save writes before it takes its own name.
bool is_temporary(const std::string& name)
{
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0;
}

// Whether the temporary file's name ("<name>.<pid>.<count>.tmp") is that of a save whose program is
// gone.
bool unfinished_file(const std::string& name)
{
    const std::string stem = name.substr(0, name.size() - 4);
    const size_t count_dot = stem.rfind('.');
    if (count_dot == std::string::npos || count_dot == 0)
        return false;
    const size_t pid_dot = stem.rfind('.', count_dot - 1);
    if (pid_dot == std::string::npos)
        return false;
    const std::string pid = stem.substr(pid_dot + 1, count_dot - pid_dot - 1);
    const std::string count = stem.substr(count_dot + 1);
    const auto digits = [](const std::string& text) {
        return !text.empty() && text.size() < 10 && text.find_first_not_of("0123456789") == std::string::npos;
    };
    if (!digits(pid) || !digits(count))
        return false;
    const pid_t writer = static_cast<pid_t>(std::stol(pid));
    return writer == ::getpid() || (::kill(writer, 0) != 0 && errno == ESRCH);
}

// Whether the two paths name one file.
bool same_file(const struct stat& a, const std::string& path)
{
    struct stat b {};
    return ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What the last ends left in the folder for this start: the files their notes name, each note taken
// (removed) by this start alone, and the count of the unfinished files removed.
struct LEFT_BEHIND {
    std::vector<std::string> files;
    int unfinished = 0;
};

LEFT_BEHIND take_left_behind(const std::string& folder)
{
    LEFT_BEHIND left;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        const std::string path = folder + name;
        if (is_temporary(name)) {
            left.unfinished += unfinished_file(name) && ::unlink(path.c_str()) == 0;
            continue;
        }
        if (name.rfind(RECOVERY_NOTE_PREFIX, 0) != 0)
            continue;
        std::string listed;
        READ_OPENING opening;
        // Another start that removed the note first takes its files.
        if (!read_regular_file(path.c_str(), listed, opening, RECOVERY_NOTE_BYTES) || ::unlink(path.c_str()) != 0)
            continue;
        for (size_t at = 0, end; at < listed.size(); at = end + 1) {
            end = std::min(listed.find('\n', at), listed.size());
            const std::string file = listed.substr(at, end - at);
            struct stat info {};
            if (!file.empty() && file.find('/') == std::string::npos && ::lstat((folder + file).c_str(), &info) == 0 &&
                S_ISREG(info.st_mode))
                left.files.push_back(folder + file);
        }
    }
    return left;
}

}  // namespace

void take_recovered_plots(bool open, const std::vector<std::string>& given)
{
    const std::string folder = recovery_folder();
    struct stat info {};
    // Only a folder that no one else may have written is read.
    if (::lstat(folder.substr(0, folder.size() - 1).c_str(), &info) != 0 || !private_folder_fault(info).empty())
        return;
    const LEFT_BEHIND left = take_left_behind(folder);
    if (open) {
        const LOAD_REPORTS reports = std::make_shared<REPORT_GROUP>();
        for (const std::string& file : left.files) {
            struct stat kept {};
            const bool among_given = ::stat(file.c_str(), &kept) == 0 &&
                                     std::any_of(given.begin(), given.end(), [&](const std::string& name) {
                                         return !is_file_pattern(name) && same_file(kept, name);
                                     });
            if (!among_given)
                load_measurement_file(file, reports);
        }
    }
    // Its own group: a warning made just before does not hold this one back.
    const REPORT_GROUP reports;
    const size_t count = left.files.size();
    std::string text;
    if (count > 0) {
        text = std::to_string(count) + (count == 1 ? " plot" : " plots") + " left unsaved when Varnex last ended " +
               (count == 1 ? "was" : "were") + " saved in " + folder + (open ? " and opened again" : "");
    }
    if (left.unfinished > 0) {
        text += (text.empty() ? "" : "; ") + std::string("Varnex was ended while it saved plots in ") + folder + ": " +
                std::to_string(left.unfinished) + " unfinished file(s) removed";
    }
    if (!text.empty())
        VX_warning_printf("%s", text.c_str());
}
