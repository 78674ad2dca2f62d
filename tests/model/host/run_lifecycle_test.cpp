// The request's life around an acquire entry: a run left initialised is cancelled by the host
// call that created the request, a cancel releases the unstarted thread at once, a refused or
// failed init leaves nothing behind and never calls the destroy callback.
#include "sim_harness.h"

namespace {

int destroyed = 0;
int thread_ran = 0;
void count_destroy(void*) { destroyed++; }
unsigned body(void*) {
  thread_ran++;
  return 0;
}

enum class Entry { init_only, init_and_cancel, zero_channels, too_many_channels, into_selected_multichannel };
Entry behaviour = Entry::init_only;
bool init_result = false;

bool test_acquire(VXL_ACQ* request, VXL_WINDOW, const VXL_STORE*, unsigned flags) {
  int context = 0;
  switch (behaviour) {
    case Entry::init_only:
      init_result = VX_init_acquisition(request, "Test", 2, body, &context, count_destroy, 0);
      return true;   // claims the run but never starts it
    case Entry::init_and_cancel:
      init_result = VX_init_acquisition(request, "Test", 3, body, &context, count_destroy, 0);
      VX_cancel_acquisition(request);
      return false;
    case Entry::zero_channels:
      init_result = VX_init_acquisition(request, "Test", 0, body, &context, count_destroy, 0);
      return init_result;
    case Entry::too_many_channels:
      init_result = VX_init_acquisition(request, "Test", 10, body, &context, count_destroy, 0);
      return init_result;
    case Entry::into_selected_multichannel:
      init_result = VX_init_acquisition(request, "Test", 2, body, &context, count_destroy,
                                        static_cast<int>(flags) | VXL_INTO_SELECTED_PLOT);
      return init_result;
  }
  return false;
}

struct LifeCase {
  const char* title;
  Entry entry;
  bool init_ok;
  const char* message;   // expected in the console, or ""
};

}  // namespace

TEST_F(SimHost, RequestEndsOnceWhateverTheEntryDid) {
  DRIVER_RECORD record{};
  record.in_use = 1;
  record.acquire = test_acquire;
  std::snprintf(record.name, sizeof record.name, "Test");
  const LifeCase cases[] = {
      {"initialised, never started", Entry::init_only, true, "Acquisition cancelled"},
      {"cancelled after a good init", Entry::init_and_cancel, true, "Acquisition cancelled"},
      {"no channel", Entry::zero_channels, false, "Invalid channel count 0"},
      {"more channels than slots", Entry::too_many_channels, false, "Too many plots -- must close or delete at least 1 first"},
      {"multichannel into the selection", Entry::into_selected_multichannel, false,
       "Can't retrigger multichannel acquisition"},
  };
  for (const LifeCase& c : cases) {
    SCOPED_TRACE(c.title);
    ConsoleCapture console;
    last_warning_ms = 0;
    destroyed = thread_ran = 0;
    behaviour = c.entry;
    worker_wait = [](WORKER_THREAD&, uint32_t) -> bool {
      ADD_FAILURE() << "a stop waited for an unstarted thread";
      return false;
    };
    EXPECT_FALSE(call_acquire_entry(&record, nullptr, 0, nullptr, -1));
    worker_wait = worker_wait_real;
    EXPECT_EQ(init_result, c.init_ok);
    EXPECT_EQ(destroyed, c.init_ok ? 1 : 0);
    EXPECT_EQ(thread_ran, 0);
    EXPECT_EQ(count_loaded_sources(), 0);
    EXPECT_EQ(VX_available_slots(), MAX_SOURCES);
    EXPECT_TRUE(wait_for([&] { return thread_count() <= threads_before; }));
    const std::string text = console.take();
    EXPECT_NE(text.find(c.message), std::string::npos) << text;
    EXPECT_EQ(text.find("Forced thread termination"), std::string::npos);
  }
}

TEST_F(SimHost, RetriggerIntoTheSelectionReplacesItsPlot) {
  int context = 0;
  // Nothing at the selection: a free slot is taken.
  VXL_ACQ* first = new VXL_ACQ;
  ASSERT_TRUE(VX_init_acquisition(first, "Test", 1, body, &context, nullptr, VXL_INTO_SELECTED_PLOT));
  ASSERT_EQ(count_loaded_sources(), 1);
  SOURCE* plot = first->channel_plots[0];
  VX_cancel_acquisition(first);
  // Two plots; the first selected is replaced in place and stays selected.
  VXL_ACQ* a = new VXL_ACQ;
  VXL_ACQ* b = new VXL_ACQ;
  ASSERT_TRUE(VX_init_acquisition(a, "A", 1, body, &context, nullptr, 0));
  ASSERT_TRUE(VX_init_acquisition(b, "B", 1, body, &context, nullptr, 0));
  SOURCE* at0 = source_at_display_position(0);
  reap(*at0);
  select_source_position(0);
  VXL_ACQ* c = new VXL_ACQ;
  ASSERT_TRUE(VX_init_acquisition(c, "C", 1, body, &context, nullptr, VXL_INTO_SELECTED_PLOT));
  EXPECT_EQ(count_loaded_sources(), 2);
  EXPECT_EQ(source_at_display_position(0), at0);
  EXPECT_STREQ(at0->attributes.find("Driver")->str(), "C");
  EXPECT_EQ(INI_selected_source, 0);
  EXPECT_NE(plot, nullptr);
  VX_cancel_acquisition(b);
  VX_cancel_acquisition(c);
  EXPECT_EQ(count_loaded_sources(), 0);
  EXPECT_EQ(thread_ran, 0);
}
