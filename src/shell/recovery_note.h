// The note that an end leaves beside the files it kept in the recovery folder, for the next start
// to open or name them.
#pragma once

#include <cstddef>
#include <string>

// The notes of the ends that kept files, one each, beside the files until a start takes them:
// the names of the files kept, one a line.
inline constexpr const char* RECOVERY_NOTE_PREFIX = ".recovered-";
// A note longer than this is no note of ours.
inline constexpr size_t RECOVERY_NOTE_BYTES = 1 << 20;

// The note of one end, made with the first file that end keeps and written again, whole, with each
// file after it, so that an end cut short still names what it kept.
class RECOVERY_NOTE {
public:
    explicit RECOVERY_NOTE(std::string folder) : folder_(std::move(folder)) {}

    // Adds the kept file (a path in the folder) to the note.
    void add(const std::string& path);

private:
    std::string folder_;
    std::string path_;
    std::string names_;
};
