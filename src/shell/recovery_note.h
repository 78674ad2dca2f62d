// The note that an end leaves beside the files it kept in the recovery folder, for the next start
// to open or name them.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// The notes of the ends that kept files, one each, beside the files until a start takes them:
// the names of the files kept, one a line.
inline constexpr const char* RECOVERY_NOTE_PREFIX = ".recovered-";
// A note longer than this is no note of ours.
inline constexpr size_t RECOVERY_NOTE_BYTES = 1 << 20;

// The note of one end (or of a start, for the plots it leaves waiting), made with the first files
// it names and written again, whole, as more are kept, so that an end cut short still names what
// it kept. The end holds the note's lock from before the note bears its name until the note is
// destroyed: no start takes a note that its end may still add to.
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

private:
    std::string folder_;
    std::string path_;
    int descriptor_ = -1;  // the note, open to hold its lock
};

// The finished notes that a start has read, each held (its lock kept, so that no other start reads
// it) until this start takes them, once what it leaves waiting is noted anew, or lets them go.
class READ_NOTES {
public:
    READ_NOTES() = default;
    READ_NOTES(const READ_NOTES&) = delete;
    READ_NOTES& operator=(const READ_NOTES&) = delete;
    READ_NOTES(READ_NOTES&& other) noexcept : held_(std::move(other.held_)) { other.held_.clear(); }
    ~READ_NOTES();

    // Reads the note `name` of the folder once its end has finished it (holds its lock no more),
    // holding it, and adds the files it names that are regular files of the folder to `files`, in
    // the note's order. False when it is no note of ours, its end still writes it, or another start
    // holds it.
    bool read(const std::string& folder, const std::string& name, std::vector<std::string>& files);

    // Removes the notes read, each by this start alone.
    void take();

private:
    std::vector<std::pair<std::string, int>> held_;  // each note's path and its descriptor
};
