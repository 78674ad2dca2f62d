#include "model/display_trace.h"
#include "model/nearest_index.h"
#include "model/noise_group.h"
#include "model/noise_record.h"
#include "model/spur_tables.h"
#include "model/view_letters.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <memory>

TEST(NoiseRecord, AllocatesOnlyTheFlaggedColumns) {
  FPNREC r;
  ASSERT_TRUE(r.alloc(FPN_PM | FPN_AM_FLOOR | FPN_RAW_FRQ | 0x100, 3, 2));
  const double offsets[] = {1, 2, 3, 4};
  ASSERT_TRUE(r.alloc_stage(1, 4, 1, 3, offsets));
  EXPECT_EQ(r.n_points[1], 4);
  EXPECT_EQ(r.first_visible[1], 1);
  EXPECT_EQ(r.last_visible[1], 3);
  ASSERT_NE(r.column(1, 0), nullptr);
  EXPECT_EQ(r.column(1, 0)[3], 4);
  ASSERT_NE(r.column(1, FPN_PM), nullptr);
  EXPECT_EQ(r.column(1, FPN_PM)[2], 0);   // zero-filled
  EXPECT_NE(r.column(1, FPN_AM_FLOOR), nullptr);
  EXPECT_EQ(r.column(1, FPN_AM), nullptr);
  EXPECT_EQ(r.column(1, FPN_PM_FLOOR), nullptr);
  EXPECT_EQ(r.column(0, FPN_PM), nullptr);   // stage 0 has no bins yet
  EXPECT_NE(r.raw_column(1, 1, FPN_RAW_FRQ), nullptr);
  EXPECT_NE(r.raw_column(1, 0, FPN_RAW_AM), nullptr);
  EXPECT_EQ(r.raw_column(1, 0, FPN_RAW_PM), nullptr);
  EXPECT_EQ(r.raw_column(1, 2, FPN_RAW_FRQ), nullptr);
  EXPECT_EQ(r.column(3, 0), nullptr);
  EXPECT_EQ(r.column(-1, 0), nullptr);

  r.free();
  EXPECT_EQ(r.n_stages, 3);
  EXPECT_EQ(r.flags, FPN_PM | FPN_AM_FLOOR | FPN_RAW_FRQ | 0x100);
  EXPECT_EQ(r.column(1, FPN_PM), nullptr);
  r.clear();
  EXPECT_EQ(r.n_stages, 0);
  EXPECT_EQ(r.flags, 0);
}

TEST(NoiseRecord, RefusesBadCountsAndStages) {
  FPNREC r;
  EXPECT_FALSE(r.alloc(FPN_PM, -1, 0));
  EXPECT_FALSE(r.alloc(FPN_PM, 2, -3));
  EXPECT_FALSE(r.alloc(FPN_PM, INT_MAX, 0));
  EXPECT_FALSE(r.alloc(FPN_RAW_PM, 1, FPN_MAX_RAW_CHANNELS + 1));
  ASSERT_TRUE(r.alloc(FPN_PM, 2, 0));
  EXPECT_FALSE(r.alloc_stage(2, 4, 0, 3, nullptr));
  EXPECT_FALSE(r.alloc_stage(-1, 4, 0, 3, nullptr));
  EXPECT_FALSE(r.alloc_stage(0, -4, 0, 3, nullptr));
  EXPECT_FALSE(r.alloc_stage(0, FPN_MAX_BINS + 1, 0, 3, nullptr));
  EXPECT_TRUE(r.alloc_stage(0, 0, 0, 0, nullptr));
}

