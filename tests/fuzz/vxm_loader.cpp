// The measurement-file loader over arbitrary bytes: the load runs on the calling thread as the
// loader thread runs it (attributes applied, deviation steps taken), then the plot must hold
// within its bounds and end in a known state.
#include "fuzz/fuzz_input.h"
#include "fuzz/plot_invariants.h"
#include "model/vxm_loader.h"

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
  std::snprintf(s.path, sizeof s.path, "%s", file.hold(data, size));
  s.command = CMD_LOAD;
  vxm_loader_thread(&s);
  s.command = CMD_IDLE;
  FUZZ_CHECK(s.state == STATE_COMPLETE || s.state == STATE_DRIVER_ERRORS || s.state == STATE_FAILED);
  check_plot(s);
  return 0;
}
