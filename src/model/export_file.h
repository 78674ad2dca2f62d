// The file an export or a measurement save writes: a temporary file beside the target, renamed
// over the target only when every write, the flush and the close succeeded, so a failed export
// never leaves a torn file nor loses the one it was meant to replace. Numbers are written in the
// "C" locale. The text is gathered in a block and handed to a writer thread of the file's own, which
// writes it while the next block fills and starts the disk on it at once: a file of millions of
// lines costs a few hundred writes, made beside its formatting, and its commit waits for little more
// than the last block.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>

#include "core/reporting.h"
#include "core/safe_file.h"

// ',' for a name of at least five characters ending in ".csv" (any case), else a blank.
char export_separator(const char* path);

class EXPORT_FILE {
 public:
  EXPORT_FILE() = default;
  EXPORT_FILE(const EXPORT_FILE&) = delete;
  EXPORT_FILE& operator=(const EXPORT_FILE&) = delete;
  ~EXPORT_FILE() { stop_writer(); }

  // Creates the temporary file; reports "Could not open %s for writing" at the failure level.
  bool open(const char* path);
  // Formatted text in the "C" locale; false once any write has failed (a failure of the system
  // shows once the block after the one that holds the text is handed on, at the latest in the
  // commit).
  bool printf(const char* fmt, ...) VARNEX_PRINTF(2, 3);
  bool write(const void* data, size_t size);
  // Room for up to size bytes (at most 4096) that the caller writes in place and then keeps
  // with keep(); null once any write has failed.
  char* room(size_t size);
  void keep(size_t size) { used += size; }
  // One point: "%.16lE, %.16lE\n" with a comma separator, else "%.16lE %.16lE\n".
  bool point(double a, double b, char separator);
  // Flushes, closes and renames over the target; false (target untouched) when anything failed,
  // errno then holding the first failure's error.
  bool commit();
  // The same, but the file takes the target's name only while nothing bears it: false with errno
  // EEXIST when something is there.
  bool commit_new();
  // Drops the temporary file; the target stays as it was.
  void discard();

 private:
  static constexpr size_t BLOCK_SIZE = size_t{1} << 20;

  // Commits, renaming over the target or, without replace, taking only a free name.
  bool finish(bool replace);
  // Notes the first error (EIO for none known) and refuses what follows; false. The caller reports.
  bool note_error(int error);
  // Hands the block to the writer thread and takes the other one to fill; false once a write
  // has failed.
  bool hand_on();
  // Waits until the writer thread has written what it was handed; false, noting its error, when a
  // write failed.
  bool wait_for_writer();
  // The writer thread: writes each block it is handed until it is told to end.
  void write_blocks();
  void stop_writer();

  SAFE_FILE file;
  std::unique_ptr<char[]> block;     // being filled
  std::unique_ptr<char[]> written;   // being written by the writer thread
  size_t used = 0;
  bool ok = false;
  int first_error = 0;
  std::thread writer;
  std::mutex mutex;
  std::condition_variable changed;
  size_t handed = 0;            // bytes of `written` still to write; under mutex
  int writer_error = 0;         // the error of the writer's failed write; under mutex
  bool ending = false;          // under mutex
};
