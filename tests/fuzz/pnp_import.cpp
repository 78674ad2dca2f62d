// The .PNP import over arbitrary bytes, as phase noise and as AM noise, into an empty plot as the
// import command does; the plot must hold within its bounds afterwards. A multitrace file shows a
// message box, which the armed test hooks cancel at once.
#include "fuzz/fuzz_input.h"
#include "fuzz/plot_invariants.h"
#include "platform/ui/ui_app.h"
#include "platform/ui/ui_test.h"

#include <memory>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  FUZZ_CHECK(ui_startup());
  ui_test_expect_modal([](ModalUnderTest& box) { box.cancel(); });
  silence_console();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static FUZZ_FILE file;
  static const std::unique_ptr<SOURCE> plot = std::make_unique<SOURCE>();
  SOURCE& s = *plot;
  const char* path = file.hold(data, size);
  for (bool am : {false, true}) {
    s.close();
    s.reset();
    if (am) {
      s.import_pnp_am(path);
    } else {
      s.import_pnp_pm(path);
    }
    check_plot(s);
  }
  return 0;
}
