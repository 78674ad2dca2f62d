#include "shell/recovery_files.h"

#include "core/message_boxes.h"
#include "core/reporting.h"
#include "core/safe_file.h"
#include "model/source.h"
#include "model/vxm_loader.h"
#include "platform/sys/file_ops.h"
#include "platform/sys/system_error.h"
#include "shell/plot_loading.h"
#include "shell/recovery_note.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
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

// What the last ends left in the folder for this start: the files their finished notes name, each
// once in the notes' order, the notes, held until this start takes them, whether a note that its
// end may still add to was left, whether an earlier version's note is there, and the count of the
// unfinished files removed.
struct LEFT_BEHIND {
    std::vector<std::string> files;
    READ_NOTES notes;
    bool note_being_written = false;
    bool earlier_note = false;
    int unfinished = 0;
};

LEFT_BEHIND look_at_left_behind(const std::string& folder, bool take)
{
    LEFT_BEHIND left;
    left.unfinished = remove_abandoned_temporaries(folder);
    std::vector<std::string> named;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(RECOVERY_NOTE_PREFIX, 0) == 0 &&
            left.notes.read(folder, name, named) == NOTE_FOUND::being_written)
            left.note_being_written = true;
    }
    // However often the notes name a file, it is opened once.
    std::unordered_set<std::string> seen;
    for (std::string& file : named) {
        if (seen.insert(file).second)
            left.files.push_back(std::move(file));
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
// and what to do (in a box too when someone is there to read it), and leaves it as it is. The
// status line holds the gist, whole within the smallest window.
bool folder_is_private(const std::string& folder, bool attended)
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
        const std::string text = "Plots kept at an end in " + folder + " are left unread there: " + fault + "; " +
                                 folder_advice(info, name);
        const std::string gist = "Plots kept at an end are left unread in " + name.substr(name.rfind('/') + 1) +
                                 "/: " + fault;
        VX_warning_shown_as(gist.c_str(), "%s", text.c_str());
        if (attended)
            message_box_printf("Warning", "%s", text.c_str());
        return false;
    }
    return true;
}

std::string plots_text(size_t count)
{
    return std::to_string(count) + (count == 1 ? " plot" : " plots");
}

// What a start says of the plots that the last ends kept: how many their notes named, how many it
// opened, which is known once their loads have ended, and how many wait; a note that its end may
// still add to; an earlier version's note; the unfinished files removed. The loads hold it, each
// until it has ended, and it is said once the last has ended and the start has let it go.
struct TAKE_REPORT {
    TAKE_REPORT(const std::string& folder, bool open, const LEFT_BEHIND& left)
        : folder(folder), open(open), named(left.files.size()), note_being_written(left.note_being_written),
          earlier_note(left.earlier_note), unfinished(left.unfinished)
    {
    }
    TAKE_REPORT(const TAKE_REPORT&) = delete;
    TAKE_REPORT& operator=(const TAKE_REPORT&) = delete;
    ~TAKE_REPORT()
    {
        loads.reset();
        say();
    }
    void say() const;

    const std::string folder;
    const bool open;
    const size_t named;
    const bool note_being_written;
    const bool earlier_note;
    const int unfinished;
    size_t given = 0;                // files given to the start, opened with them
    size_t waiting = 0;              // noted again for a start with free plot slots
    std::atomic<size_t> opened{0};   // loads that ended with their plot
    std::optional<REPORT_GROUP> loads{std::in_place};
};

void TAKE_REPORT::say() const
{
    // Its own group: a warning made just before does not hold this one back.
    const REPORT_GROUP reports;
    std::string text;
    if (named > 0) {
        text = plots_text(named) + " left unsaved when Varnex last ended " + (named == 1 ? "was" : "were") +
               " saved in " + folder;
        const size_t shown = given + opened;
        if (!open) {
            text += "; the next start without a script opens " + std::string(named == 1 ? "it" : "them") + " again";
        } else if (shown == named) {
            text += " and opened again";
        } else {
            text += "; " + (shown == 0 ? std::string("none") : std::to_string(shown)) + " opened again";
            if (const size_t refused = named - shown - waiting; refused > 0)
                text += ", " + std::to_string(refused) + " could not be opened";
            if (waiting > 0)
                text += ", " + plots_text(waiting) + (waiting == 1 ? " waits" : " wait") +
                        " there for a start with free plot slots";
        }
    } else if (earlier_note) {
        text = "Plots left unsaved when Varnex last ended were saved in " + folder;
    }
    if (note_being_written)
        text += (text.empty() ? "" : "; ") + std::string("Plots that Varnex may still be saving in ") + folder +
                " wait there for a later start";
    if (unfinished > 0) {
        text += (text.empty() ? "" : "; ") + std::string("Varnex was ended while it saved plots in ") + folder + ": " +
                std::to_string(unfinished) + " unfinished file(s) removed";
    }
    if (!text.empty())
        VX_warning_printf("%s", text.c_str());
}

// The load of one kept file, which counts its plot as opened once it has ended with it.
struct KEPT_LOAD {
    explicit KEPT_LOAD(std::shared_ptr<TAKE_REPORT> report) : report(std::move(report)) {}
    KEPT_LOAD(const KEPT_LOAD&) = delete;
    KEPT_LOAD& operator=(const KEPT_LOAD&) = delete;
    ~KEPT_LOAD()
    {
        if (plot != nullptr && (plot->state == STATE_COMPLETE || plot->state == STATE_DRIVER_ERRORS))
            ++report->opened;
    }

    const std::shared_ptr<TAKE_REPORT> report;
    SOURCE* plot = nullptr;  // set by the start once the load has begun, before it lets go
};

// Opens the files, but for those among the given ones, while plot slots are free; those that find
// none are returned.
std::vector<std::string> open_kept_files(const std::vector<std::string>& files, const std::vector<std::string>& given,
                                         const std::shared_ptr<TAKE_REPORT>& report)
{
    std::vector<std::string> waiting;
    for (const std::string& file : files) {
        struct stat kept {};
        const bool among_given = ::stat(file.c_str(), &kept) == 0 &&
                                 std::any_of(given.begin(), given.end(), [&](const std::string& name) {
                                     return !is_file_pattern(name) && same_file(kept, name);
                                 });
        if (among_given) {
            ++report->given;
            continue;
        }
        // The start knows that no slot is free and says so in its own words. Once one is refused,
        // the others wait with it rather than be refused each in turn.
        const auto load = std::make_shared<KEPT_LOAD>(report);
        if (!waiting.empty() || first_free_plot_slot() == nullptr ||
            !start_vxm_loader(file.c_str(), false, &load->plot, LOAD_REPORTS(load, &*report->loads)))
            waiting.push_back(file);
    }
    return waiting;
}

}  // namespace

void take_recovered_plots(bool open, const std::vector<std::string>& given)
{
    const std::string folder = recovery_folder();
    if (!folder_is_private(folder, open))
        return;
    LEFT_BEHIND left = look_at_left_behind(folder, open);
    const auto report = std::make_shared<TAKE_REPORT>(folder, open, left);
    if (!open)
        return;
    const std::vector<std::string> waiting = open_kept_files(left.files, given, report);
    report->waiting = waiting.size();
    // The plots that wait are noted anew, in a note finished at once, before the notes that named
    // them go, so that an end between leaves them noted twice, which the next start opens once,
    // rather than in no note.
    RECOVERY_NOTE note(folder);
    if (waiting.empty() || note.name_all(waiting))
        left.notes.take();
}
