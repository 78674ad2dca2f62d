// The slot's console, noise-stage range, spur tests, script binding, yielding recompute, and
// what it sets up and expires for its estimators.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <pthread.h>
#include <string>

#include "model/deviation_autoscale_hold.h"
#include "model/development_mode.h"
#include "model/script_slot.h"
#include "model/slot_measurement.h"
#include "model/source.h"

TEST(SourceConsole, LongTextWrapsAndCarriageReturnOverwrites) {
  auto s = std::make_unique<SOURCE>();
  std::string text(200, 'a');
  s->console_printf("%s", text.c_str());
  EXPECT_EQ(std::strlen(s->console[22]), 158u);
  EXPECT_EQ(std::strlen(s->console[23]), 42u);
  s->console_printf("abc\rX");
  EXPECT_STREQ(s->console[23], "Xbc");
  s->console_printf("line\n");
  EXPECT_STREQ(s->console[22], "line");
  EXPECT_STREQ(s->console[23], "");
  s->clear_console();
  for (const auto& line : s->console) EXPECT_STREQ(line, "");
}

TEST(SourceNoise, StageVisibleRange) {
  auto s = std::make_unique<SOURCE>();
  s->FPN.n_stages = 1;
  s->FPN.updated = {1};
  s->FPN.n_points = {1000};
  s->FPN.first_visible = {520};
  s->FPN.last_visible = {900};
  int first = 0, count = 0, span = 0;
  ASSERT_TRUE(s->PN_stage_visible_range(0, &first, &count, &span, false));
  EXPECT_EQ(first, 500);
  EXPECT_EQ(count, 500);
  EXPECT_EQ(span, 500);
  ASSERT_TRUE(s->PN_stage_visible_range(0, &first, &count, nullptr, true));
  EXPECT_EQ(first, 520);
  EXPECT_EQ(count, 381);
  s->FPN.updated = {0};
  EXPECT_FALSE(s->PN_stage_visible_range(0, &first, &count, &span, false));
  // Nothing to show, and no abort: visible bins beyond the stage, and the empty upper half of a
  // one-bin two-sided stage.
  s->FPN.updated = {1};
  s->FPN.last_visible = {1000};
  EXPECT_FALSE(s->PN_stage_visible_range(0, &first, &count, &span, true));
  s->FPN.n_points = {1};
  s->FPN.first_visible = {0};
  s->FPN.last_visible = {1};
  EXPECT_FALSE(s->PN_stage_visible_range(0, &first, &count, &span, false));
}

TEST(SourceNoise, FlattenedSpurBoundaries) {
  auto s = std::make_unique<SOURCE>();
  SPUR_TABLE& t = s->PN_spurs;
  t.count = 3;
  std::strcpy(t.label[0], "(flattened)");
  t.offset_Hz[0] = -1000;   // centre 1000 Hz
  t.lower_width_Hz[0] = 100;
  t.upper_width_Hz[0] = 50;
  t.offset_Hz[1] = -900;    // exactly centre - lower half-span
  t.offset_Hz[2] = 1050.001;
  EXPECT_TRUE(s->is_flattened_pm_spur(1));
  EXPECT_FALSE(s->is_flattened_pm_spur(2));
  EXPECT_FALSE(s->is_flattened_am_spur(1));
}

TEST(SourceScripts, BoundScriptIsTheFirstLiveOne) {
  reset_all_script_slots();
  auto s = std::make_unique<SOURCE>();
  for (int i : {2, 4, 6}) {
    script_slots[i].in_use = 1;
    script_slots[i].bound_plot = s.get();
  }
  script_slots[2].terminated = 1;
  EXPECT_EQ(s->find_bound_script(), &script_slots[4]);
  s->unbind_scripts();
  EXPECT_EQ(s->find_bound_script(), nullptr);
  EXPECT_EQ(script_slots[2].bound_plot, s.get());   // terminated slots are the engine's to clear
  reset_all_script_slots();
}

TEST(SourceRecords, PhaseDataNeedsThreePoints) {
  auto s = std::make_unique<SOURCE>();
  EXPECT_FALSE(s->has_phase_record());
  s->n_records = 1;
  s->record_length = 10;
  ASSERT_TRUE(s->create_phase_records());
  s->P[0]->add_sample(0, FullMode::refuse, false);
  s->P[0]->add_sample(0, FullMode::refuse, false);
  EXPECT_FALSE(s->has_phase_data());
  s->P[0]->add_sample(0, FullMode::refuse, false);
  EXPECT_TRUE(s->has_phase_data());
}

