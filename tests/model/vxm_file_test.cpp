// Measurement files: the writer's sections, round trips through the reader, the loader thread
// and its end states, and the reader's handling of the older tags and of bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

#include "core/console_capture.h"
#include "core/recording_store.h"
#include "core/side_by_side.h"
#include "core/text_helpers.h"
#include "model/phase_record.h"
#include "model/source.h"
#include "model/vxm_format.h"
#include "model/vxm_loader.h"
#include "model/vxm_reader.h"
#include "model/vxm_test_support.h"

namespace {

constexpr int kPoints = 200;
constexpr int kNoiseFlags = FPN_RAW_FRQ | FPN_RAW_PM | FPN_PM | FPN_PM_FLOOR | FPN_AM | FPN_AM_FLOOR | 0x80;

std::string long_notes()
{
  std::string notes;
  for (int i = 0; notes.size() < 3000; ++i) notes += "note " + std::to_string(i) + "; ";
  return notes + "end";
}

// Raw phase that wraps at the 10 MHz carrier's period, so reading must unwrap it again.
double raw_phase(int record, int i)
{
  return std::fmod(i * 3.7e-9 + record * 1e-8, 1e-7) + 1e-12 * std::sin(i * 0.3);
}

double noise_value(int stage, int bin, int column) { return -90.0 - stage * 7 - bin * 0.37 - column * 1.125; }

// Two phase records, two updated noise stages and a third that is not, floors, spurs and two
// auxiliary traces: one of evenly spaced values, one of timed points.
void fill_measurement(SOURCE& s)
{
  s.attributes.addstr("Trace", nullptr, "Cross test", 0x05000001, 0);
  s.attributes.addstr("Notes", nullptr, long_notes().c_str(), 0x0A000001, 0);
  s.attributes.adddbl("Sample Interval", nullptr, "0.5", 0x32200040, 0);
  s.attributes.adddbl("Input Freq", nullptr, "10000000", 0x14200081, 0);
  s.attributes.addnum("Trace History", nullptr, "1", 0x50000000, 0);
  s.apply_attributes(false);
  s.n_records = 2;
  s.record_length = kPoints;
  ASSERT_TRUE(s.create_phase_records());
  for (int i = 0; i < kPoints; ++i) {
    for (int r = 0; r < 2; ++r) s.P[r]->add_sample(raw_phase(r, i), FullMode::refuse, true);
  }

  ASSERT_TRUE(s.FPN.alloc(kNoiseFlags, 3, 2));
  const int bins[] = {16, 32, 8};
  for (int st = 0; st < 3; ++st) {
    ASSERT_TRUE(s.FPN.alloc_stage(st, bins[st], bins[st] / 2, bins[st] - 1, nullptr));
    s.FPN.averages[st] = 10 * (st + 1);
    for (int b = 0; b < bins[st]; ++b) {
      s.FPN.column(st, 0)[b] = (b + 1) * std::pow(10.0, st) / 3.0;
      int c = 0;
      for (int flag : {FPN_PM, FPN_PM_FLOOR, FPN_AM, FPN_AM_FLOOR}) s.FPN.column(st, flag)[b] = noise_value(st, b, c++);
      for (int ch = 0; ch < 2; ++ch) {
        for (int flag : {FPN_RAW_FRQ, FPN_RAW_PM, FPN_RAW_AM}) s.FPN.raw_column(st, ch, flag)[b] = noise_value(st, b, c++);
      }
    }
  }
  s.FPN.column(0, FPN_PM)[3] = -INFINITY;
  s.FPN.updated = {1, 1, 0};

  for (int i = 0; i < 5; ++i) s.PN_floor.add(10.0 * (i + 1), -150.0 - i);
  s.PN_floor.count = -5;
  s.AM_floor.add(1, -140);
  s.AM_floor.add(2, -300);
  s.PN_spurs.add(-80, 1000, 2, 3, -120, -121, "abc");
  s.PN_spurs.add(-85.5, 2500, 1, 1, 0, 0, nullptr);
  s.AM_spurs.add(-95, 60, 0.5, 0.5, -130, -131, "mains");
  AUX_TRACE* spaced = s.aux_traces.alloc("Oven temp", "%.2lf", "C", AUX_HIDDEN, 45.25, 0.125, 0.5, 2);
  ASSERT_NE(spaced, nullptr);
  for (int i = 0; i < 4; ++i) spaced->append(2.0 * i, 45 + i / 3.0);
  AUX_TRACE* timed = s.aux_traces.alloc("Supply", "%.3lf", "", 0, 12, 0.01, 1, 0);
  ASSERT_NE(timed, nullptr);
  timed->append(0.5, 12.001);
  timed->append(7.25, -INFINITY);
  s.console_printf("first line\nsecond line");
}

}  // namespace

