// The HP 3048A result-file import over arbitrary bytes, into an empty plot as the import command
// does; the plot must hold within its bounds afterwards.
#include "fuzz/fuzz_input.h"
#include "fuzz/plot_invariants.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static FUZZ_FILE file;
  static const std::unique_ptr<SOURCE> plot = [] {
    silence_console();
    return std::make_unique<SOURCE>();
  }();
  SOURCE& s = *plot;
  s.close();
  s.reset();
  s.import_hp3048a(file.hold(data, size));
  check_plot(s);
  return 0;
}
