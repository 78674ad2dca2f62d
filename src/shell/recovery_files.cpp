#include "shell/recovery_files.h"

#include "core/path_helpers.h"
#include "core/reporting.h"
#include "core/safe_file.h"
#include "core/side_by_side.h"
#include "core/time_text.h"
#include "model/plot_table.h"
#include "platform/sys/file_ops.h"
#include "platform/sys/regular_file.h"
#include "platform/sys/system_error.h"
#include "shell/export_commands.h"
#include "shell/plot_loading.h"
#include "shell/shell_flags.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The notes of the ends that kept files, one each, beside the files until a start takes them:
// the names of the files kept, one a line.
constexpr const char* NOTE_PREFIX = ".recovered-";
// A note longer than this is no note of ours.
constexpr size_t NOTE_BYTES = 1 << 20;
// A plot's name is cut to this many bytes in a file name, at the start of a character.
constexpr size_t NAME_BYTES = 120;
// The files of one plot that may already bear its date, time and name.
constexpr int MAX_TWINS = 1000;

std::string reason_of(int error)
{
    char text[256];
    return format_system_error(text, sizeof text, error);
}

// The plot's name in a file name: its file's name without folder and suffix, else its trace name,
// else its instrument.
std::string plot_name(const SOURCE& plot)
{
    std::string name;
    if (plot.path[0] != '\0') {
        const std::string file = default_export_name(plot.path);
        name = file_name_from(file.substr(file.rfind('/') + 1), NAME_BYTES);
    } else if (const KVAL* trace = plot.attributes.find("Trace"); trace != nullptr) {
        name = file_name_from(trace->str(), NAME_BYTES);
    }
    if (const KVAL* instrument = plot.attributes.find("Instrument"); name.empty() && instrument != nullptr)
        name = file_name_from(instrument->str(), NAME_BYTES);
    return name.empty() ? "Plot" : name;
}

// Saves the plot as a file of the folder under the first of the stem's names that no file bears,
// written whole before it takes the name, and keeps its path. A name that another program takes
// meanwhile is passed over.
bool save_plot(SOURCE& plot, const std::string& folder, const std::string& stem, std::string& path)
{
    for (int twin = 1; twin <= MAX_TWINS; ++twin) {
        path = folder + stem + (twin == 1 ? "" : " (" + std::to_string(twin) + ")") + ".vxm";
        struct stat info {};
        if (::lstat(path.c_str(), &info) == 0)
            continue;
        // The save reports any other failure with its reason and the file.
        errno = 0;
        if (plot.save_vxm(path.c_str(), false, false))
            return true;
        if (errno != EEXIST)
            return false;
    }
    VX_failure_printf("Couldn't save the plot as %s: that name and the %d before it are taken", path.c_str(),
                      MAX_TWINS - 1);
    return false;
}

bool holds_unsaved_points(SOURCE& plot)
{
    SOURCE_LOCK hold(plot);
    return plot.unsaved && plot.has_data_to_save();
}

// The note of one end, made with the first file that end keeps and written again, whole, with each
// file after it, so that an end cut short still names what it kept.
class RECOVERY_NOTE {
public:
    explicit RECOVERY_NOTE(std::string folder) : folder_(std::move(folder)) {}

    void add(const std::string& path)
    {
        names_ += path.substr(folder_.size()) + '\n';
        int error = path_.empty() ? create_unique_file(folder_, NOTE_PREFIX, "", path_) : 0;
        if (error == 0 && !save_bytes_safely(path_.c_str(), names_.data(), names_.size()))
            error = errno;
        if (error != 0)
            VX_warning_printf("Couldn't write the note %s that names the plots saved for the next start: %s",
                              path_.empty() ? (folder_ + NOTE_PREFIX + "...").c_str() : path_.c_str(),
                              reason_of(error).c_str());
    }

private:
    std::string folder_;
    std::string path_;
    std::string names_;
};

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
        if (name.rfind(NOTE_PREFIX, 0) != 0)
            continue;
        std::string listed;
        READ_OPENING opening;
        // Another start that removed the note first takes its files.
        if (!read_regular_file(path.c_str(), listed, opening, NOTE_BYTES) || ::unlink(path.c_str()) != 0)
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

// A plot, the stem of its file's name, and the file that it was kept in.
struct RECOVERY_FILE {
    SOURCE* plot;
    std::string stem;
    std::string path;
    bool saved = false;
};

// Saves the plots side by side, each under the first free name of its stem, noting each file as
// it is kept; the saves report their own failures and reasons. Then names each file kept, in the
// plots' order. False when a plot was not kept.
bool write_recovery_files(std::vector<RECOVERY_FILE>& files, const std::string& folder, RECOVERY_NOTE& note)
{
    std::mutex noting;
    run_side_by_side(files.size(), [&](size_t i) {
        RECOVERY_FILE& file = files[i];
        file.saved = save_plot(*file.plot, folder, file.stem, file.path);
        if (file.saved) {
            const std::lock_guard hold(noting);
            note.add(file.path);
        }
    });
    bool all_saved = true;
    for (const RECOVERY_FILE& file : files) {
        if (file.saved)
            VX_status_printf("Unsaved plot saved as %s", file.path.c_str());
        else
            all_saved = false;
    }
    return all_saved;
}

}  // namespace

std::string recovery_folder() { return std::string(app_folders.LOCDATA) + "Recovered/"; }

bool save_plots_for_recovery(const std::function<void()>& before_writing)
{
    // Every plot's reports have their say, however close together.
    const REPORT_GROUP reports;
    const std::string folder = recovery_folder();
    bool made = false;
    bool all_saved = true;
    char when[64];
    format_date_time(when, sizeof when, 0, "yyyy-MM-dd", "HH-mm-ss");
    RECOVERY_NOTE note(folder);
    std::vector<RECOVERY_FILE> files;
    const int loaded = count_loaded_sources();
    for (int p = 0; p < loaded; ++p) {
        SOURCE* plot = source_at_display_position(p);
        if (plot == nullptr || !holds_unsaved_points(*plot))
            continue;
        if (!made) {
            before_writing();
            std::string refusal;
            if (make_private_folder(folder, refusal) != 0) {
                VX_failure_printf("Couldn't use the folder %s for the unsaved plots: %s", folder.c_str(),
                                  refusal.c_str());
                return false;
            }
            made = true;
        }
        files.push_back({plot, std::string(when) + " " + plot_name(*plot), {}});
    }
    all_saved = write_recovery_files(files, folder, note) && all_saved;
    return all_saved;
}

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