// Writes, reads, writes, reads and writes again; the second and third files must be identical.
// stable: the second file without its header, which names the file.
static void check_round_trip(std::string* stable)
{
  ConsoleCapture quiet;
  ScratchFolder dir;
  auto original = std::make_unique<SOURCE>();
  fill_measurement(*original);
  const std::string first = dir.path("first.vxm");
  ASSERT_TRUE(original->save_vxm(first.c_str()));
  EXPECT_STREQ(original->path, first.c_str());
  EXPECT_EQ(original->unsaved, 0);

  auto a = std::make_unique<SOURCE>();
  ASSERT_EQ(load_threaded(*a, first), STATE_COMPLETE);
  ASSERT_NE(a->P[0], nullptr);
  ASSERT_NE(a->P[1], nullptr);
  ASSERT_EQ(a->P[0]->count, kPoints);
  for (int r = 0; r < 2; ++r) {
    for (int i = 0; i < kPoints; ++i) {
      ASSERT_EQ(a->P[r]->raw()[i], original->P[r]->raw()[i]) << r << " " << i;
      ASSERT_EQ(a->P[r]->x[i], original->P[r]->x[i]) << r << " " << i;
    }
  }
  EXPECT_EQ(a->FPN.n_stages, 2);
  EXPECT_EQ(a->FPN.flags, kNoiseFlags);
  EXPECT_EQ(a->FPN.n_raw_channels, 2);
  for (int st = 0; st < 2; ++st) {
    ASSERT_TRUE(a->FPN.updated[st]);
    ASSERT_EQ(a->FPN.n_points[st], original->FPN.n_points[st]);
    EXPECT_EQ(a->FPN.averages[st], original->FPN.averages[st]);
    EXPECT_EQ(a->FPN.first_visible[st], original->FPN.first_visible[st]);
    EXPECT_EQ(a->FPN.last_visible[st], original->FPN.last_visible[st]);
    for (int b = 0; b < a->FPN.n_points[st]; ++b) {
      for (int flag : {0, FPN_PM, FPN_PM_FLOOR, FPN_AM, FPN_AM_FLOOR})
        ASSERT_EQ(a->FPN.column(st, flag)[b], original->FPN.column(st, flag)[b]);
      for (int ch = 0; ch < 2; ++ch) {
        for (int flag : {FPN_RAW_FRQ, FPN_RAW_PM, FPN_RAW_AM})
          ASSERT_EQ(a->FPN.raw_column(st, ch, flag)[b], original->FPN.raw_column(st, ch, flag)[b]);
      }
    }
  }
  EXPECT_EQ(a->PN_floor.count, -5);
  EXPECT_EQ(a->PN_floor.offset_Hz[4], 50);
  EXPECT_EQ(a->PN_floor.level_dBc[4], -154);
  EXPECT_EQ(a->AM_floor.count, 2);
  EXPECT_EQ(a->AM_floor.level_dBc[1], -300);
  ASSERT_EQ(a->PN_spurs.count, 2);
  EXPECT_STREQ(a->PN_spurs.label[0], "abc");
  EXPECT_STREQ(a->PN_spurs.label[1], "");
  EXPECT_EQ(a->PN_spurs.upper_noise_dBc[0], -121);
  EXPECT_EQ(a->AM_spurs.count, 1);
  EXPECT_STREQ(a->AM_spurs.label[0], "mains");
  ASSERT_NE(a->attributes.find("Notes"), nullptr);
  EXPECT_EQ(std::string(a->attributes.find("Notes")->str()), long_notes());
  EXPECT_STREQ(a->console[22], "first line");
  EXPECT_STREQ(a->console[23], "second line");
  EXPECT_EQ(a->attributes.find("TTY line 23"), nullptr);
  ASSERT_EQ(a->aux_traces.count(), 2);
  const AUX_TRACE* spaced = a->aux_traces.find("Oven temp");
  ASSERT_NE(spaced, nullptr);
  EXPECT_EQ(a->aux_traces.first(), spaced);
  EXPECT_STREQ(spaced->format, "%.2lf");
  EXPECT_STREQ(spaced->unit, "C");
  EXPECT_EQ(spaced->flags, AUX_HIDDEN);
  EXPECT_EQ(spaced->center, 45.25);
  EXPECT_EQ(spaced->span_per_div, 0.125);
  EXPECT_EQ(spaced->interval, 2);
  EXPECT_EQ(spaced->one_minus_alpha, 0.5);
  EXPECT_EQ(spaced->x, (std::vector<double>{0, 2, 4, 6}));
  EXPECT_EQ(spaced->y, original->aux_traces.find("Oven temp")->y);
  const AUX_TRACE* timed = a->aux_traces.find("supply");
  ASSERT_NE(timed, nullptr);
  EXPECT_STREQ(timed->unit, "");
  EXPECT_EQ(timed->interval, 0);
  EXPECT_EQ(timed->x, (std::vector<double>{0.5, 7.25}));
  EXPECT_EQ(timed->y, (std::vector<double>{12.001, -INFINITY}));

  // The first load adds attributes of its own; from then on the file is stable.
  const std::string again = dir.path("again.vxm");
  ASSERT_TRUE(a->save_vxm(again.c_str(), {.quiet = true}));
  const std::string second = read_bytes(again);
  auto b = std::make_unique<SOURCE>();
  ASSERT_EQ(load_threaded(*b, again), STATE_COMPLETE);
  ASSERT_TRUE(b->save_vxm(again.c_str(), {.quiet = true}));
  EXPECT_EQ(read_bytes(again), second);
  a->close();
  b->close();
  *stable = second.substr(second.find("\n;Written by"));
}

