// The file an export writes: a temporary file beside the target, renamed over the target only
// when every write, the flush and the close succeeded, so a failed export never leaves a torn
// file nor loses the one it was meant to replace. Numbers are written in the "C" locale.
#pragma once

#include <cstddef>

#include "core/reporting.h"
#include "core/safe_file.h"

// ',' for a name of at least five characters ending in ".csv" (any case), else a blank.
char export_separator(const char* path);

class EXPORT_FILE {
 public:
  // Creates the temporary file; reports "Could not open %s for writing" at the failure level.
  bool open(const char* path);
  // Formatted text in the "C" locale; false once any write has failed.
  bool printf(const char* fmt, ...) VARNEX_PRINTF(2, 3);
  bool write(const void* data, size_t size);
  // One point: "%.16lE, %.16lE\n" with a comma separator, else "%.16lE %.16lE\n".
  bool point(double a, double b, char separator);
  // Flushes, closes and renames over the target; false (target untouched) when anything failed.
  bool commit();
  // Drops the temporary file; the target stays as it was.
  void discard() { file.discard(); }

 private:
  SAFE_FILE file;
  bool ok = false;
};
