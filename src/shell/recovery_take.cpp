#include "shell/recovery_files.h"

#include "core/reporting.h"
#include "core/safe_file.h"
#include "model/vxm_loader.h"
#include "platform/sys/file_ops.h"
#include "platform/sys/system_error.h"
#include "shell/plot_loading.h"
#include "shell/recovery_note.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The empty note that ends of an earlier version left for the next start to name the folder.
constexpr const char* EARLIER_NOTE = ".unannounced";

// Whether the two paths name one file.
bool same_file(const struct stat& a, const std::string& path)
{
    struct stat b {};
    return ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What the last ends left in the folder for this start: the files their finished notes name (each
// note taken by this start alone when `take`), whether a note that its end may still add to was
// left, whether an earlier version's note is there, and the count of the unfinished files removed.
struct LEFT_BEHIND {
    std::vector<std::string> files;
    bool note_being_written = false;
    bool earlier_note = false;
    int unfinished = 0;
};

LEFT_BEHIND look_at_left_behind(const std::string& folder, bool take)
{
    LEFT_BEHIND left;
    left.unfinished = remove_abandoned_temporaries(folder);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(RECOVERY_NOTE_PREFIX, 0) == 0 &&
            read_recovery_note(folder, name, take, left.files) == NOTE_FOUND::being_written)
            left.note_being_written = true;
    }
    const std::string earlier = folder + EARLIER_NOTE;
    struct stat info {};
    left.earlier_note = ::lstat(earlier.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                        (!take || ::unlink(earlier.c_str()) == 0);
    return left;
}

// What keeps the user from a folder with the fault (private_folder_fault's) and what to do.
std::string folder_advice(const struct stat& info, const std::string& folder)
{
    if (S_ISLNK(info.st_mode) || !S_ISDIR(info.st_mode))
        return "move it away, and the next end that keeps plots makes the folder anew";
    if (info.st_uid != ::getuid())
        return "that account or root must remove it";
    return "check what it holds, then close it to other accounts (chmod 700 " + folder + ")";
}

// Whether the folder is one that no one else may have written; else says what is wrong with it
// and what to do, and leaves it as it is.
bool folder_is_private(const std::string& folder)
{
    const std::string name = folder.substr(0, folder.size() - 1);
    struct stat info {};
    if (::lstat(name.c_str(), &info) != 0) {
        if (errno != ENOENT) {
            char reason[256];
            VX_warning_printf("Couldn't look for plots kept at an end in %s: %s", folder.c_str(),
                              format_system_error(reason, sizeof reason, errno));
        }
        return false;
    }
    if (const std::string fault = private_folder_fault(info); !fault.empty()) {
        VX_warning_printf("Plots kept at an end in %s are left unread there: %s; %s", folder.c_str(), fault.c_str(),
                          folder_advice(info, name).c_str());
        return false;
    }
    return true;
}

// Opens the files, but for those among the given ones; those that find no plot slot are
// returned.
std::vector<std::string> open_kept_files(const std::vector<std::string>& files, const std::vector<std::string>& given)
{
    const LOAD_REPORTS reports = std::make_shared<REPORT_GROUP>();
    std::vector<std::string> waiting;
    for (const std::string& file : files) {
        struct stat kept {};
        const bool among_given = ::stat(file.c_str(), &kept) == 0 &&
                                 std::any_of(given.begin(), given.end(), [&](const std::string& name) {
                                     return !is_file_pattern(name) && same_file(kept, name);
                                 });
        if (among_given)
            continue;
        // Once one is refused, the others wait with it rather than be refused each in turn.
        if (!waiting.empty() || !start_vxm_loader(file.c_str(), false, nullptr, reports))
            waiting.push_back(file);
    }
    return waiting;
}

std::string plots_text(size_t count)
{
    return std::to_string(count) + (count == 1 ? " plot" : " plots");
}

}  // namespace

void take_recovered_plots(bool open, const std::vector<std::string>& given)
{
    const std::string folder = recovery_folder();
    if (!folder_is_private(folder))
        return;
    const LEFT_BEHIND left = look_at_left_behind(folder, open);
    std::vector<std::string> waiting;
    if (open)
        waiting = open_kept_files(left.files, given);
    if (!waiting.empty()) {
        RECOVERY_NOTE note(folder);
        for (const std::string& file : waiting)
            note.add(file);
    }
    // Its own group: a warning made just before does not hold this one back.
    const REPORT_GROUP reports;
    const size_t count = left.files.size();
    std::string text;
    if (count > 0) {
        text = plots_text(count) + " left unsaved when Varnex last ended " + (count == 1 ? "was" : "were") +
               " saved in " + folder;
        if (!open)
            text += "; the next start without a script opens " + std::string(count == 1 ? "it" : "them") + " again";
        else if (waiting.empty())
            text += " and opened again";
        else
            text += "; " + std::to_string(count - waiting.size()) + " opened again, " + plots_text(waiting.size()) +
                    (waiting.size() == 1 ? " waits" : " wait") + " there for a start with free plot slots";
    } else if (left.earlier_note) {
        text = "Plots left unsaved when Varnex last ended were saved in " + folder;
    }
    if (left.note_being_written)
        text += (text.empty() ? "" : "; ") + std::string("Plots that Varnex may still be saving in ") + folder +
                " wait there for a later start";
    if (left.unfinished > 0) {
        text += (text.empty() ? "" : "; ") + std::string("Varnex was ended while it saved plots in ") + folder + ": " +
                std::to_string(left.unfinished) + " unfinished file(s) removed";
    }
    if (!text.empty())
        VX_warning_printf("%s", text.c_str());
}