TEST(VxmRoundTrip, SecondAndThirdSavesAreIdenticalAndKeepEveryValue)
{
  std::string stable;
  check_round_trip(&stable);
}

// Numbers are written and read in the "C" locale whatever the program's numeric locale is: the
// files are those written under it.
TEST(VxmRoundTrip, SameFilesUnderACommaDecimalLocale)
{
  std::string in_c;
  check_round_trip(&in_c);
  COMMA_DECIMAL_LOCALE comma;
  ASSERT_TRUE(comma.ok()) << "de_DE.UTF-8 is not installed";
  std::string in_comma;
  check_round_trip(&in_comma);
  EXPECT_EQ(in_comma, in_c);
}

TEST(VxmWriter, SectionsAsWritten)
{
  ConsoleCapture quiet;
  ScratchFolder dir;
  auto s = std::make_unique<SOURCE>();
  fill_measurement(*s);
  s->AM_spurs.reset();
  const std::string file = dir.path("m.vxm");
  ASSERT_TRUE(s->save_vxm(file.c_str()));
  const std::string text = read_bytes(file);
  EXPECT_EQ(text.rfind(";\n;Measurement log file " + file + "\n;Written by Varnex 1.730 of Jan 24 2024\n;\n\n", 0),
            0u);
  EXPECT_NE(text.find("\nSTR 0x05000001 \"Trace\" Cross test\n"), std::string::npos);
  EXPECT_NE(text.find("\nDBL 0x32200040 \"Sample Interval\" 0.5\n"), std::string::npos);
  EXPECT_NE(text.find("\nSTR 0x00000000 \"TTY line 22\" first line\nSTR 0x00000000 \"TTY line 23\" second line\n\n"),
            std::string::npos);
  char first_line[128];
  char a[VXM_NUMBER_SIZE], b[VXM_NUMBER_SIZE];
  vxm_format_number(s->P[0]->raw()[0], a);
  vxm_format_number(s->P[1]->raw()[0], b);
  std::snprintf(first_line, sizeof first_line, "\nTIC %d 2\n   %s %s\n", kPoints, a, b);
  EXPECT_NE(text.find(first_line), std::string::npos);
  // Stage 2 is not updated: the record is written with two stages.
  EXPECT_NE(text.find("\nFCS 2 2 0xFE\n"), std::string::npos);
  EXPECT_NE(text.find("\nFPN 16 8 15 10\n   3.3333333333333331E-01 -9.0000000000000000E+01 "), std::string::npos);
  EXPECT_NE(text.find("      -9.4500000000000000E+01 -9.5625000000000000E+01 -9.6750000000000000E+01\n"),
            std::string::npos);
  EXPECT_NE(text.find(" -INF "), std::string::npos);
  EXPECT_EQ(text.find("\nFPN 8 "), std::string::npos);
  EXPECT_NE(text.find(";  <Offset> <PN> <PN floor> <AM> <AM floor>\n;     <FRQ> <PN> <AM> for raw channel 0\n;"),
            std::string::npos);
  EXPECT_NE(text.find("\nPNF -5\n   1.0000000000000000E+01 -1.5000000000000000E+02\n"), std::string::npos);
  EXPECT_NE(text.find("\nAMF 2\n"), std::string::npos);
  EXPECT_NE(text.find(" -1.2100000000000000E+02 \"abc\"\n"), std::string::npos);
  EXPECT_NE(text.find(" 0.0000000000000000E+00\n\n"), std::string::npos);   // the spur without label
  EXPECT_EQ(text.find("SPA"), std::string::npos);
  EXPECT_NE(text.find("\nAUX LIN \"Oven temp\" \"%.2lf\" \"C\" 0x00000001 45.250000 0.125000 0.500000 2.000000 4\n"
                      "   4.5000000000000000E+01\n"),
            std::string::npos);
  EXPECT_NE(text.find("\nAUX LIN \"Supply\" \"%.3lf\" \"\" 0x00000000 12.000000 0.010000 1.000000 2\n"
                      "   5.0000000000000000E-01 1.2000999999999999E+01\n   7.2500000000000000E+00 -INF\n\n"),
            std::string::npos);
  EXPECT_EQ(text.find('\r'), std::string::npos);
}

