// Files that their writer marks as live for as long as it writes them, so that anyone who finds
// one can tell a live writer from one that is gone: the writer holds the file's lock (flock), the
// file's name carries the writer's process tag (process_tag.h), and the writer touches the file
// every few seconds. No sign holds everywhere: a lock stays local to one view of a shared folder
// (FUSE, sshfs, NFS with local locks) and cannot be asked on others (NFS without its lock daemon),
// a process tag says nothing in another container or on another machine, and a writer may pause.
// So another writer's file is taken only on two signs that its writer is gone, and never while
// one says that it lives.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include <sys/types.h>

// How often a writer touches its live files, and how long a file may stand untouched before its
// stillness counts as a sign that its writer is gone: far beyond any pause of a writer on a busy
// machine between two touches.
inline constexpr std::chrono::seconds WRITER_TOUCH_PERIOD{5};
inline constexpr std::chrono::seconds WRITER_STILL_BOUND{120};

// Creates a new file, locked before any name shows it, under the first of the names `name_of(0)`,
// `name_of(1)`, ... (paths of one folder) that nothing bears, and stores that path. The file is
// touched every WRITER_TOUCH_PERIOD until close_locked_file. The descriptor, open for writing and
// holding the lock where the file system gives one, or -1 with errno (EEXIST when a hundred names
// are taken).
int create_locked_file(const std::function<std::string(unsigned)>& name_of, mode_t mode, std::string& path);

// Stops touching the file and closes the descriptor, which lets its lock go.
void close_locked_file(int descriptor);

// Touches every file of this process that create_locked_file made and that is not closed yet, as
// a thread does every WRITER_TOUCH_PERIOD.
void touch_live_files();

// What asking a lock told: free (and now the asker's), held by another, or no answer (the file
// system cannot be asked: EBADF, ENOLCK, EOPNOTSUPP, ENOSYS ...).
enum class LOCK_ANSWER { free, held, none };

// The call through which a reader asks a lock (flock); a test puts a share's answers in its place.
extern int (*ask_lock_call)(int descriptor, int operation);

// Asks the exclusive lock of the open file or folder, without waiting.
LOCK_ANSWER ask_lock(int descriptor);

// Opens another writer's file at the path, without following a link or waiting, when it is a
// regular file of the user's own, and asks its lock on a descriptor open for writing where the file
// lets the user write it (NFS asks an exclusive lock only on such a one). The descriptor, holding
// the lock when it was free, with the answer in `lock`; -1 when the path is anything else.
int open_writers_file(const char* path, LOCK_ANSWER& lock);

// Whether the writer of the file open at the descriptor, its lock answered as `lock` and its
// name carrying the process tag `writer` ("" when none), is gone. Never while the lock is held or
// the tag names a process that runs; else on two of three signs: the lock was free, the tag names a
// process of this boot and namespace that runs no more, the file has stood untouched for longer
// than WRITER_STILL_BOUND.
bool writer_is_gone(int descriptor, LOCK_ANSWER lock, std::string_view writer);

// Removes the path, but only while it still names the file open at the descriptor (another
// program may have put a file of its own there since): false when it does not or the removal
// failed.
bool remove_if_it_names(const char* path, int descriptor);
