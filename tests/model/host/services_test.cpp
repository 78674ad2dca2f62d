// The services on a run's plots, called as a plug-in calls them: indices out of range write
// nothing, address services hand out the host's tables, the cross-run pair, sleeping in slices,
// the setup mailbox, options becoming attributes, and the saved measurement script.
#include "sim_harness.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "model/aux_traces.h"
#include "model/host/sample_services.h"
#include "model/host/setup_requests.h"
#include "model/host/setup_services.h"
#include "model/script_slot.h"
#include "tree_paths.h"

namespace {

unsigned idle_body(void*) { return 0; }

// A run initialised on the test's thread and never started; the services work on its plots.
class RunPlots : public SimHost {
 protected:
  VXL_ACQ* init(int channels, int flags, SCRIPT_SLOT* script = nullptr) {
    request = new VXL_ACQ;
    request->script = script;
    EXPECT_TRUE(VX_init_acquisition(request, "Test", channels, idle_body, nullptr, nullptr, flags));
    return request;
  }
  void TearDown() override {
    if (request != nullptr && request->channel_plots[0] != nullptr) VX_cancel_acquisition(request);
    SimHost::TearDown();
  }
  VXL_ACQ* request = nullptr;
};

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// What SOURCE::stop_thread does to a run whose thread did not end in time.
void give_up(VXL_ACQ* request) { request->abandoned = true; }

}  // namespace

TEST_F(RunPlots, BadIndicesWriteNothing) {
  init(1, 0);
  ASSERT_TRUE(VX_alloc_timing_records(request));
  SOURCE& s = *request->channel_plots[0];
  for (int c : {-1, 1, 9, 1000}) {
    VX_process_acquired_phase_diff_sample(request, c, 1.0);
    VX_process_acquired_freq_sample(request, c, 1.0);
    VX_process_acquired_freq_diff_sample(request, c, 1.0);
    VX_process_acquired_timestamp(request, c, 1.0, 0);
    VX_process_plot_phase_diff_sample(request, c, 0, 0);
    EXPECT_FALSE(VX_set_channel_parameter(request, c, "Driver", "x", false));
  }
  EXPECT_EQ(s.P[0]->count, 0);
  ASSERT_TRUE(VX_alloc_FPN_records(request, VXL_FPN_PN | VXL_FPN_RAW_PN, 1, 1));
  ASSERT_TRUE(VX_alloc_FPN_stage_records(request, 0, 16, 0, 15, nullptr));
  EXPECT_FALSE(VX_alloc_FPN_stage_records(request, 1, 16, 0, 15, nullptr));
  EXPECT_FALSE(VX_alloc_FPN_stage_records(request, -1, 16, 0, 15, nullptr));
  double* marker = reinterpret_cast<double*>(0x1);
  double *pn = marker, *am = marker, *frq = marker, *raw_pn = marker;
  for (int stage : {-1, 1, 7}) {
    VX_FPN_stage_records(request, stage, nullptr, nullptr, &pn, nullptr, nullptr, nullptr, nullptr);
    VX_FPN_stage_raw_channel_records(request, stage, 0, &frq, &raw_pn);
    EXPECT_FALSE(VX_FPN_stage_visible_range(request, stage, nullptr, nullptr, nullptr));
  }
  VX_FPN_stage_raw_channel_records_ex(request, 0, 1, &frq, &raw_pn, &am);
  EXPECT_EQ(pn, marker);
  EXPECT_EQ(raw_pn, marker);
  // Present columns are handed out, absent ones leave the pointer as it was.
  VX_FPN_stage_records(request, 0, nullptr, nullptr, &pn, nullptr, &am, nullptr, nullptr);
  VX_FPN_stage_raw_channel_records_ex(request, 0, 0, &frq, &raw_pn, nullptr);
  EXPECT_NE(pn, marker);
  EXPECT_EQ(am, marker);
  EXPECT_EQ(frq, marker);
  EXPECT_NE(raw_pn, marker);
}