namespace {

uint32_t fake_now = 0;
uint32_t fast_clock() { return fake_now += 100; }   // every check finds the budget spent
SOURCE* yielding_slot = nullptr;
int yields = 0;
int depth_while_yielding = -1;
char yielding_thread_name[16] = {};
void record_sleep(uint32_t) {
  yields++;
  pthread_getname_np(pthread_self(), yielding_thread_name, sizeof(yielding_thread_name));
  depth_while_yielding = yielding_slot->lock_count;
  // The lock is free: another thread can take it.
  std::thread([] {
    EXPECT_TRUE(yielding_slot->lock.try_lock());
    yielding_slot->lock.unlock();
  }).join();
}
int zero_random() { return 0; }

}  // namespace

TEST(SourceRefresh, RecomputeYieldsTheLockWithItsCounter) {
  RECOMPUTE_TIMING saved = recompute_timing;
  recompute_timing = {fast_clock, record_sleep, zero_random};
  auto s = std::make_unique<SOURCE>();
  s->attributes.adddbl("Sample Interval", nullptr, "1");
  s->attributes.addnum("Trace History", nullptr, "1");
  s->attributes.adddbl("Duration", nullptr, "200");
  s->attributes.addnum("Duration Type", nullptr, "0");
  s->apply_attributes(true);
  s->n_records = 1;
  ASSERT_TRUE(s->create_phase_records());
  for (int i = 0; i < 200; i++) s->P[0]->add_sample(i % 3 * 1e-9, FullMode::refuse, false);
  ASSERT_TRUE(s->create_deviation_arrays());
  yielding_slot = s.get();
  ASSERT_TRUE(s->start_refresh());
  s->hSourceThread->join();
  recompute_timing = saved;
  EXPECT_EQ(s->state, STATE_COMPLETE);
  EXPECT_GT(yields, 0);
  EXPECT_EQ(depth_while_yielding, 0);
  EXPECT_STREQ(yielding_thread_name, "Refresh thread");
  EXPECT_EQ(s->lock_count, 0);
  EXPECT_EQ(s->deviations.ADEV[0]->pos(), 200);
  EXPECT_EQ(s->stop_thread(), STATE_COMPLETE);
}

TEST(SourceEstimators, DevelopmentModeGivesMtieTheMeasurementsDensity) {
  const uint8_t saved = dev_mode;
  for (uint8_t mode : {0, 1}) {
    dev_mode = mode;
    auto s = measurement(1000, 29);
    ASSERT_TRUE(s->deviations.created());
    const int full = BIN_ARRAY::count_bins(29, 1000);
    EXPECT_EQ(s->deviations.MTIE[0]->density(), mode ? 29 : 4);
    EXPECT_EQ(s->deviations.MTIE[0]->n_bins(), mode ? full : BIN_ARRAY::count_bins(4, 1000));
    EXPECT_EQ(s->deviations.ADEV[0]->n_bins(), full);
  }
  dev_mode = saved;
}

namespace {

double held_clock() { return 100.0; }

}  // namespace

TEST(SourceAutoscaleHold, ResetRefreshAndExtentsExpireIt) {
  const AXIS_CLOCK saved = set_axis_clock(held_clock);
  struct Case {
    const char* operation;
    void (*run)(SOURCE&);
  } cases[] = {
      {"reset", [](SOURCE& s) { s.reset(); }},
      {"start_refresh",
       [](SOURCE& s) {
         ASSERT_TRUE(s.start_refresh());
         s.stop_thread();
       }},
      {"update_extents", [](SOURCE& s) { s.update_extents(); }},
  };
  for (const Case& c : cases) {
    auto s = measurement(1000, 29);
    last_graph_view = 'a';
    t_last_narrowing = 99.0;
    t_last_widening = 98.0;
    c.run(*s);
    EXPECT_EQ(last_graph_view, 0) << c.operation;
    EXPECT_EQ(t_last_narrowing, 100.0 - AXIS_HYSTERESIS_S) << c.operation;
    EXPECT_EQ(t_last_widening, 100.0 - AXIS_HYSTERESIS_S) << c.operation;
  }
  set_axis_clock(saved);
}