// A file without phase samples and without noise points is refused by its reader, so the writer
// refuses to write it: a run still setting up, a cross run whose second record is empty, noise
// stages that hold no bins. A noise-only plot has data and loads back.
TEST(VxmWriter, SavesExactlyWhatLoadsBack)
{
  auto phase = [](SOURCE& s, int records, int first, int second) {
    s.n_records = records;
    s.record_length = 10;
    ASSERT_TRUE(s.create_phase_records());
    for (int i = 0; i < first; ++i) s.P[0]->add_sample(i * 1e-9, FullMode::refuse, false);
    for (int i = 0; i < second; ++i) s.P[1]->add_sample(i * 1e-9, FullMode::refuse, false);
  };
  // Updated noise stages of the given bin counts.
  auto noise = [](SOURCE& s, std::vector<int> bins) {
    ASSERT_TRUE(s.FPN.alloc(FPN_WHOLE_STAGE | FPN_PM, static_cast<int>(bins.size()), 0));
    for (size_t st = 0; st < bins.size(); ++st) {
      const int stage = static_cast<int>(st);
      ASSERT_TRUE(s.FPN.alloc_stage(stage, bins[st], 0, std::max(bins[st] - 1, 0), nullptr));
      for (int b = 0; b < bins[st]; ++b) s.FPN.column(stage, 0)[b] = b + 1;
      s.FPN.updated[st] = 1;
    }
  };
  const struct {
    const char* name;
    std::function<void(SOURCE&)> fill;
    bool saved;
  } cases[] = {
      {"attributes only", [](SOURCE&) {}, false},
      {"run setting up", [&](SOURCE& s) { phase(s, 1, 0, 0); }, false},
      {"cross run, second record empty", [&](SOURCE& s) { phase(s, 2, 3, 0); }, false},
      {"floors, spurs and an aux trace",
       [](SOURCE& s) {
         s.PN_floor.add(10, -150);
         s.PN_spurs.add(-80, 1000, 2, 3, -120, -121, "abc");
         s.aux_traces.alloc("Oven temp", "%.2lf", "C", 0, 45, 0.1, 0.5, 1)->append(0, 45);
       },
       false},
      {"noise stage not yet updated",
       [&](SOURCE& s) {
         noise(s, {3});
         s.FPN.updated[0] = 0;
       },
       false},
      {"noise stage without bins", [&](SOURCE& s) { noise(s, {0}); }, false},
      {"one phase sample", [&](SOURCE& s) { phase(s, 1, 1, 0); }, true},
      {"cross run, a sample in each record", [&](SOURCE& s) { phase(s, 2, 3, 1); }, true},
      {"noise only", [&](SOURCE& s) { noise(s, {3}); }, true},
      {"empty noise stage before one with bins", [&](SOURCE& s) { noise(s, {0, 3}); }, true},
  };
  ScratchFolder dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleCapture console;
    auto s = std::make_unique<SOURCE>();
    s->attributes.addstr("Trace", nullptr, c.name, 0x05000001, 0);
    c.fill(*s);
    s->command = CMD_ACQUIRE;
    s->state = STATE_WORKING;
    s->unsaved = 1;
    const std::string file = dir.path("plot.vxm");
    write_bytes(file, "kept");
    EXPECT_EQ(s->save_vxm(file.c_str(), {.quiet = true}), c.saved);
    EXPECT_EQ(console.take().find("No data to save!"), std::string::npos) << "the autosave retries in silence";
    EXPECT_EQ(s->save_vxm(file.c_str()), c.saved);
    if (!c.saved) {
      EXPECT_NE(console.take().find("No data to save!"), std::string::npos);
      EXPECT_EQ(read_bytes(file), "kept");
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.folder), {}), 1);
      EXPECT_STREQ(s->path, "");
      continue;
    }
    EXPECT_STREQ(s->path, file.c_str());
    auto loaded = std::make_unique<SOURCE>();
    EXPECT_EQ(load_threaded(*loaded, file), STATE_COMPLETE) << console.take();
    loaded->close();
  }
}