TEST(NoiseRecord, CopyTakesTheLeadingUpdatedStagesOnly) {
  FPNREC src;
  ASSERT_TRUE(src.alloc(FPN_PM | FPN_AM | FPN_RAW_PM, 3, 2));
  const double offsets[] = {10, 20, 30};
  for (int st = 0; st < 3; ++st) {
    ASSERT_TRUE(src.alloc_stage(st, 3, 0, 2, offsets));
    src.column(st, FPN_PM)[1] = -100 - st;
    src.raw_column(st, 1, FPN_RAW_PM)[2] = -50 - st;
    src.averages[st] = 7 + st;
  }
  src.updated[0] = 1;
  src.updated[2] = 1;   // stage 1 is not updated: the copy stops before it

  FPNREC copy;
  ASSERT_TRUE(copy.copy(src));
  EXPECT_EQ(copy.n_stages, 3);
  EXPECT_EQ(copy.flags, src.flags);
  EXPECT_EQ(copy.updated[0], 1);
  EXPECT_EQ(copy.averages[0], 7);
  EXPECT_EQ(copy.column(0, FPN_PM)[1], -100);
  EXPECT_EQ(copy.column(0, 0)[2], 30);
  EXPECT_EQ(copy.raw_column(0, 1, FPN_RAW_PM)[2], -50);
  EXPECT_EQ(copy.updated[2], 0);
  EXPECT_EQ(copy.n_points[2], 0);
  EXPECT_EQ(copy.column(2, FPN_PM), nullptr);
  EXPECT_EQ(copy.column(1, 0), nullptr);
}

TEST(SpurAndFloorTables, CountsAreKeptWithinTheTables) {
  auto spurs = std::make_unique<SPUR_TABLE>();
  spurs->reset();
  EXPECT_EQ(spurs->last_flatten, -1);
  EXPECT_EQ(spurs->label[299], spurs->label_text[299]);
  for (int i = 0; i < 250; ++i) {
    ASSERT_TRUE(spurs->add(-80, 100.0 * (i + 1), 1, 1, -130, -130, "spur"));
  }
  // Room is counted against the entries already held.
  EXPECT_TRUE(spurs->has_room_for(50));
  EXPECT_FALSE(spurs->has_room_for(51));
  EXPECT_FALSE(spurs->has_room_for(-1));
  for (int i = 250; i < MAX_PAM_SPUR_ENTRIES; ++i) {
    ASSERT_TRUE(spurs->add(-80, 100.0 * (i + 1), 1, 1, -130, -130, "a label longer than thirty-one characters"));
  }
  EXPECT_FALSE(spurs->add(-80, 1e6, 1, 1, -130, -130, "one too many"));
  EXPECT_EQ(spurs->count, 300);
  EXPECT_STREQ(spurs->label[299], "a label longer than thirty-one ");

  // A count written out of range by a plug-in or a file is read as what the table can hold.
  auto group = std::make_unique<NOISE_GROUP>();
  spurs->count = 1000;
  EXPECT_EQ(spurs->entries(), 300);
  build_spur_list(*group, *spurs, 1e9, 0);
  EXPECT_EQ(group->n_spurs, 300);
  spurs->count = -7;
  EXPECT_EQ(spurs->entries(), 0);
  EXPECT_TRUE(spurs->has_room_for(300));

  auto floor = std::make_unique<FLOOR_TABLE>();
  floor->reset();
  floor->count = -5;
  EXPECT_EQ(floor->entries(), 5);
  EXPECT_TRUE(floor->negated());
  ASSERT_TRUE(floor->add(1000, -150));
  EXPECT_EQ(floor->count, -6);   // the writer's sign flag stays
  EXPECT_EQ(floor->offset_Hz[5], 1000);
  EXPECT_TRUE(floor->has_room_for(4090));
  EXPECT_FALSE(floor->has_room_for(4091));
  floor->count = INT_MIN;
  EXPECT_EQ(floor->entries(), 4096);
  EXPECT_FALSE(floor->add(1, 1));
  floor->count = 4096;
  floor->offset_Hz[4095] = 77;
  build_floor_list(*group, *floor);
  EXPECT_EQ(group->n_floor_entries, 4096);
  EXPECT_EQ(group->floor_offset[4095], 77);
  EXPECT_FALSE(group->floor_negated);
}

