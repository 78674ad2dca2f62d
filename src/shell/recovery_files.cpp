#include "shell/recovery_files.h"

#include "core/path_helpers.h"
#include "core/reporting.h"
#include "core/side_by_side.h"
#include "core/time_text.h"
#include "model/plot_table.h"
#include "platform/sys/file_ops.h"
#include "platform/sys/system_error.h"
#include "shell/output_commands.h"
#include "shell/shell_flags.h"

#include <cerrno>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Beside the recovered files until a start has named their folder.
constexpr const char* NOTE_NAME = ".unannounced";
// A plot's name is cut to this many bytes in a file name, at the start of a character.
constexpr size_t NAME_BYTES = 120;
// The files of one plot that may already bear its date, time and name.
constexpr int MAX_TWINS = 1000;

std::string reason_of(int error)
{
    char text[256];
    return format_system_error(text, sizeof text, error);
}

// The plot's name as File -> Save proposes it, without its folder; a run's plot without a trace
// name goes by its instrument.
std::string plot_name(const SOURCE& plot)
{
    std::string name = default_file_name(plot);
    name.erase(0, name.rfind('/') + 1);
    if (const KVAL* instrument = plot.attributes.find("Instrument"); name.empty() && instrument != nullptr)
        name = sanitize_filename(instrument->str(), false, true);
    if (name.size() > NAME_BYTES) {
        size_t cut = NAME_BYTES;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.erase(cut);
    }
    return name.empty() ? "Plot" : name;
}

// Creates a new empty file for the plot in the folder and stores its path; 0 or the errno value.
int reserve_file(const std::string& folder, const std::string& stem, std::string& path)
{
    int error = EEXIST;
    for (int twin = 1; twin <= MAX_TWINS && error == EEXIST; ++twin) {
        path = folder + stem + (twin == 1 ? "" : " (" + std::to_string(twin) + ")") + ".vxm";
        error = create_new_file(path);
    }
    return error;
}

// A plot and the new file reserved for it.
struct RECOVERY_FILE {
    SOURCE* plot;
    std::string path;
};

// Writes the plots' files side by side; the saves report their own failures and reasons. Then
// names each file kept, in the plots' order, and removes the others. False when a plot was not kept.
bool write_recovery_files(const std::vector<RECOVERY_FILE>& files)
{
    const auto saved = std::make_unique<bool[]>(files.size());
    {
        const REPORT_GROUP reports;
        run_side_by_side(files.size(),
                         [&](size_t i) { saved[i] = files[i].plot->save_vxm(files[i].path.c_str(), false); });
    }
    bool all_saved = true;
    for (size_t i = 0; i < files.size(); ++i) {
        if (saved[i]) {
            VX_status_printf("Unsaved plot saved as %s", files[i].path.c_str());
        } else {
            ::unlink(files[i].path.c_str());
            all_saved = false;
        }
    }
    return all_saved;
}

bool holds_unsaved_points(SOURCE& plot)
{
    SOURCE_LOCK hold(plot);
    return plot.unsaved && plot.has_data_to_save();
}

}  // namespace

std::string recovery_folder() { return std::string(app_folders.LOCDATA) + "Recovered/"; }

bool save_plots_for_recovery()
{
    const std::string folder = recovery_folder();
    bool made = false;
    bool all_saved = true;
    char when[64];
    format_date_time(when, sizeof when, 0, "yyyy-MM-dd", "HH-mm-ss");
    std::vector<RECOVERY_FILE> files;
    const int loaded = count_loaded_sources();
    for (int p = 0; p < loaded; ++p) {
        SOURCE* plot = source_at_display_position(p);
        if (plot == nullptr || !holds_unsaved_points(*plot))
            continue;
        if (!made) {
            if (const int error = make_private_folder(folder); error != 0) {
                VX_failure_printf("Couldn't make the folder %s for the unsaved plots: %s", folder.c_str(),
                                  reason_of(error).c_str());
                return false;
            }
            made = true;
        }
        std::string path;
        if (const int error = reserve_file(folder, std::string(when) + " " + plot_name(*plot), path); error != 0) {
            VX_failure_printf("Couldn't create %s: %s", path.c_str(), reason_of(error).c_str());
            all_saved = false;
            continue;
        }
        files.push_back({plot, path});
    }
    if (!made)
        return true;
    all_saved = write_recovery_files(files) && all_saved;
    // Left by an earlier end that no start has named yet, the note stays as it is.
    if (const int error = create_new_file(folder + NOTE_NAME); error != 0 && error != EEXIST)
        VX_warning_printf("Couldn't note the plots saved in %s for the next start: %s", folder.c_str(),
                          reason_of(error).c_str());
    return all_saved;
}

void announce_recovered_plots()
{
    const std::string folder = recovery_folder();
    const std::string note = folder + NOTE_NAME;
    struct stat info {};
    if (::lstat(note.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return;
    ::unlink(note.c_str());
    // Its own group: a warning made just before does not hold this one back.
    const REPORT_GROUP reports;
    VX_warning_printf("Plots left unsaved when Varnex last ended were saved in %s", folder.c_str());
}