TEST(VxmWriter, RefusesWhileLoadingNearTheEndOfARecordAndOverlongPaths)
{
  ConsoleCapture console;
  ScratchFolder dir;
  const std::string file = dir.path("r.vxm");
  auto s = std::make_unique<SOURCE>();
  s->command = CMD_LOAD;
  EXPECT_FALSE(s->save_vxm(file.c_str()));
  EXPECT_NE(console.take().find("Must wait until file finishes loading"), std::string::npos);

  s->command = CMD_ACQUIRE;
  s->stop_condition = 1;
  s->trace_history = 3;
  s->n_records = 1;
  s->tau0 = 1;
  s->record_length = 100;
  ASSERT_TRUE(s->create_phase_records());
  for (int i = 0; i < 70; ++i) s->P[0]->add_sample(i * 1e-9, FullMode::refuse, false);
  EXPECT_FALSE(s->save_vxm(file.c_str()));
  EXPECT_NE(console.take().find("Too close to end of record -- retry later (30 secs left, must be >= 60)"),
            std::string::npos);
  EXPECT_FALSE(s->save_vxm(file.c_str(), {.quiet = true}));
  EXPECT_EQ(console.take().find("Too close"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(file));

  // Still acquiring with room left: saved, and the plot stays unsaved.
  s->trace_history = 1;
  ASSERT_TRUE(s->save_vxm(file.c_str(), {.quiet = true}));
  EXPECT_EQ(s->unsaved, 1);
  s->command = CMD_IDLE;

  const std::string long_path = dir.path(std::string(SOURCE_PATH_SIZE, 'x') + ".vxm");
  EXPECT_FALSE(s->save_vxm(long_path.c_str(), {.quiet = true}));
  EXPECT_STREQ(s->path, file.c_str());
  EXPECT_FALSE(load_vxm_into(*s, long_path.c_str(), false));
}

// A run that adds its last points and ends while the file is written: the file lacks those
// points, so the plot stays unsaved. A run that had ended before the save leaves it saved.
TEST(VxmWriter, ASaveThatMissesARunsLastPointsLeavesThePlotUnsaved)
{
  ConsoleCapture quiet;
  ScratchFolder dir;
  const std::string file = dir.path("ending.vxm");
  auto s = std::make_unique<SOURCE>();
  s->n_records = 1;
  s->record_length = 100;
  ASSERT_TRUE(s->create_phase_records());
  for (int i = 0; i < 50; ++i) s->P[0]->add_sample(i * 1e-9, FullMode::refuse, false);
  s->command = CMD_ACQUIRE;
  s->state = STATE_WORKING;
  s->in_use = 1;
  s->unsaved = 1;
  save_vxm_write_hook = [](SOURCE& plot) {
    SOURCE_LOCK hold(plot);
    plot.P[0]->add_sample(50e-9, FullMode::refuse, false);
    plot.state = STATE_COMPLETE;
  };
  const bool saved = s->save_vxm(file.c_str(), {.quiet = true});
  save_vxm_write_hook = nullptr;
  ASSERT_TRUE(saved);
  EXPECT_NE(read_bytes(file).find("TIC 50 1\n"), std::string::npos);
  EXPECT_EQ(s->P[0]->count, 51);
  EXPECT_EQ(s->unsaved, 1) << "the file lacks the run's last point";

  ASSERT_TRUE(s->save_vxm(file.c_str(), {.quiet = true}));
  EXPECT_NE(read_bytes(file).find("TIC 51 1\n"), std::string::npos);
  EXPECT_EQ(s->unsaved, 0);
}

TEST(VxmWriter, FailedSaveLeavesTheLastGoodFile)
{
  ConsoleCapture quiet;
  ScratchFolder dir;
  auto s = std::make_unique<SOURCE>();
  fill_measurement(*s);
  const std::string file = dir.path("kept.vxm");
  ASSERT_TRUE(s->save_vxm(file.c_str(), {.quiet = true}));
  const std::string good = read_bytes(file);

  // A file-size limit stands in for a full disk.
  s->record_length = 20000;
  s->free_phase_record(0);
  s->free_phase_record(1);
  ASSERT_TRUE(s->create_phase_records());
  for (int i = 0; i < 20000; ++i) {
    for (int r = 0; r < 2; ++r) s->P[r]->add_sample(i * 1e-12, FullMode::refuse, false);
  }
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 64 * 1024;
  auto previous = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool saved = s->save_vxm(file.c_str(), {.quiet = true});
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, previous);
  EXPECT_FALSE(saved);
  // The first error is the one said, not a full disk's.
  EXPECT_NE(quiet.take().find("Could not write to file " + file + ": " + std::strerror(EFBIG)), std::string::npos);
  EXPECT_EQ(read_bytes(file), good);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.folder), {}), 1);

  // A temporary file that another program removed while it was written.
  static std::filesystem::path folder;
  folder = dir.folder;
  save_vxm_write_hook = [](SOURCE&) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().extension() == ".tmp") {
        std::filesystem::remove(entry.path());
      }
    }
  };
  EXPECT_FALSE(s->save_vxm(file.c_str(), {.quiet = true}));
  save_vxm_write_hook = nullptr;
  EXPECT_NE(quiet.take().find("Could not write to file " + file + ": " + std::strerror(ENOENT)), std::string::npos);
  EXPECT_EQ(read_bytes(file), good);

  // A file that cannot be opened is reported with the system's reason.
  std::filesystem::permissions(file, std::filesystem::perms::owner_read);
  const struct {
    std::string path;
    int error;
  } cases[] = {
      {dir.path("no folder/a.vxm"), ENOENT},
      {file, EACCES},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(s->save_vxm(c.path.c_str(), {.quiet = true}));
    EXPECT_EQ(std::string(status_text), "Could not open " + c.path + " for writing: " + std::strerror(c.error));
  }
  EXPECT_EQ(read_bytes(file), good);
}

