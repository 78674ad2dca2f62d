// Whole Nordane runs: the built plug-in in the real host, the simulated 6640A streaming through
// the USB simulator, and the host's records checked against closed forms computed here.
#include <cmath>

#include "nordane_harness.h"

TEST_F(NordaneHost, ExploratoryRun) {
  plug("decimation 3300\nsource 0 10e6 0\nsource 1 10e6 0\n");
  ConsoleCapture console;
  ASSERT_TRUE(start({{"Decimation", "3300"}, {"Measure PM Noise", "False"}, {"Measure AM Noise", "False"}}));
  SOURCE& s = *first_plot();
  wait_for([&] { SOURCE_LOCK hold(s); return s.P[0] && s.P[0]->count > 2000; }, 20);
  s.stop_thread();
  std::printf("%s\nbus %.1f s\n", console.take().c_str(), bus_seconds());
}
