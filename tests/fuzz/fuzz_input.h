// What every fuzz target shares: the input bytes as a file that the readers open by path (an
// anonymous in-memory file rewritten for every input), the console sent nowhere, and a check
// that stops the run with the broken invariant named.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "core/reporting.h"

#define FUZZ_CHECK(condition)                                                              \
  do {                                                                                     \
    if (!(condition)) {                                                                    \
      std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                        \
    }                                                                                      \
  } while (0)

class FUZZ_FILE {
 public:
  FUZZ_FILE() : fd(memfd_create("fuzz_input", 0))
  {
    FUZZ_CHECK(fd >= 0);
    name = "/proc/self/fd/" + std::to_string(fd);
  }
  ~FUZZ_FILE() { ::close(fd); }
  FUZZ_FILE(const FUZZ_FILE&) = delete;
  FUZZ_FILE& operator=(const FUZZ_FILE&) = delete;

  // Replaces the file's content by the bytes; the path to open.
  const char* hold(const uint8_t* data, size_t size)
  {
    FUZZ_CHECK(::ftruncate(fd, 0) == 0);
    size_t done = 0;
    while (done < size) {
      const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
      FUZZ_CHECK(n > 0);
      done += static_cast<size_t>(n);
    }
    return name.c_str();
  }

 private:
  int fd;
  std::string name;
};

// An input read as one byte of options for the run and the text after it; false when empty.
inline bool options_and_text(const uint8_t* data, size_t size, uint8_t& options, std::string& text)
{
  if (size < 1)
    return false;
  options = data[0];
  text.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
  return true;
}

// Reports go to the console as they would in the program, formatted but not kept.
inline void silence_console()
{
  static FILE* nowhere = std::fopen("/dev/null", "w");
  FUZZ_CHECK(nowhere != nullptr);
  set_console_stream(nowhere);
}