TEST(SpurAndFloorTables, SpurListKeepsFlattenedAndDistantSpurs) {
  auto spurs = std::make_unique<SPUR_TABLE>();
  spurs->reset();
  spurs->add(-70, 50, 1, 1, 0, 0, "below Spur Min Hz");
  spurs->add(-70, 500, 1, 1, 0, 0, "kept");
  spurs->add(-70, -2000, 100, 200, -140, -141, "(flattened)");   // a flattened segment 1900..2200
  spurs->add(-70, 1950, 1, 1, 0, 0, "inside the segment");
  spurs->add(-70, 5e6, 1, 1, 0, 0, "beyond the spectrum");
  EXPECT_TRUE(spurs->is_flattened(2));
  EXPECT_TRUE(spurs->is_flattened(3));
  EXPECT_FALSE(spurs->is_flattened(1));

  auto group = std::make_unique<NOISE_GROUP>();
  build_spur_list(*group, *spurs, 1e6, 100);
  ASSERT_EQ(group->n_spurs, 4);
  EXPECT_STREQ(group->spurs[0].name, "kept");
  EXPECT_FALSE(group->spurs[0].suppressed);
  EXPECT_EQ(group->spurs[1].offset, -2000);
  EXPECT_EQ(group->spurs[1].abs_offset, 2000);
  EXPECT_TRUE(group->spurs[1].suppressed);
  EXPECT_TRUE(group->spurs[2].suppressed);   // flattened
  EXPECT_EQ(group->spurs[3].offset, -5e6);
  EXPECT_TRUE(group->spurs[3].suppressed);
}

TEST(DisplayTrace, ValueAtAnOffset) {
  auto t = std::make_unique<DISPLAY_TRACE>();
  t->count = 0;
  t->n_markers = 2;
  t->marker_offset[0] = 100;
  t->marker_value[0] = -120;
  t->marker_offset[1] = 1000;
  t->marker_value[1] = -140;
  double v = 0;
  // A marker 0.5e-4 Hz away answers even without points.
  ASSERT_TRUE(noise_trace_value_at(t.get(), 1000 + 0.5e-4, &v));
  EXPECT_EQ(v, -140);
  EXPECT_FALSE(noise_trace_value_at(t.get(), 1000 + 2e-4, &v));

  t->n_markers = 0;
  const double offsets[] = {10, 20, 30, 40, 50};
  const double values[] = {DBL_MAX, -100, -110, -120, DBL_MAX};
  for (int i = 0; i < 5; ++i) {
    t->offset[i] = offsets[i];
    t->value[i] = values[i];
  }
  t->count = 5;
  struct Case {
    double f;
    bool found;
    double value;
  };
  for (const Case& c : {Case{24, true, -100}, Case{25, true, -100}, Case{26, true, -110},
                        Case{10, true, -100}, Case{9.9, false, 0}, Case{50, true, -120},
                        Case{50.1, false, 0}, Case{1e9, false, 0}}) {
    double out = 0;
    EXPECT_EQ(noise_trace_value_at(t.get(), c.f, &out), c.found) << c.f;
    if (c.found) {
      EXPECT_EQ(out, c.value) << c.f;
    }
  }
  t->count = 1;
  EXPECT_FALSE(noise_trace_value_at(t.get(), 20, &v));
  t->count = 100000;   // a corrupt count reads no further than the trace
  t->n_markers = -3;
  for (int i = 5; i < DISPLAY_TRACE_POINTS; ++i) {
    t->offset[i] = 10.0 * (i + 1);
    t->value[i] = DBL_MAX;
  }
  EXPECT_TRUE(noise_trace_value_at(t.get(), 30, &v));
  EXPECT_EQ(v, -110);
}

TEST(ViewLetters, FamiliesAxesAndNearestIndex) {
  EXPECT_EQ(measurement_family('F'), FAMILY_SPECTRUM);
  EXPECT_EQ(measurement_y_axis('P'), AXIS_LINEAR);
  EXPECT_EQ(measurement_x_axis('P'), AXIS_LOG);
  EXPECT_EQ(measurement_flag('x'), measurement_flag('a'));
  EXPECT_EQ(measurement_family('q'), FAMILY_NONE);
  EXPECT_TRUE(is_noise_view('A'));
  EXPECT_FALSE(is_noise_view('F'));

  const double v[] = {1, 2, 4, 8};
  EXPECT_EQ(nearest_index(v, 0, 3, 4), 2);
  EXPECT_EQ(nearest_index(v, 0, 3, 3), 1);     // a tie takes the lower index
  EXPECT_EQ(nearest_index(v, 0, 3, 3.1), 2);
  EXPECT_EQ(nearest_index(v, 0, 3, -5), 0);    // beyond the ends: the nearer end
  EXPECT_EQ(nearest_index(v, 0, 3, 100), 3);
  EXPECT_EQ(nearest_index(v, 1, 2, 100), 2);
}
