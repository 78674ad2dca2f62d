// SAFE_FILE: writes a file through a temporary file beside the target. The temporary file is
// renamed over the target only after the write, the flush and the close succeeded, so a failed
// save leaves the old file as it was. The temporary file is one its writer marks as live
// (writer_locked_file.h) from before it bears its name until it has been renamed or removed.
#pragma once

#include <cstdio>
#include <string>
#include <sys/types.h>

class SAFE_FILE {
public:
    SAFE_FILE() = default;
    SAFE_FILE(const SAFE_FILE&) = delete;
    SAFE_FILE& operator=(const SAFE_FILE&) = delete;
    ~SAFE_FILE() { discard(); }

    // Creates the temporary file for the target path; false (errno set) when it cannot, when the
    // target is a file without any write permission (EACCES) or when it is a folder (EISDIR).
    bool open(const char* path);
    FILE* stream() const { return file; }
    // Writes the bytes after what the stream holds straight to the file, starts the disk on them
    // and waits for it on the bytes written some blocks before, so that a large file's commit has
    // little left to wait for. False (errno set) when the write failed; the commit then fails too,
    // with that error.
    bool write_through(const void* data, size_t size);
    // Checks the stream's error state, flushes, syncs and closes, then renames over the target.
    // False when any step fails, errno then holding the first failure's value; the temporary file
    // is then removed and the target untouched.
    bool commit();
    // The same, but the file takes the target's name only while nothing bears it, so that nothing is
    // ever replaced: false with errno EEXIST when something is there.
    bool commit_new();
    // Drops the temporary file without touching the target.
    void discard();

private:
    // Writes out and closes the stream, then publishes the temporary file with `publish`.
    bool finish(int (*publish)(const char* temp, const char* target));
    void release_lock();

    std::string target;
    std::string temp;
    FILE* file = nullptr;
    int lock = -1;         // the temporary file, open to hold its lock
    int write_error = 0;   // the error of a write_through that failed
    off_t settled = 0;     // the disk has written the bytes before this offset
};

// Removes the temporary files that saves left in the folder when their writers were gone, as
// writer_is_gone judges them (a save that still writes keeps its file wherever it runs and
// whatever view of the folder it has): only regular files of the user's own, never through a link.
// The count removed.
int remove_abandoned_temporaries(const std::string& folder);

// Writes the bytes as the whole new content of the file through SAFE_FILE; false (old file kept,
// errno set) when anything failed.
bool save_bytes_safely(const char* path, const void* data, size_t size);

// The failure "Could not open <path> for writing: <reason>", the reason being the system's text
// for the error code (errno as a failed open left it).
void report_open_for_writing_failed(const char* path, int error);

