#include "shell/recovery_files.h"

#include "core/path_helpers.h"
#include "core/reporting.h"
#include "core/safe_file.h"
#include "core/side_by_side.h"
#include "core/time_text.h"
#include "model/plot_table.h"
#include "platform/sys/file_ops.h"
#include "shell/export_commands.h"
#include "shell/recovery_note.h"
#include "shell/shell_flags.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/statvfs.h>

namespace {

// A plot's name is cut to this many bytes in a file name, at the start of a character.
constexpr size_t NAME_BYTES = 120;
// The files of one plot that may already bear its date, time and name.
constexpr int MAX_TWINS = 1000;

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

// The plot's file's size, about, when it holds unsaved points.
std::optional<size_t> unsaved_file_bytes(SOURCE& plot)
{
    SOURCE_LOCK hold(plot);
    if (!plot.unsaved || !plot.has_data_to_save())
        return std::nullopt;
    return plot.vxm_bytes();
}

// The names of one end's files: each is the first of its stem's names that no file of the folder
// bears and no plot of the end took before, so that every plot is written once, its number
// following the plots' order.
class RECOVERY_NAMES {
public:
    explicit RECOVERY_NAMES(std::string folder) : folder(std::move(folder)) {}

    // The stem's next free name; empty, reported, when every one is taken.
    std::string choose(const std::string& stem)
    {
        const std::lock_guard hold(guard);
        std::string path;
        for (int twin = 1; twin <= MAX_TWINS; ++twin) {
            path = folder + stem + (twin == 1 ? "" : " (" + std::to_string(twin) + ")") + ".vxm";
            struct stat info {};
            if (::lstat(path.c_str(), &info) != 0 && taken.insert(path).second)
                return path;
        }
        VX_failure_printf("Couldn't save the plot as %s: that name and the %d before it are taken", path.c_str(),
                          MAX_TWINS - 1);
        return {};
    }

private:
    const std::string folder;
    std::mutex guard;
    std::set<std::string> taken;
};

// A plot, the stem of its file's name, its file's size (about), the file chosen for it, and the
// error of its last write.
struct RECOVERY_FILE {
    SOURCE* plot;
    std::string stem;
    size_t bytes;
    std::string path;
    int error = 0;
    bool kept = false;
};

// A write that failed for want of space or memory, which the writes beside it were taking: it may
// succeed alone.
bool may_succeed_alone(int error) { return error == ENOSPC || error == EDQUOT || error == ENOMEM; }

// Whether the disk of the folder has room for the files, as far as it says.
bool room_for(const std::vector<RECOVERY_FILE>& files, const std::string& folder)
{
    struct statvfs disk {};
    if (::statvfs(folder.c_str(), &disk) != 0)
        return true;
    size_t bytes = 0;
    for (const RECOVERY_FILE& file : files)
        bytes += file.bytes;
    return static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize >= bytes;
}

// Writes the plots' files, each under the name chosen for it, naming each file as it is kept and
// noting the files kept so far in the plots' order, whatever order their writes end in. The plots
// are written side by side while the disk has room for all; one that found no room then is written
// again alone once the others are done. On a disk short of space the plots go one after another, in
// their order. So as many are kept as the disk holds. Each file that could not be kept is named with
// its reason.
void write_recovery_files(std::vector<RECOVERY_FILE>& files, const std::string& folder, RECOVERY_NAMES& names,
                          RECOVERY_NOTE& note)
{
    std::mutex noting;
    std::vector<const RECOVERY_FILE*> kept;
    const auto write = [&](RECOVERY_FILE& file, bool alone) {
        // A name that another program takes meanwhile is passed over for the next free one.
        while (!file.path.empty()) {
            try {
                file.kept = file.plot->save_vxm(file.path.c_str(), {.replace = false, .write_error = &file.error});
                if (file.error != EEXIST)
                    break;
                file.path = names.choose(file.stem);
            } catch (const std::bad_alloc&) {
                file.error = ENOMEM;
                break;
            }
        }
        if (file.kept) {
            const std::lock_guard hold(noting);
            kept.insert(std::upper_bound(kept.begin(), kept.end(), &file), &file);
            std::vector<std::string> paths;
            for (const RECOVERY_FILE* noted : kept)
                paths.push_back(noted->path);
            note.name(paths);
            VX_status_printf("Unsaved plot saved as %s", file.path.c_str());
        } else if (file.error != 0 && (alone || !may_succeed_alone(file.error))) {
            vxm_write_failed(file.path.c_str(), file.error);
        }
    };
    const bool side_by_side = room_for(files, folder);
    if (side_by_side)
        run_side_by_side(files.size(), [&](size_t i) { write(files[i], false); });
    for (RECOVERY_FILE& file : files) {
        if (!side_by_side || (!file.kept && may_succeed_alone(file.error)))
            write(file, true);
    }
}

}  // namespace

std::string recovery_folder() { return std::string(app_folders.LOCDATA) + "Recovered/"; }

RECOVERY_COUNT save_plots_for_recovery(const std::function<void()>& before_writing)
{
    // Every plot's reports have their say, however close together.
    const REPORT_GROUP reports;
    char when[64];
    format_date_time(when, sizeof when, 0, "yyyy-MM-dd", "HH-mm-ss");
    std::vector<RECOVERY_FILE> files;
    const int loaded = count_loaded_sources();
    for (int p = 0; p < loaded; ++p) {
        SOURCE* plot = source_at_display_position(p);
        if (plot == nullptr)
            continue;
        if (const std::optional<size_t> bytes = unsaved_file_bytes(*plot))
            files.push_back({plot, std::string(when) + " " + plot_name(*plot), *bytes, {}});
    }
    RECOVERY_COUNT count{static_cast<int>(files.size()), 0};
    if (files.empty())
        return count;
    before_writing();
    const std::string folder = recovery_folder();
    std::string refusal;
    if (make_private_folder(folder, refusal) != 0) {
        VX_failure_printf("Couldn't use the folder %s for the unsaved plots: %s", folder.c_str(), refusal.c_str());
        return count;
    }
    RECOVERY_NAMES names(folder);
    for (RECOVERY_FILE& file : files)
        file.path = names.choose(file.stem);
    RECOVERY_NOTE note(folder);
    write_recovery_files(files, folder, names, note);
    count.kept = static_cast<int>(std::count_if(files.begin(), files.end(), [](const RECOVERY_FILE& file) { return file.kept; }));
    return count;
}
