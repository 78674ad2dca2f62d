// The note that an end leaves beside the files it kept in the recovery folder, for the next start
// to open or name them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The notes of the ends that kept files, one each, beside the files until a start takes them:
// the names of the files kept, one a line, and an empty line once the end has finished the note.
// The prefix is followed by the tag of the end's process (process_tag.h), a '.' and a count.
inline constexpr const char* RECOVERY_NOTE_PREFIX = ".recovered-";
// A note longer than this is no note of ours.
inline constexpr size_t RECOVERY_NOTE_BYTES = 1 << 20;

// The note of one end, made with the first file that end keeps and written again, whole, with each
// file after it, so that an end cut short still names what it kept; finished when destroyed. The
// note is marked as live (writer_locked_file.h) from before it bears its name until then: no start
// takes a note that its end may still add to.
class RECOVERY_NOTE {
public:
    explicit RECOVERY_NOTE(std::string folder) : folder_(std::move(folder)) {}
    RECOVERY_NOTE(const RECOVERY_NOTE&) = delete;
    RECOVERY_NOTE& operator=(const RECOVERY_NOTE&) = delete;
    ~RECOVERY_NOTE();

    // Adds the kept file (a path in the folder) to the note.
    void add(const std::string& path);

private:
    std::string folder_;
    std::string path_;
    std::string names_;
    int descriptor_ = -1;  // the note, open to hold its lock
};

// What a start found of a note.
enum class NOTE_FOUND {
    read,           // its files were added
    being_written,  // its end may still add to it: its files wait for a later start
    not_ours,       // no note of ours, or another start took it first
};

// Reads the note `name` of the folder once its end has finished it (the note says so, and its lock
// is not held) or is gone (writer_is_gone), and adds the files it names that are regular files of
// the folder to `files`. With `take`, the note is removed, by this call alone of all that read it.
NOTE_FOUND read_recovery_note(const std::string& folder, const std::string& name, bool take,
                              std::vector<std::string>& files);
