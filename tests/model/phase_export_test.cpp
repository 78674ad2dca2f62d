// Phase and frequency exports: columns, separators, time stamps, checks, scaling, the safe
// replacement of the target and rows that stay consistent while the record slides.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstring>
#include <memory>
#include <sys/resource.h>
#include <thread>

#include "core/console_capture.h"
#include "model/export_file.h"
#include "model/export_test_support.h"
#include "model/phase_record.h"
#include "model/source.h"

namespace {

double phase(int r, int i) { return (r + 1) * 1e-9 * std::sin(0.1 * i) + 1.0 / 3 * i; }

// A slot with `records` phase records of n points: x[i] = phase(r, i).
std::unique_ptr<SOURCE> slot_with_records(int n, int records = 1, double t0 = 0.5)
{
  auto s = std::make_unique<SOURCE>();
  s->tau0 = t0;
  s->n_records = records;
  s->record_length = n;
  s->nominal_freq = 10e6;
  s->mjd = 60000.25;
  EXPECT_TRUE(s->create_phase_records());
  for (int r = 0; r < records; r++) {
    PHASE_RECORD& p = *s->P[r];
    p.set_freq(s->nominal_freq, s->nominal_freq);
    for (int i = 0; i < n; i++) {
      p.x[i] = phase(r, i);
    }
    p.count = n;
  }
  return s;
}

class PhaseExport : public ::testing::Test {
 protected:
  ScratchFolder folder;
  ConsoleCapture console;
};

TEST(ExportSeparator, CommaOnlyForCsvNames)
{
  EXPECT_EQ(export_separator("/a/b.csv"), ',');
  EXPECT_EQ(export_separator("B.CSV"), ',');
  EXPECT_EQ(export_separator("b.txt"), ' ');
  EXPECT_EQ(export_separator("csv"), ' ');
  EXPECT_EQ(export_separator("a.csv"), ',');
  EXPECT_EQ(export_separator(".csv"), ' ');
  EXPECT_EQ(export_separator(nullptr), ' ');
}

TEST_F(PhaseExport, PhaseTextWithHeadersReadsBackExactly)
{
  auto s = slot_with_records(40);
  s->attributes.addstr("Trace", nullptr, "Maser vs. cesium");
  const std::string path = folder.path("phase.txt");
  ASSERT_TRUE(s->export_ascii(true, path.c_str(), false, 5, 39, 0, false, ' '));

  const auto lines = file_lines(path);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "#Type: Phase");
  EXPECT_EQ(lines[1], "#Tau: 0.5");
  EXPECT_EQ(lines[2].rfind("#Start: ", 0), 0u);
  EXPECT_EQ(lines[3], "#Title: Maser vs. cesium");
  const auto rows = data_lines(path);
  ASSERT_EQ(rows.size(), 35u);
  for (int k = 0; k < 35; k++) {
    EXPECT_EQ(rows[k].find(','), std::string::npos);
    const auto v = line_numbers(rows[k]);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0], s->P[0]->x[5 + k]) << k;
  }
  EXPECT_NE(console.take().find("Exported phase-difference data to " + path + ", points 5 - 39"),
            std::string::npos);
}

TEST_F(PhaseExport, FrequencyFromZeroStartsAtOneWithSecondsColumn)
{
  auto s = slot_with_records(20, 1, 0.25);
  const std::string path = folder.path("freq.csv");
  ASSERT_TRUE(s->export_ascii(true, path.c_str(), true, 0, 19, 2, false, export_separator(path.c_str())));
  const auto lines = file_lines(path);
  EXPECT_EQ(lines[0], "#Type: Freq");
  EXPECT_EQ(lines[1], "#Readings");
  EXPECT_EQ(lines[2].rfind("#Start: ", 0), 0u);   // no "#Tau" with a time column
  const auto rows = data_lines(path);
  ASSERT_EQ(rows.size(), 19u);
  EXPECT_EQ(rows[0].rfind("0.2500000000, ", 0), 0u) << rows[0];
  for (int k = 0; k < 19; k++) {
    const int i = k + 1;
    const auto v = line_numbers(rows[k]);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0], i * 0.25);
    // The carrier is nominal, so the offset is the fractional frequency between the points.
    EXPECT_NEAR(v[1], 10e6 * (phase(0, i) - phase(0, i - 1)) / 0.25 + 10e6, 1e-3);
  }
  const std::string text = console.take();
  EXPECT_NE(text.find("Exporting 19 frequency points"), std::string::npos);
  EXPECT_NE(text.find("points 1 - 19"), std::string::npos);
}

