// The measurements kept when the program ends without a question (SIGTERM, nobody to answer it):
// every plot that holds unsaved points is saved to a new .VXM file of its own in Recovered/ of the
// settings folder, and the next start opens those files again, or names the folder.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Recovered/ in the settings folder, ending in '/'.
std::string recovery_folder();

// The plots that held unsaved points at an end, and how many of them were kept.
struct RECOVERY_COUNT {
    int plots = 0;
    int kept = 0;
};

// Saves every plot that holds unsaved points as a new file in the recovery folder (made with mode
// 0700 when missing; one that is a link or not the user's own and closed to others is refused),
// named from the date, the time and the plot's name (its file's or trace's, with line breaks and
// the characters of paths left out) so that it never replaces an earlier file; plots of one name
// are numbered in their order. Each file is written once, appears under its name only once written
// whole, and its path is printed as it is kept; the plot then names that file, as after File ->
// Save. As many plots are kept as the disk holds: one that found no room beside the others is
// written again alone. A note beside the files lists those kept, for the next start; none is left
// when no file was kept. `before_writing` is called once before the first plot is written (when
// there is one). A plot that could not be kept is reported with its reason and its file. Main
// thread, after the runs have stopped.
RECOVERY_COUNT save_plots_for_recovery(const std::function<void()>& before_writing);

// At start: the plots that the last ends kept and no start has taken yet, named by the notes of
// ends that have finished them or are gone, each once however often the notes name it. With
// `open`, the plots are loaded, but for files among the `given` ones, and once their loads have
// ended the status line says how many opened from the folder; those that find no free plot slot are
// noted anew for the next start, which the status line says too, before the notes are taken.
// Without `open` (a start that runs a script) the plots are left closed and noted, and the folder is
// named. Temporary files whose writers are gone (writer_is_gone) are removed and said so; plots of
// a note that its end may still add to wait for a later start, which the status line says. A
// folder that is a link, another account's or open to others is left unread, saying why and what
// to do. Main thread, after the command line's files.
void take_recovered_plots(bool open, const std::vector<std::string>& given);
