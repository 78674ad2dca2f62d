// Noise-trace, integrated-noise and spur-table exports: chosen trace and table, header lines,
// separators, gaps, file naming, refusals and consistency while the renderer refills a trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cfloat>
#include <cstring>
#include <memory>
#include <thread>

#include "core/console_capture.h"
#include "model/export_file.h"
#include "model/export_test_support.h"
#include "model/source.h"
#include "settings/settings.h"

namespace {

// Fills a display trace with n points f = 10^(i/10), value = -100 - i; `gaps` points lack a value.
void fill_trace(DISPLAY_TRACE& t, int n, int gap_every = 0)
{
  t.count = n;
  for (int i = 0; i < n; i++) {
    t.offset[i] = std::pow(10.0, i / 10.0);
    t.value[i] = (gap_every > 0 && i % gap_every == 0) ? DBL_MAX : -100.0 - i / 3.0;
  }
}

class NoiseExport : public ::testing::Test {
 protected:
  void SetUp() override
  {
    saved_view = INI_measurement;
    saved_headers = INI_QY_headers;
    s = std::make_unique<SOURCE>();
    s->attributes.addstr("Trace", nullptr, "OCXO #4");
  }
  void TearDown() override
  {
    INI_measurement = saved_view;
    INI_QY_headers = saved_headers;
  }

  std::unique_ptr<SOURCE> s;
  ScratchFolder folder;
  ConsoleCapture console;
  int saved_view = 0;
  bool saved_headers = false;
};

TEST_F(NoiseExport, ViewChoosesTheTraceAndGapsAreSkipped)
{
  fill_trace(s->display_traces[TRACE_PM_NOISE], 30, 4);
  fill_trace(s->display_traces[TRACE_AM_NOISE], 5);
  s->display_traces[TRACE_AM_NOISE].value[2] = -42.125;

  INI_measurement = 'P';
  INI_QY_headers = true;
  const std::string pm = folder.path("pm.csv");
  ASSERT_TRUE(s->export_noise_trace(pm.c_str(), export_separator(pm.c_str())));
  const auto lines = file_lines(pm);
  EXPECT_EQ(lines[0], "#Type: PPSD");
  EXPECT_EQ(lines[1], "#Title: OCXO #4");
  const auto rows = data_lines(pm);
  ASSERT_EQ(rows.size(), 22u);   // 8 of 30 points have no value
  int i = 1;
  for (const std::string& row : rows) {
    if (i % 4 == 0) i++;
    EXPECT_NE(row.find("E+0"), std::string::npos) << row;
    EXPECT_NE(row.find(", "), std::string::npos) << row;
    const auto v = line_numbers(row);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0], s->display_traces[0].offset[i]);
    EXPECT_EQ(v[1], s->display_traces[0].value[i]);
    i++;
  }
  EXPECT_NE(console.take().find("Exported 22 phase noise data points to " + pm), std::string::npos);

  INI_measurement = 'A';
  INI_QY_headers = false;
  const std::string am = folder.path("am.txt");
  ASSERT_TRUE(s->export_noise_trace(am.c_str(), export_separator(am.c_str())));
  const auto am_rows = file_lines(am);
  ASSERT_EQ(am_rows.size(), 5u);
  EXPECT_EQ(am_rows[2].find(','), std::string::npos);
  EXPECT_EQ(am_rows[2].substr(am_rows[2].find(' ')), " -4.2125000000000000E+01");
}

TEST_F(NoiseExport, NoiseTraceRefusals)
{
  INI_measurement = 'P';
  const std::string path = folder.path("none.txt");
  EXPECT_FALSE(s->export_noise_trace(path.c_str(), ' '));
  EXPECT_NE(console.take().find("No phase noise data available to export"), std::string::npos);

  DISPLAY_TRACE& t = s->display_traces[TRACE_PM_NOISE];
  fill_trace(t, 3, 1);   // every point lacks its value
  write_whole_file(path, "previous\n");
  EXPECT_FALSE(s->export_noise_trace(path.c_str(), ' '));
  EXPECT_NE(console.take().find("No visible noise data for selected trace"), std::string::npos);
  EXPECT_EQ(read_whole_file(path), "previous\n");

  t.count = 1 << 30;   // a count beyond the trace is kept inside it
  t.value[0] = -1;
  EXPECT_TRUE(s->export_noise_trace(path.c_str(), ' '));
}