TEST_F(PhaseExport, TimeColumnsCountFromTheStartOfTheRecord)
{
  auto s = slot_with_records(100, 1, 2.0);
  const std::string secs = folder.path("secs.txt");
  ASSERT_TRUE(s->export_ascii(false, secs.c_str(), false, 90, 92, 2, false, ' '));
  const auto rows = data_lines(secs);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].rfind("180.0000000000 ", 0), 0u) << rows[0];
  EXPECT_EQ(rows[0].find(','), std::string::npos);

  const std::string mjd = folder.path("mjd.csv");
  ASSERT_TRUE(s->export_ascii(true, mjd.c_str(), false, 0, 99, 1, false, ','));
  const auto lines = file_lines(mjd);
  EXPECT_EQ(lines[0], "#Type: Phase");
  EXPECT_EQ(lines[1].rfind("#", 0), std::string::npos);   // neither "#Tau" nor "#Start"
  const auto mrows = data_lines(mjd);
  ASSERT_EQ(mrows.size(), 100u);
  for (int i : {0, 1, 43, 99}) {
    const std::string field = mrows[i].substr(0, mrows[i].find(','));
    ASSERT_NE(field.find('.'), std::string::npos);
    EXPECT_EQ(field.size() - field.find('.') - 1, 10u) << field;
    EXPECT_NEAR(std::stod(field), 60000.25 + i * 2.0 / 86400, 2e-10);
  }
}

TEST_F(PhaseExport, BothRecordsOfACrossPlot)
{
  auto s = slot_with_records(30, 2);
  s->is_cross = 1;
  s->P[1]->count = 25;   // the shorter record bounds the export
  const std::string path = folder.path("cross.txt");
  EXPECT_FALSE(s->export_ascii(false, path.c_str(), false, 0, 29, 0, true, ' '));
  EXPECT_NE(console.take().find("Insufficient data in record (29 vs 25)"), std::string::npos);

  ASSERT_TRUE(s->export_ascii(false, path.c_str(), false, 0, 24, 0, true, ' '));
  const auto rows = data_lines(path);
  ASSERT_EQ(rows.size(), 25u);
  for (int i = 0; i < 25; i++) {
    EXPECT_NE(rows[i].find("E"), std::string::npos);
    EXPECT_NE(rows[i].find(", "), std::string::npos);   // whatever the separator
    const auto v = line_numbers(rows[i]);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0], s->P[0]->x[i]);
    EXPECT_EQ(v[1], s->P[1]->x[i]);
  }

  // Without a second record the flag is ignored and the full first record can be exported.
  s->P[1].reset();
  s->n_records = 1;
  ASSERT_TRUE(s->export_ascii(false, path.c_str(), false, 0, 29, 0, true, ' '));
  EXPECT_EQ(line_numbers(data_lines(path)[29]).size(), 1u);
}

TEST_F(PhaseExport, EmptyRangeWritesOnlyTheHeader)
{
  auto s = slot_with_records(10);
  const std::string path = folder.path("empty.txt");
  ASSERT_TRUE(s->export_ascii(true, path.c_str(), false, 7, 3, 0, false, ' '));
  EXPECT_TRUE(data_lines(path).empty());
  EXPECT_EQ(file_lines(path)[0], "#Type: Phase");
}

TEST_F(PhaseExport, RefusedExportsLeaveNoFile)
{
  struct Case {
    const char* name;
    int command;
    int first, last;
    bool raw;
    bool no_record;
    const char* message;
  };
  const Case cases[] = {
      {"loading", CMD_LOAD, 0, 5, false, false, "Must wait until file finishes loading"},
      {"no record text", CMD_IDLE, 0, 5, false, true, "No phase/frequency data to save!"},
      {"no record raw", CMD_IDLE, 0, 5, true, true, "No data to save!"},
      {"last beyond", CMD_IDLE, 0, 10, false, false, "Insufficient data in record (10 vs 10)"},
      {"negative first", CMD_IDLE, -3, 5, false, false, "Invalid export range (-3 - 5)"},
      {"negative first raw", CMD_IDLE, -1, 5, true, false, "Invalid export range (-1 - 5)"},
  };
  for (const Case& c : cases) {
    auto s = slot_with_records(10);
    s->command = c.command;
    if (c.no_record) s->P[0].reset();
    const std::string path = folder.path("refused.txt");
    const bool ok = c.raw ? s->export_raw(path.c_str(), false, c.first, c.last)
                          : s->export_ascii(false, path.c_str(), false, c.first, c.last, 0, false, ' ');
    EXPECT_FALSE(ok) << c.name;
    EXPECT_NE(console.take().find(c.message), std::string::npos) << c.name;
    EXPECT_TRUE(folder.names().empty()) << c.name;
  }
}

