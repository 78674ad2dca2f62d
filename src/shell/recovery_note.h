// The note that an end leaves beside the files it kept in the recovery folder, for the next start
// to open or name them.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// The notes of the ends that kept files, one each, beside the files until a start takes them:
// the names of the files kept, one a line, and an empty line once the end has finished the note.
// The prefix is followed by the tag of the end's process (process_tag.h), a '.' and a count.
inline constexpr const char* RECOVERY_NOTE_PREFIX = ".recovered-";
// A note longer than this is no note of ours.
inline constexpr size_t RECOVERY_NOTE_BYTES = 1 << 20;

// The note of one end (or of a start, for the plots it leaves waiting), made with the first files
// it names and written again, whole, as more are kept, so that an end cut short still names what
// it kept; finished when destroyed, or at once by name_all. The note is marked as live
// (writer_locked_file.h) from before it bears its name until then: no start takes a note that its
// end may still add to.
class RECOVERY_NOTE {
public:
    explicit RECOVERY_NOTE(std::string folder) : folder_(std::move(folder)) {}
    RECOVERY_NOTE(const RECOVERY_NOTE&) = delete;
    RECOVERY_NOTE& operator=(const RECOVERY_NOTE&) = delete;
    ~RECOVERY_NOTE();

    // Names the kept files (paths in the folder) in their order, in place of those named before,
    // which are among them, with one write and one sync. True once the note names them on disk;
    // false, reported, when it could not be written.
    bool name(const std::vector<std::string>& paths);
    // The same for files that are all the note will ever name: the write finishes it too.
    bool name_all(const std::vector<std::string>& paths);

private:
    bool write_names(const std::vector<std::string>& paths, bool finished);

    std::string folder_;
    std::string path_;
    int descriptor_ = -1;    // the note, open to hold its lock
    bool finished_ = false;  // its last line, empty, is written
};

// What a start found of a note.
enum class NOTE_FOUND {
    read,           // its files were added
    being_written,  // its end may still add to it: its files wait for a later start
    not_ours,       // no note of ours, or another start holds it or took it first
};

// The notes that a start has read, each held (its lock kept, so that no other start that sees the
// lock reads it) until this start takes them, once what it leaves waiting is noted anew, or lets
// them go.
class READ_NOTES {
public:
    READ_NOTES() = default;
    READ_NOTES(const READ_NOTES&) = delete;
    READ_NOTES& operator=(const READ_NOTES&) = delete;
    READ_NOTES(READ_NOTES&& other) noexcept : held_(std::move(other.held_)) { other.held_.clear(); }
    ~READ_NOTES();

    // Reads the note `name` of the folder once its end has finished it (the note says so, and its
    // lock is not held) or is gone (writer_is_gone), holding it, and adds the files it names that
    // are regular files of the folder to `files`, in the note's order.
    NOTE_FOUND read(const std::string& folder, const std::string& name, std::vector<std::string>& files);

    // Removes the notes read, each only while its name still names the note read.
    void take();

private:
    std::vector<std::pair<std::string, int>> held_;  // each note's path and its descriptor
};
