// Many runs started and ended every way a run can end, one after another: every thread is gone
// afterwards, every context released and every request deleted exactly once. Built with
// ThreadSanitizer by scripts/test.
#include "sim_harness.h"

namespace {

int stress_cycles() {
  const char* text = std::getenv("VXL_STRESS_CYCLES");
  return text != nullptr ? std::atoi(text) : 100;
}

bool no_wait(WORKER_THREAD& worker, uint32_t) { return worker.ended(); }

int cancelled_contexts = 0;
void release_context(void*) { cancelled_contexts++; }
unsigned never_runs(void*) { return 0; }

bool init_and_cancel(VXL_ACQ* request, VXL_WINDOW, const VXL_STORE*, unsigned) {
  if (VX_init_acquisition(request, "Stress", 2, never_runs, request, release_context, 0)) VX_cancel_acquisition(request);
  return false;
}

}  // namespace

TEST_F(SimHost, MixedRunsLeaveNothingBehind) {
  DRIVER_RECORD canceller{};
  canceller.in_use = 1;
  canceller.acquire = init_and_cancel;
  ConsoleCapture console;
  const int cycles = stress_cycles();
  int started = 0;
  for (int i = 0; i < cycles; i++) {
    const int kind = i % 5;
    if (kind == 3) {
      call_acquire_entry(&canceller, nullptr, 0, nullptr, -1);
      continue;
    }
    const std::map<std::string, std::string> options[] = {
        {{"Duration", "20"}},
        {{"Duration", "10000"}, {"Paced", "True"}},
        {{"Duration", "10000"}, {"Paced", "True"}},
        {},
        {{"Deaf", "True"}, {"Stability Channel Count", "2"}},
    };
    ASSERT_TRUE(start(options[kind]));
    started++;
    SOURCE& owner = *first_plot();
    switch (kind) {
      case 0:
        ASSERT_TRUE(wait_final(owner));
        break;
      case 1:
        ASSERT_TRUE(wait_for([&] { return owner.state == STATE_WORKING; }));
        break;
      case 2:
        VX_set_thread_command(owner.acq, VXL_CMD_ABORT);
        ASSERT_TRUE(wait_final(owner));
        break;
      case 4:
        worker_wait = no_wait;
        break;
    }
    last_warning_ms = 0;
    reap(owner);
    worker_wait = worker_wait_real;
    ASSERT_TRUE(wait_for([&] { return VX_available_slots() + count_loaded_sources() == MAX_SOURCES; }));
    for (int p = count_loaded_sources() - 1; p >= 0; p--) close_plot_in_order(source_at_display_position(p));
  }
  const std::string text = console.take();
  EXPECT_EQ(occurrences(text, "Simulated run released"), static_cast<size_t>(started));
  EXPECT_EQ(cancelled_contexts, cycles / 5 + (cycles % 5 > 3 ? 1 : 0));
  EXPECT_EQ(occurrences(text, "Deleting VXL_ACQ"), static_cast<size_t>(started + cancelled_contexts));
  EXPECT_TRUE(wait_for([&] { return thread_count() <= threads_before; }));
  EXPECT_EQ(VX_available_slots(), MAX_SOURCES);
}