TEST_F(PhaseExport, AcquisitionTooCloseToTheEndOfTheRecord)
{
  auto s = slot_with_records(100, 1, 1.0);
  s->P[0]->count = 50;   // 50 points of 1 s left
  s->command = CMD_ACQUIRE;
  s->stop_condition = 1;
  s->trace_history = 2;
  const std::string path = folder.path("live.txt");
  EXPECT_FALSE(s->export_ascii(false, path.c_str(), false, 0, 10, 0, false, ' '));
  EXPECT_NE(console.take().find("Too close to end of record -- retry later (50s left, must be >60s)"),
            std::string::npos);
  s->P[0]->count = 30;   // 70 s left
  EXPECT_TRUE(s->export_ascii(false, path.c_str(), false, 0, 10, 0, false, ' '));
  s->trace_history = 1;   // a sliding record never ends
  s->P[0]->count = 99;
  EXPECT_TRUE(s->export_ascii(false, path.c_str(), false, 0, 10, 0, false, ' '));
}

TEST_F(PhaseExport, RawValuesScaledOntoPlusMinusOne)
{
  auto s = slot_with_records(5);
  const double x[] = {-3, 5, 1, -1, 3};
  std::copy(std::begin(x), std::end(x), s->P[0]->x.begin());
  const std::string path = folder.path("phase.raw");
  ASSERT_TRUE(s->export_raw(path.c_str(), false, 0, 4));
  const std::string bytes = read_whole_file(path);
  ASSERT_EQ(bytes.size(), 5 * sizeof(double));
  double v[5];
  std::memcpy(v, bytes.data(), bytes.size());
  const double expected[] = {-1, 1, 0, -0.5, 0.5};
  for (int i = 0; i < 5; i++) EXPECT_EQ(v[i], expected[i]) << i;

  // Equal values have no span: every value is written as 0.
  std::fill_n(s->P[0]->x.begin(), 5, 7.0);
  ASSERT_TRUE(s->export_raw(path.c_str(), false, 1, 3));
  const std::string flat = read_whole_file(path);
  ASSERT_EQ(flat.size(), 3 * sizeof(double));
  for (int i = 0; i < 3; i++) {
    double value;
    std::memcpy(&value, flat.data() + i * sizeof(double), sizeof value);
    EXPECT_EQ(value, 0.0);
  }
}

TEST_F(PhaseExport, FailedWriteKeepsTheOldFile)
{
  auto s = slot_with_records(5000);
  const std::string path = folder.path("kept.txt");
  write_whole_file(path, "old contents\n");

  // A file size limit makes the write fail part way.
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool ok = s->export_ascii(false, path.c_str(), false, 0, 4999, 0, false, ' ');
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous_handler);

  EXPECT_FALSE(ok);
  EXPECT_NE(console.take().find("Could not write to file -- disk full or file locked?"), std::string::npos);
  EXPECT_EQ(read_whole_file(path), "old contents\n");
  EXPECT_EQ(folder.names(), std::vector<std::string>{"kept.txt"});   // no temporary file left

  EXPECT_FALSE(s->export_ascii(false, folder.path("no/such/folder.txt").c_str(), false, 0, 4, 0, false, ' '));
  EXPECT_NE(console.take().find("Could not open "), std::string::npos);
}

TEST_F(PhaseExport, SlidingRecordGivesAConsistentFile)
{
  constexpr int N = 3000;
  auto s = slot_with_records(N);
  PHASE_RECORD& r = *s->P[0];
  r.init();
  for (int i = 0; i < N; i++) r.add_sample(i, FullMode::slide, false);

  std::atomic<bool> stop{false};
  std::atomic<int> slides{0};
  std::thread acquisition([&] {
    for (double next = N; !stop; next++) {
      SOURCE_LOCK hold(*s);
      r.add_sample(next, FullMode::slide, false);
      slides++;
    }
  });
  const std::string path = folder.path("sliding.txt");
  int exports = 0;
  while (exports < 20 || slides < 200) {
    ASSERT_TRUE(s->export_ascii(false, path.c_str(), false, 0, N - 1, 0, false, ' '));
    exports++;
    const auto rows = data_lines(path);
    ASSERT_EQ(rows.size(), static_cast<size_t>(N));
    const double base = line_numbers(rows[0])[0];
    for (int i = 1; i < N; i++) ASSERT_EQ(line_numbers(rows[i])[0], base + i) << "row " << i;
  }
  stop = true;
  acquisition.join();
}

}  // namespace