// A failed write is said with its known cause, or only handed to a caller that asked for its error.
TEST(VxmWriter, AFailedWriteSaysItsCause)
{
  ConsoleCapture console;
  const struct {
    int error;
    std::string said;
  } cases[] = {
      {ENOSPC, "Could not write to file /m/a.vxm -- disk full\n"},
      {EDQUOT, std::string("Could not write to file /m/a.vxm: ") + std::strerror(EDQUOT) +
                   " -- the disk quota of your account is used up\n"},
      {EROFS, std::string("Could not write to file /m/a.vxm: ") + std::strerror(EROFS) + "\n"},
      {0, std::string("Could not write to file /m/a.vxm: ") + std::strerror(EIO) + "\n"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(vxm_write_failed("/m/a.vxm", c.error));
    EXPECT_NE(console.take().find(c.said), std::string::npos) << c.error;
    int handed = 0;
    EXPECT_FALSE(vxm_write_failed("/m/a.vxm", c.error, &handed));
    EXPECT_EQ(handed, c.error);
    EXPECT_EQ(console.take(), "");
  }
}

// Line breaks and other control characters of an attribute are written as spaces, said so naming
// the plot and the file, and the points are kept; only a line too long for the file is refused.
TEST(VxmWriter, ControlCharactersOfAttributesAreWrittenAsSpacesAndOnlyAnOverlongLineIsRefused)
{
  const struct {
    const char* name;
    std::string trace;
    std::string notes;
    std::string trace_read;
    std::string notes_read;
  } cases[] = {
      {"line feed", "line1\nline2", "plain", "line1 line2", "plain"},
      {"CR LF and tab", "a\r\nb", "x\ty", "a  b", "x y"},
      {"C1 and line separators", "\xC2\x85one\xE2\x80\xA8two", "\xE2\x80\xA9\x7F", " one two", ""},
      {"letters of any script stay", "\xD0\x96\xCE\xA9\xE4\xB8\xAD\n", "ok", "\xD0\x96\xCE\xA9\xE4\xB8\xAD", "ok"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleCapture console;
    ScratchFolder dir;
    auto s = std::make_unique<SOURCE>();
    s->attributes.addstr("Trace", nullptr, c.trace.c_str(), 0x05000001, 0);
    s->attributes.addstr("Notes", nullptr, c.notes.c_str(), 0x0A000001, 0);
    s->n_records = 1;
    s->record_length = 10;
    ASSERT_TRUE(s->create_phase_records());
    for (int i = 0; i < 7; ++i) s->P[0]->add_sample(i * 1e-9, FullMode::refuse, false);
    const std::string file = dir.path("n.vxm");
    ASSERT_TRUE(s->save_vxm(file.c_str())) << console.take();
    const std::string said = console.take();
    EXPECT_NE(said.find("Line breaks and other control characters in 'Trace'"), std::string::npos) << said;
    EXPECT_NE(said.find(" of plot \"" + controls_as_blanks(c.trace.c_str()) + "\" were saved as spaces in " + file),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("'Notes'") != std::string::npos, c.notes != c.notes_read) << said;

    auto back = std::make_unique<SOURCE>();
    ASSERT_EQ(load_now(*back, file, false), STATE_COMPLETE);
    ASSERT_NE(back->P[0], nullptr);
    EXPECT_EQ(back->P[0]->count, 7);
    // The reader cuts blanks at a value's ends.
    EXPECT_EQ(back->attributes.find("Trace")->str(), c.trace_read.substr(c.trace_read.find_first_not_of(' ')));
    EXPECT_EQ(std::string(back->attributes.find("Notes")->str()), c.notes_read);
  }

  ConsoleCapture console;
  ScratchFolder dir;
  auto s = std::make_unique<SOURCE>();
  s->attributes.addstr("Trace", nullptr, "Long\nnotes", 0x05000001, 0);
  s->attributes.addstr("Notes", nullptr, std::string(VXM_LINE_MAX, 'n').c_str(), 0x0A000001, 0);
  s->n_records = 1;
  s->record_length = 10;
  ASSERT_TRUE(s->create_phase_records());
  s->P[0]->add_sample(0, FullMode::refuse, false);
  const std::string file = dir.path("n.vxm");
  EXPECT_FALSE(s->save_vxm(file.c_str(), {.quiet = true}));
  EXPECT_NE(console.take().find("Attribute 'Notes' of plot \"Long notes\" is too long for " + file +
                                ": a line of the file holds at most 16383 characters"),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(file));
}

// Raw channels without a raw column have no lines of their own in the file; the reader must not
// take the next bins for them.
TEST(VxmRoundTrip, RawChannelsWithoutRawColumns)
{
  ConsoleCapture quiet;
  ScratchFolder dir;
  auto s = std::make_unique<SOURCE>();
  ASSERT_TRUE(s->FPN.alloc(FPN_WHOLE_STAGE | FPN_PM, 1, 2));
  ASSERT_TRUE(s->FPN.alloc_stage(0, 3, 0, 2, nullptr));
  for (int b = 0; b < 3; ++b) {
    s->FPN.column(0, 0)[b] = b + 1;
    s->FPN.column(0, FPN_PM)[b] = -100 - b;
  }
  s->FPN.updated[0] = 1;
  const std::string file = dir.path("raw.vxm");
  ASSERT_TRUE(s->save_vxm(file.c_str(), {.quiet = true}));
  EXPECT_NE(read_bytes(file).find("FPN 3 0 2 0\n   1.0000000000000000E+00 -1.0000000000000000E+02\n   2.0"),
            std::string::npos);

  auto a = std::make_unique<SOURCE>();
  ASSERT_EQ(load_threaded(*a, file), STATE_COMPLETE);
  ASSERT_EQ(a->FPN.n_points[0], 3);
  EXPECT_TRUE(a->FPN.updated[0]);
  EXPECT_EQ(a->FPN.column(0, FPN_PM)[2], -102);
  a->close();
}

TEST(VxmFormat, NumbersInTheFilesForm)
{
  char text[VXM_NUMBER_SIZE];
  vxm_format_number(1000, text);
  EXPECT_STREQ(text, "1.0000000000000000E+03");
  vxm_format_number(-1.5e-200, text);
  EXPECT_STREQ(text, "-1.5000000000000000E-200");
  vxm_format_number(-INFINITY, text);
  EXPECT_STREQ(text, "-INF");
  // Correct rounding: the 17-digit text of a value reads back as that value.
  for (double v : {0.1, 1.0 / 3.0, 1.0100400000000001e-08, 5e-324, 1.7976931348623157e308}) {
    vxm_format_number(v, text);
    const char* p = text;
    double back = 0;
    ASSERT_TRUE(vxm_read_number(&p, &back));
    EXPECT_EQ(back, v);
  }
  for (const char* inf : {"1.#INF000000000000E+000 7", "INF 7", "inf 7"}) {
    const char* p = inf;
    double v = 0;
    ASSERT_TRUE(vxm_read_number(&p, &v));
    EXPECT_TRUE(std::isinf(v) && v > 0) << inf;
    ASSERT_TRUE(vxm_read_number(&p, &v));
    EXPECT_EQ(v, 7) << inf;
  }
}

// Plots saved side by side, as the end that nobody answers saves them, write the files that each
// writes alone: the writer keeps nothing of one save that another could touch.
TEST(VxmWriter, PlotsSavedSideBySideWriteTheFilesTheyWriteAlone)
{
  ConsoleCapture quiet;
  ScratchFolder dir;
  constexpr size_t kPlots = 4;
  std::vector<std::unique_ptr<SOURCE>> plots;
  std::vector<std::string> paths, alone;
  for (size_t i = 0; i < kPlots; ++i) {
    plots.push_back(std::make_unique<SOURCE>());
    fill_measurement(*plots.back());
    plots.back()->attributes.find("Trace")->set_text(("Plot " + std::to_string(i)).c_str());
    plots.back()->PN_floor.add(1e6, -170.0 - static_cast<double>(i));
    paths.push_back(dir.path("plot " + std::to_string(i) + ".vxm"));
    ASSERT_TRUE(plots.back()->save_vxm(paths.back().c_str()));
    alone.push_back(read_bytes(paths.back()));
  }
  bool saved[kPlots] = {};
  run_side_by_side(kPlots, [&](size_t i) { saved[i] = plots[i]->save_vxm(paths[i].c_str()); });
  for (size_t i = 0; i < kPlots; ++i) {
    EXPECT_TRUE(saved[i]) << i;
    EXPECT_TRUE(read_bytes(paths[i]) == alone[i]) << "plot " << i << " differs when saved beside the others";
  }
}

// A finished plot's phase records are read a slice at a time while the file is written: every
// sample of a plot of many slices is written in its place, and a record changed between slices
// fails the save rather than write a file of two records' parts.
TEST(VxmWriter, APlotOfManySlicesIsWrittenWholeAndOneChangedMeanwhileIsNotSaved)
{
  ConsoleCapture quiet;
  ScratchFolder dir;
  constexpr int n = 150'001;
  auto s = std::make_unique<SOURCE>();
  s->n_records = 2;
  s->record_length = n;
  ASSERT_TRUE(s->create_phase_records());
  for (int i = 0; i < n; ++i) {
    for (int r = 0; r < 2; ++r) s->P[r]->add_sample(raw_phase(r, i), FullMode::refuse, false);
  }
  const std::string file = dir.path("large.vxm");
  ASSERT_TRUE(s->save_vxm(file.c_str(), {.quiet = true}));
  const std::string text = read_bytes(file);
  const char* p = std::strstr(text.c_str(), "TIC 150001 2\n");
  ASSERT_NE(p, nullptr);
  p += std::strlen("TIC 150001 2\n");
  for (int i = 0; i < n; ++i) {
    for (int r = 0; r < 2; ++r) {
      char* end = nullptr;
      const double v = std::strtod(p, &end);
      ASSERT_NE(end, p) << i;
      p = end;
      ASSERT_EQ(v, s->P[r]->raw()[i]) << "record " << r << ", sample " << i;
    }
  }

  static SOURCE* changed;
  changed = s.get();
  save_vxm_write_hook = [](SOURCE&) { changed->P[1]->snapshot(); };
  EXPECT_FALSE(s->save_vxm(file.c_str(), {.quiet = true}));
  save_vxm_write_hook = nullptr;
  EXPECT_NE(quiet.take().find("Could not write to file " + file + ": the plot changed while it was written"),
            std::string::npos);
  EXPECT_EQ(read_bytes(file), text);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.folder), {}), 1);
}