TEST_F(NoiseExport, IntegratedTracesOneFileOrOnePerTrace)
{
  INI_QY_headers = true;
  std::vector<char> path(300);
  const std::string base = folder.path("jitter");
  std::strcpy(path.data(), (base + ".dat").c_str());
  EXPECT_FALSE(s->export_integrated_noise(path.data(), ' '));
  EXPECT_NE(console.take().find("No phase noise data available to export"), std::string::npos);

  s->FPN.flags = FPN_WHOLE_STAGE | FPN_PM;
  EXPECT_FALSE(s->export_integrated_noise(path.data(), ' '));
  EXPECT_NE(console.take().find("No integrated phase noise traces visible."), std::string::npos);

  fill_trace(s->display_traces[TRACE_RMS_DEGREES], 12);
  ASSERT_TRUE(s->export_integrated_noise(path.data(), ' '));
  EXPECT_STREQ(path.data(), base.c_str());   // the extension is cut off in place
  EXPECT_EQ(file_lines(base + ".dat")[0], "#Type: RMS_degs");
  EXPECT_EQ(data_lines(base + ".dat").size(), 12u);
  EXPECT_NE(console.take().find("Exported 12 data points to " + base + ".dat"), std::string::npos);

  fill_trace(s->display_traces[TRACE_SSB_CARRIER_NOISE], 7);
  std::strcpy(path.data(), (base + ".csv").c_str());
  ASSERT_TRUE(s->export_integrated_noise(path.data(), ','));
  const auto ssb = data_lines(base + "_SSB_CNR_dB.csv");
  ASSERT_EQ(ssb.size(), 7u);
  EXPECT_EQ(line_numbers(ssb[6])[1], s->display_traces[TRACE_SSB_CARRIER_NOISE].value[6]);
  EXPECT_EQ(data_lines(base + "_RMS_degs.csv").size(), 12u);
  // Each file reports its own count, without the path.
  const std::string status = console.take();
  EXPECT_LT(status.find("Exported 7 data points\n"), status.find("Exported 12 data points\n"));
  EXPECT_NE(status.find("Exported 12 data points\n"), std::string::npos);
  EXPECT_EQ(status.find("data points to"), std::string::npos);
}

TEST_F(NoiseExport, IntegratedNameWithoutExtensionOrWithADottedFolder)
{
  s->FPN.flags = FPN_PM_FLOOR;
  fill_trace(s->display_traces[TRACE_RMS_JITTER], 3);
  const std::string dotted = folder.path("run.2");
  std::filesystem::create_directory(dotted);
  std::vector<char> path(300);
  std::strcpy(path.data(), (dotted + "/jitter").c_str());
  ASSERT_TRUE(s->export_integrated_noise(path.data(), ' '));
  EXPECT_STREQ(path.data(), (dotted + "/jitter").c_str());
  EXPECT_EQ(data_lines(dotted + "/jitter").size(), 3u);
}

TEST_F(NoiseExport, SpurTableFiltersAndAddsTheGain)
{
  INI_measurement = 'P';
  s->spur_min_hz = 10;
  s->pn_max_offset = 1e5;
  s->attributes.adddbl("Add'l PN Gain", 6.0, 0, 0);
  SPUR_TABLE& t = s->PN_spurs;
  t.add(-80, 50, 1, 1, 0, 0, nullptr);        // kept
  t.add(-70, 5, 1, 1, 0, 0, nullptr);         // below spur_min_hz
  t.add(-60, 2e5, 1, 1, 0, 0, nullptr);       // beyond pn_max_offset
  t.add(0, -1000, 100, 100, 0, 0, FLATTENED_SPUR_LABEL);
  t.add(-50, 1020, 1, 1, 0, 0, nullptr);      // inside the flattened segment
  t.add(-90.5, 1e5, 1, 1, 0, 0, nullptr);     // kept: at pn_max_offset
  const std::string path = folder.path("spurs.txt");
  ASSERT_TRUE(s->export_spur_table(path.c_str(), ' '));
  const auto rows = file_lines(path);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], "5.0000000000000000E+01 -7.4000000000000000E+01");
  EXPECT_EQ(rows[1], "1.0000000000000000E+05 -8.4500000000000000E+01");
  EXPECT_NE(console.take().find("Exported 2 PM spur(s) to " + path), std::string::npos);

  // The AM table of another view has no qualifying spur: an empty file, count 0. A text gain
  // attribute counts as no gain.
  INI_measurement = 'A';
  s->attributes.addstr("Add'l AM Gain", nullptr, "12");
  s->AM_spurs.add(-30, 0, 1, 1, 0, 0, nullptr);
  s->AM_spurs.count = -5;   // a bad count reads as none
  const std::string am = folder.path("am_spurs.csv");
  ASSERT_TRUE(s->export_spur_table(am.c_str(), ','));
  EXPECT_EQ(read_whole_file(am), "");
  EXPECT_NE(console.take().find("Exported 0 AM spur(s) to " + am), std::string::npos);
}

TEST_F(NoiseExport, RefilledTraceGivesAConsistentFile)
{
  INI_measurement = 'P';
  DISPLAY_TRACE& t = s->display_traces[TRACE_PM_NOISE];
  fill_trace(t, DISPLAY_TRACE_POINTS);
  std::fill_n(t.value, DISPLAY_TRACE_POINTS, 1.0);
  std::atomic<bool> stop{false};
  std::atomic<int> frames{0};
  std::thread renderer([&] {
    for (double frame = 0; !stop; frame++) {
      SOURCE_LOCK hold(*s);
      for (int i = 0; i < DISPLAY_TRACE_POINTS; i++) t.value[i] = -frame;
      frames++;
    }
  });
  const std::string path = folder.path("live.txt");
  for (int n = 0; n < 10 || frames < 50; n++) {
    ASSERT_TRUE(s->export_noise_trace(path.c_str(), ' '));
    const auto rows = file_lines(path);
    ASSERT_EQ(rows.size(), static_cast<size_t>(DISPLAY_TRACE_POINTS));
    const double first = line_numbers(rows[0])[1];
    for (const std::string& row : rows) ASSERT_EQ(line_numbers(row)[1], first);
  }
  stop = true;
  renderer.join();
}

}  // namespace