TEST_F(RunPlots, AddressServicesHandOutTheHostTables) {
  init(1, 0);
  SOURCE& s = *request->channel_plots[0];
  EXPECT_EQ(VX_FPN_spur_records(request, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            300);
  double *levels, *offsets, *upper, *lower, *upper_noise, *lower_noise;
  char** labels;
  int* count;
  EXPECT_EQ(VX_FPN_spur_records(request, &levels, &offsets, &upper, &lower, &upper_noise, &lower_noise, &labels,
                                &count, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            300);
  EXPECT_EQ(upper, s.PN_spurs.upper_width_Hz);
  EXPECT_EQ(lower, s.PN_spurs.lower_width_Hz);
  EXPECT_EQ(labels, s.PN_spurs.label);
  EXPECT_EQ(count, &s.PN_spurs.count);
  double *floor_levels, *am_offsets;
  EXPECT_EQ(VX_FPN_floor_records(request, &floor_levels, nullptr, nullptr, nullptr, &am_offsets, nullptr), 4096);
  EXPECT_EQ(floor_levels, s.PN_floor.level_dBc);
  EXPECT_EQ(am_offsets, s.AM_floor.offset_Hz);
  VXL_ACQ empty;
  EXPECT_EQ(VX_FPN_floor_records(&empty, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_TRUE(VX_timing_acquisition_done(&empty));
  EXPECT_TRUE(VX_acquisition_done(&empty));
}

TEST_F(RunPlots, CrossRunFilesBothRecordsOnTheSecondChannel) {
  init(2, VXL_CROSS_RUN);
  ASSERT_EQ(count_loaded_sources(), 1);
  KVSTORE<KVAL> options;
  options.addnum("Trace History", nullptr, "1");
  options.addnum("Duration Type", nullptr, "0");
  options.adddbl("Duration", nullptr, "10");
  const STORE_VIEW view(options);
  VX_update_acquisition_parameters(request, &view);
  ASSERT_TRUE(VX_alloc_timing_records(request));
  SOURCE& s = *request->channel_plots[0];
  ASSERT_TRUE(VX_acquisition_gate(request));
  VX_process_acquired_phase_diff_sample(request, 0, 1e-9);
  EXPECT_EQ(s.P[0]->count, 0);
  EXPECT_EQ(s.P[1]->count, 0);
  VX_process_acquired_phase_diff_sample(request, 1, 2e-9);
  EXPECT_EQ(s.P[0]->count, 1);
  EXPECT_EQ(s.P[1]->count, 1);
}

TEST_F(RunPlots, AuxValuesReachOnlyTracesTheirPlotsAllocated) {
  init(2, 0);
  SOURCE& first = *request->channel_plots[0];
  SOURCE& second = *request->channel_plots[1];
  {
    SOURCE_LOCK hold(first);
    first.aux_traces.alloc("Oven", "%.2f", "C", 0, 0, 1, 1, 0);
  }
  ASSERT_TRUE(VX_acquisition_gate(request));
  ConsoleCapture console;
  VX_process_lin_aux_channel_float(request, "Oven", 1.5, 20);
  VX_process_lin_aux_channel_string(request, "Oven", 2.5, "21.25 C");
  VX_process_lin_aux_channel_string(request, "Oven", 3.5, "no number");
  const std::string text = console.take();
  EXPECT_EQ(first.aux_traces.find("Oven")->y, (std::vector<double>{20, 21.25}));
  EXPECT_EQ(second.aux_traces.find("Oven"), nullptr);
  EXPECT_NE(text.find("Aux ch 0 Oven 1.5 s: 20.00"), std::string::npos) << text;
  EXPECT_NE(text.find("Aux ch 0 Oven 2.5 s: 21.25 C"), std::string::npos) << text;
  EXPECT_EQ(occurrences(text, "  Error: tried to write to unallocated aux channel Oven"), 2u) << text;
}

TEST_F(SimHost, SleepGoesInSlices) {
  struct Case {
    int ms, slices, slice;
  } cases[] = {{1000, 50, 20}, {100, 10, 10}, {2000, 50, 40}, {0, 0, 0}, {-5, 0, 0}};
  static std::vector<int> slept;
  host_clock.sleep_ms = [](int t) { slept.push_back(t); };
  for (const Case& c : cases) {
    slept.clear();
    VX_sleep(c.ms, nullptr);
    EXPECT_EQ(static_cast<int>(slept.size()), c.slices) << c.ms;
    for (int t : slept) EXPECT_EQ(t, c.slice);
  }
  // Serving pumps at most once per interval however often it is called.
  static int pumps = 0;
  host_hooks.pump_messages = [] { pumps++; };
  FakeClock::ms = 1000;
  for (int i = 0; i < 50; i++) {
    VX_serve(100, nullptr);
    FakeClock::ms += 10;
  }
  host_hooks.pump_messages = nullptr;
  EXPECT_EQ(pumps, 5);
}

TEST_F(RunPlots, ListOptionsGiveEachChannelItsElement) {
  init(3, 0);
  for (SOURCE* p : request->channel_plots) {
    if (p != nullptr) p->attributes.adddbl("Input Amplitude", nullptr, "99");
  }
  struct Case {
    const char* list;
    const char* expected[3];
  } cases[] = {{"10, -3,7", {"10", "-3", "7"}}, {"10", {"10", "99", "99"}}};
  for (const Case& c : cases) {
    for (SOURCE* p : request->channel_plots) {
      if (p != nullptr) p->attributes.find("Input Amplitude")->set_text("99");
    }
    KVSTORE<KVAL> options;
    options.addstr("Multichannel Input dBm", nullptr, c.list, 0x2);
    const STORE_VIEW view(options);
    EXPECT_TRUE(VX_update_acquisition_parameters(request, &view));
    for (int i = 0; i < 3; i++) {
      EXPECT_STREQ(request->channel_plots[i]->attributes.find("Input Amplitude")->str(), c.expected[i]) << c.list;
    }
  }
}

TEST_F(RunPlots, MailboxCarriesARequestAndALateReply) {
  SCRIPT_SLOT& slot = script_slots[1];
  slot.in_use = 1;
  slot.has_setup_handler = 1;
  init(1, 0, &slot);
  SOURCE& owner = *request->channel_plots[0];
  SETUP_MAILBOX plugin{};
  EXPECT_FALSE(VX_setup_in_progress(request, &plugin));   // no setup phase yet
  VX_set_thread_state(request, VXL_STATE_SETUP);
  EXPECT_EQ(owner.pending_event, VXL_STATE_SETUP);
  ASSERT_TRUE(post_setup_request(owner, 1, 0, 0, "Input Freq"));
  ASSERT_TRUE(VX_setup_in_progress(request, &plugin));
  EXPECT_EQ(plugin.command, 1);
  EXPECT_STREQ(plugin.name, "Input Freq");
  EXPECT_EQ(plugin.argument, 512);
  EXPECT_FALSE(take_setup_reply(owner, nullptr));
  // The script gave up waiting; the reply still lands in the plot's own buffer.
  std::snprintf(plugin.reply, 512, "10000000");
  plugin.reply_ready = 1;
  ASSERT_TRUE(VX_setup_in_progress(request, &plugin));
  EXPECT_EQ(plugin.request_pending, 1);   // the plug-in's copy: reply taken
  SETUP_MAILBOX reply{};
  ASSERT_TRUE(take_setup_reply(owner, &reply));
  EXPECT_STREQ(reply.reply, "10000000");
  EXPECT_EQ(reply.reply, owner.mailbox_reply);
  {
    std::lock_guard<std::mutex> mail(owner.mailbox_lock);
    owner.setup_open = 0;
  }
  EXPECT_FALSE(VX_setup_in_progress(request, &plugin));
  // A script without a setup handler is never asked.
  slot.has_setup_handler = 0;
  {
    std::lock_guard<std::mutex> mail(owner.mailbox_lock);
    owner.setup_open = 1;
  }
  EXPECT_FALSE(VX_setup_in_progress(request, &plugin));
  VX_cancel_acquisition(request);   // deletes the request
  request = nullptr;
  SCRIPT_SLOT::reset(&slot);
}

// A thread given up on that reports a state and asks at the gate changes neither the run's state
// nor its event, opens no setup phase, and is told to stop at the gate.
TEST_F(RunPlots, AGivenUpThreadsStateAndGateChangeNothing) {
  init(1, 0);
  SOURCE& owner = *request->channel_plots[0];
  VX_set_thread_state(request, VXL_STATE_STARTING);
  give_up(request);
  EXPECT_EQ(VX_set_thread_state(request, VXL_STATE_SETUP), STATE_STARTING);
  EXPECT_FALSE(VX_acquisition_gate(request));
  EXPECT_EQ(owner.state, STATE_STARTING);
  EXPECT_EQ(owner.pending_event, STATE_STARTING);
  EXPECT_EQ(owner.setup_open, 0);
}

// Each service of a run the host gave up on leaves both plots as they were and hands out no
// address: its samples, aux values, records, parameters and setup requests reach no plot.
TEST_F(RunPlots, AGivenUpRunsServicesTouchNoPlot) {
  SCRIPT_SLOT& slot = script_slots[1];
  slot.in_use = 1;
  slot.has_setup_handler = 1;
  init(2, 0, &slot);
  SOURCE* plots[] = {request->channel_plots[0], request->channel_plots[1]};
  KVSTORE<KVAL> length;
  length.addnum("Duration Type", nullptr, "0");
  length.adddbl("Duration", nullptr, "10");
  const STORE_VIEW length_view(length);
  VX_update_acquisition_parameters(request, &length_view);
  ASSERT_TRUE(VX_alloc_timing_records(request));
  ASSERT_TRUE(VX_alloc_FPN_records(request, VXL_FPN_PN | VXL_FPN_RAW_PN, 1, 1));
  ASSERT_TRUE(VX_alloc_FPN_stage_records(request, 0, 16, 0, 15, nullptr));
  uint8_t* updated = nullptr;
  VX_FPN_stage_records(request, 0, &updated, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(updated, nullptr);
  *updated = 1;
  ASSERT_TRUE(VX_FPN_stage_visible_range(request, 0, nullptr, nullptr, nullptr));
  VX_alloc_lin_aux_channel(request, "Oven", "%.1f", "C", 0, 0, 1, 1);
  VX_set_thread_state(request, VXL_STATE_SETUP);
  SETUP_MAILBOX mailbox{};
  ASSERT_TRUE(VX_setup_in_progress(request, &mailbox));
  ASSERT_TRUE(VX_acquisition_gate(request));
  for (int c : {0, 1}) VX_process_acquired_phase_diff_sample(request, c, 1e-9);
  VX_process_lin_aux_channel_float(request, "Oven", 1, 20);
  const double mjd = plots[0]->mjd;

  give_up(request);
  for (int c : {0, 1}) {
    VX_process_acquired_phase_diff_sample(request, c, 2e-9);
    VX_process_acquired_freq_sample(request, c, 1e7);
    VX_process_acquired_freq_diff_sample(request, c, 1e-9);
    VX_process_acquired_timestamp(request, c, 1.0, 0);
    VX_process_plot_phase_diff_sample(request, c, 0, 1);
    EXPECT_FALSE(VX_set_channel_parameter(request, c, "Driver", "Given up", false));
  }
  VX_process_lin_aux_channel_float(request, "Oven", 2, 21);
  VX_process_lin_aux_channel_string(request, "Oven", 3, "22");
  VX_alloc_lin_aux_channel(request, "Fan", "%.0f", "rpm", 0, 0, 1, 1);
  VX_set_MJD(request, mjd + 1);
  KVSTORE<KVAL> options;
  options.addstr("Driver", nullptr, "Given up");
  const STORE_VIEW view(options);
  VX_update_acquisition_parameters(request, &view);
  EXPECT_FALSE(VX_setup_in_progress(request, &mailbox));
  EXPECT_TRUE(VX_timing_acquisition_done(request));
  EXPECT_TRUE(VX_acquisition_done(request));
  for (SOURCE* plot : plots) {
    EXPECT_EQ(plot->P[0]->count, 1);
    EXPECT_EQ(plot->aux_traces.find("Oven")->points(), 1);
    EXPECT_EQ(plot->aux_traces.find("Fan"), nullptr);
    EXPECT_EQ(plot->mjd, mjd);
    EXPECT_STREQ(plot->attributes.find("Driver")->str(), "Test");
  }

  EXPECT_FALSE(VX_alloc_FPN_records(request, VXL_FPN_AM, 2, 0));
  EXPECT_FALSE(VX_alloc_FPN_stage_records(request, 0, 8, 0, 7, nullptr));
  EXPECT_EQ(plots[0]->FPN.n_stages, 1);
  EXPECT_EQ(plots[0]->FPN.n_points[0], 16);
  EXPECT_FALSE(VX_FPN_stage_visible_range(request, 0, nullptr, nullptr, nullptr));
  double* marker = reinterpret_cast<double*>(0x1);
  double *pn = marker, *frq = marker, *raw_pn = marker, *levels = marker, *spur_levels = marker;
  uint8_t* no_updated = nullptr;
  VX_FPN_stage_records(request, 0, &no_updated, nullptr, &pn, nullptr, nullptr, nullptr, nullptr);
  VX_FPN_stage_raw_channel_records(request, 0, 0, &frq, &raw_pn);
  EXPECT_EQ(VX_FPN_floor_records(request, &levels, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(VX_FPN_spur_records(request, &spur_levels, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            0);
  EXPECT_EQ(no_updated, nullptr);
  for (double* out : {pn, frq, raw_pn, levels, spur_levels}) EXPECT_EQ(out, marker);
  EXPECT_FALSE(VX_alloc_timing_records(request));
  VX_cancel_acquisition(request);   // deletes the request
  request = nullptr;
  SCRIPT_SLOT::reset(&slot);
}

TEST(MeasurementScript, WrittenAsTheGoldenFile) {
  KVSTORE<KVAL> options;
  options.addnum("Duration Type", nullptr, "2", 0x2);
  options.adddbl("Duration", nullptr, "30", 0x2);
  options.addstr("Notes", nullptr, "say \"hi\" \\ bye", 0x2);
  options.addstr("Device ID", nullptr, "58526", 0x2);
  options.addstr("$private", nullptr, "x", 0x2);
  options.addstr("Not a parameter", nullptr, "y", 0);
  options.addstr("Never saved", nullptr, "z", 0x2, KVF_NOT_SAVED);
  const STORE_VIEW view(options);
  FILE* f = std::tmpfile();
  ASSERT_TRUE(write_measurement_script(f, "Simulated phase source ...", view));
  std::rewind(f);
  std::string text;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
  std::fclose(f);
  EXPECT_EQ(text, file_text(VARNEX_FIXTURES_DIR "/host/measurement_script.js"));
}

TEST_F(SimHost, SavedScriptKeepsTheOldFileWhenTheWriteFails) {
  const std::string path = (std::filesystem::temp_directory_path() / "vxl_saved_script.js").string();
  { std::ofstream(path) << "old\n"; }
  static std::string chosen;
  chosen = path;
  host_hooks.choose_script_save_path = [](char* out, int size, const char*) {
    std::snprintf(out, static_cast<size_t>(size), "%s", chosen.c_str());
    return true;
  };
  KVSTORE<KVAL> options;
  options.adddbl("Duration", nullptr, "30", 0x2);
  const STORE_VIEW view(options);
  ConsoleCapture console;
  EXPECT_TRUE(VX_save_acquisition_parameters(nullptr, "Test", &view));
  EXPECT_NE(file_text(path).find("AcqSetParam(\"Duration\", \"30\");"), std::string::npos);
  // A folder that cannot be written: the old file stays and the save reports false.
  chosen = "/proc/vxl_no_such_folder/script.js";
  EXPECT_FALSE(VX_save_acquisition_parameters(nullptr, "Test", &view));
  EXPECT_NE(console.take().find("Could not open /proc/vxl_no_such_folder/script.js for writing"), std::string::npos);
  host_hooks.choose_script_save_path = nullptr;
  std::filesystem::remove(path);
}

TEST(AuxValueFormat, OnlyOneConversionOfADoubleIsUsed) {
  const struct {
    const char* format;
    const char* used;
  } cases[] = {
      {"%.2lf", "%.2lf"},      {"%+08.3e C", "%+08.3e C"}, {"%G%%", "%G%%"},  {"%s", "%g"},
      {"%d", "%g"},            {"%f %f", "%g"},            {"no value", "%g"}, {"%n", "%g"},
      {"%.2f%", "%g"},         {"%*f", "%g"},              {nullptr, "%g"},
  };
  for (const auto& c : cases) EXPECT_STREQ(safe_value_format(c.format), c.used) << (c.format ? c.format : "null");
}