TEST(VxmWriter, SavesOfASlidingRecordAreNeverTorn)
{
  ConsoleCapture quiet;
  ScratchFolder dir;
  auto s = std::make_unique<SOURCE>();
  s->n_records = 1;
  s->record_length = 2000;
  ASSERT_TRUE(s->create_phase_records());
  int next = 0;
  for (; next < 2000; ++next) s->P[0]->add_sample(next, FullMode::slide, false);
  std::atomic<bool> stop{false};
  std::thread acquisition([&] {
    for (int i = next; !stop; ++i) {
      SOURCE_LOCK hold(*s);
      s->P[0]->add_sample(i, FullMode::slide, false);
    }
  });
  const std::string file = dir.path("sliding.vxm");
  for (int round = 0; round < 20; ++round) {
    ASSERT_TRUE(s->save_vxm(file.c_str(), {.quiet = true}));
    const std::string text = read_bytes(file);
    const char* p = std::strstr(text.c_str(), "TIC 2000 1\n");
    ASSERT_NE(p, nullptr);
    p += 11;
    double previous = -1;
    for (int i = 0; i < 2000; ++i) {
      double v = 0;
      ASSERT_TRUE(vxm_read_number(&p, &v));
      if (i > 0) {
        ASSERT_EQ(v, previous + 1) << "round " << round << ", line " << i;
      }
      previous = v;
    }
  }
  stop = true;
  acquisition.join();
}
