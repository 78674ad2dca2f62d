// Opening a file that a user named, for reading. Only a regular file is opened: a folder, a FIFO, a
// socket or a device is refused without being opened for reading, so that no reader waits for a
// writer or a device that may never come. The open itself cannot wait either, and what it opened
// is looked at again, so a path swapped for a FIFO between the look and the open is refused too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/types.h>

struct READ_OPENING {
    int descriptor = -1;              // the regular file, open for reading (close-on-exec); -1 when not
    bool opened = false;              // the file was opened: a failed read_regular_file failed in a read
    int error = 0;                    // the errno value of a failed look or open; 0 when refused
    const char* refusal = nullptr;    // what the path is when refused: "it is a folder", "it is a FIFO, ..."
    uint64_t size = 0;                // of a file refused as larger than its limit; 0 when not known
    uint64_t size_limit = 0;          // the limit that a file larger than it was refused for

    // ": <refusal>" for a refused path, else "": the end of a reader's own message that it could
    // not open the path.
    std::string refusal_tail() const;
    // The refusal (for a file larger than its limit, size_refusal's text), else the system's text
    // for the error.
    std::string reason() const;
    // The errno value of the failure: the error, else EISDIR for a refused folder, EFBIG for a
    // file larger than its limit and EINVAL for any other path that is not a regular file.
    int error_number() const;
};

// Why a file of the mode (from stat) is not taken for a regular file: "it is a folder", "it is a
// FIFO, not a regular file", ...; null for a regular file.
const char* not_regular_refusal(mode_t mode);

// Why a file is refused as larger than the limit: "it is <size> bytes, larger than the limit of
// <limit> bytes", or without the size when it is not known (0).
std::string size_refusal(uint64_t size, uint64_t limit);

// Opens the path for reading when it is a regular file of at most size_limit bytes on record;
// blocking reads follow as usual. A reader of a file whose size on record is not its length (a
// file of /proc says 0, a file may grow) still ends its read at the limit.
READ_OPENING open_regular_file(const char* path, uint64_t size_limit = UINT64_MAX);

// open_regular_file as a stdio stream opened "rb"; null when it was not opened.
FILE* open_regular_stream(const char* path, READ_OPENING& opening, uint64_t size_limit = UINT64_MAX);

// The regular file at the path, up to limit bytes of it (the rest is left unread); false when it
// was not opened (see opening) or a read failed (opening.error then holds the errno value).
bool read_regular_file(const char* path, std::string& bytes, READ_OPENING& opening, size_t limit = SIZE_MAX);
bool read_regular_file(const char* path, std::vector<uint8_t>& bytes, READ_OPENING& opening, size_t limit = SIZE_MAX);

// The whole regular file at the path; false as above, also for a file larger than size_limit,
// refused from its size on record or, when that is not its length, once the read passes the limit.
bool read_whole_regular_file(const char* path, std::string& bytes, READ_OPENING& opening, uint64_t size_limit);
