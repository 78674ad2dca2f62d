#include "shell/recovery_files.h"

#include "core/path_helpers.h"
#include "core/reporting.h"
#include "core/side_by_side.h"
#include "core/time_text.h"
#include "model/plot_table.h"
#include "platform/sys/file_ops.h"
#include "shell/export_commands.h"
#include "shell/recovery_note.h"
#include "shell/shell_flags.h"

#include <cerrno>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <sys/stat.h>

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
