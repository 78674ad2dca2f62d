// The reader's cases: units, older tags, floors, spurs, auxiliary blocks, end states and
// messages, and every count and index of a bad file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "core/console_capture.h"
#include "model/attribute_table.h"
#include "model/phase_record.h"
#include "model/source.h"
#include "model/vxm_loader.h"
#include "model/vxm_reader.h"
#include "model/vxm_test_support.h"
#include "tree_paths.h"

namespace {

struct Loaded {
  int state;
  std::string messages;
};

Loaded load_text(SOURCE& s, const std::string& text, bool announce = true)
{
  ScratchFolder dir;
  const std::string file = dir.path("t.vxm");
  write_bytes(file, text);
  ConsoleCapture console;
  last_warning_ms = 0;   // every load's warning is shown
  const int state = load_now(s, file, announce);
  return {state, console.take()};
}

const std::string kPhase3 = "TIC 3 1\n   1.0E-9\n   2.0E-9\n   3.0E-9\n";

}  // namespace

TEST(VxmReader, PhaseUnitsNeedExactlyOneBlank)
{
  auto s = std::make_unique<SOURCE>();
  Loaded r = load_text(*s, "TIC 6 1\n1.5 ns\n1.5ns\n2 ps\n3 us\n4 ms\n5 s\n");
  ASSERT_EQ(r.state, STATE_COMPLETE) << r.messages;
  const double* x = s->P[0]->raw();
  EXPECT_DOUBLE_EQ(x[0], 1.5e-9);
  EXPECT_DOUBLE_EQ(x[1], 1.5);
  EXPECT_DOUBLE_EQ(x[2], 2e-12);
  EXPECT_DOUBLE_EQ(x[3], 3e-6);
  EXPECT_DOUBLE_EQ(x[4], 4e-3);
  EXPECT_DOUBLE_EQ(x[5], 5);
  EXPECT_NE(r.messages.find("Loaded"), std::string::npos);
  s->close();
}

TEST(VxmReader, CrlfInfinityFormsAndFloorsAndSpurs)
{
  auto s = std::make_unique<SOURCE>();
  const std::string text =
      "; comment\r\n# another\r\n\r\nCAP Legacy caption\r\nTIC 2 1\r\n   1.0E-09\r\n   2.0E-09\r\n"
      "PNF -3\r\n 10 -1.#INF000000000000E+000\r\n 20 -INF\r\n 30 -150\r\n"
      "AMF 3\r\n 5 -140\r\n junk\r\n 7 -1.#IND000000000000E+000\r\n"
      "SPT 3\r\n 100 -80 4\r\n 200 -81 1 2 -100 -101 \"label that is longer than thirty-one characters\"\r\n 1 2\r\n";
  Loaded r = load_text(*s, text);
  ASSERT_EQ(r.state, STATE_COMPLETE) << r.messages;
  EXPECT_STREQ(s->attributes.find("Trace")->str(), "Legacy caption");
  EXPECT_EQ(s->attributes.find("Trace")->id, 0x05000001u);
  EXPECT_EQ(s->PN_floor.count, -3);
  EXPECT_EQ(s->PN_floor.level_dBc[0], -300);
  EXPECT_EQ(s->PN_floor.level_dBc[1], -300);
  EXPECT_EQ(s->PN_floor.level_dBc[2], -150);
  ASSERT_EQ(s->AM_floor.count, 2);   // the line that does not parse is dropped
  EXPECT_EQ(s->AM_floor.level_dBc[1], -300);   // so are all the runtime's "1.#" forms
  ASSERT_EQ(s->PN_spurs.count, 2);   // so is the spur line with two numbers
  EXPECT_EQ(s->PN_spurs.lower_width_Hz[0], 2);
  EXPECT_EQ(s->PN_spurs.upper_width_Hz[0], 2);
  EXPECT_EQ(s->PN_spurs.lower_noise_dBc[0], 0);
  EXPECT_STREQ(s->PN_spurs.label[1], "label that is longer than thirt");
  EXPECT_EQ(s->PN_spurs.upper_noise_dBc[1], -101);
  s->close();
}

TEST(VxmReader, OlderTagsBecomeTypedAttributesAndTheFirstDefinitionStays)
{
  auto s = std::make_unique<SOURCE>();
  Loaded r = load_text(*s,
                       "NOT Caf\xC3\xA9 notes\nPER 0.25\nDEN 12\nUNW 1\nPNH ignored\nXYZ ignored\n"
                       "DBL 0x32200040 \"Sample Interval\" 0.5\nSTR 0x00000000 \"Trace\" first\n"
                       "STR 0x00000000 \"Trace\" second\n" + kPhase3);
  ASSERT_EQ(r.state, STATE_COMPLETE) << r.messages;
  EXPECT_STREQ(s->attributes.find("Notes")->str(), "Caf\xC3\xA9 notes");
  EXPECT_EQ(s->attributes.find("Sample Interval")->type, KV_DBL);
  EXPECT_STREQ(s->attributes.find("Sample Interval")->str(), "0.25");
  EXPECT_DOUBLE_EQ(s->tau0, 0.25);
  EXPECT_EQ(s->attributes.find("Bin Density")->type, KV_S32);
  EXPECT_EQ(s->attributes.find("Unwrapped")->type, KV_BLN);
  EXPECT_EQ(s->unwrapped, 1);
  EXPECT_STREQ(s->attributes.find("Trace")->str(), "first");
  EXPECT_NE(r.messages.find("already"), std::string::npos);
  s->close();
}

TEST(VxmReader, NoiseRecordFillsEmptyLimitsAndAddsAutoscale)
{
  auto s = std::make_unique<SOURCE>();
  Loaded r = load_text(*s, "DBL 0x0 \"FRQ Max Scale\"\nFCS 0 1 0x9\nFPN 2 0 1\n   1 -100\n   2 -101\n");
  ASSERT_EQ(r.state, STATE_COMPLETE) << r.messages;
  EXPECT_EQ(s->attributes.find("FRQ Max Scale")->dbl_value(), 20);
  ASSERT_NE(s->attributes.find("Autoscale Noise"), nullptr);
  EXPECT_EQ(s->autoscale_noise, 1);
  EXPECT_EQ(s->FPN.column(0, FPN_PM)[1], -101);
  s->close();
}

TEST(VxmReader, UnknownAuxSubtypeIsSkippedWithoutTheLoadedStatus)
{
  auto s = std::make_unique<SOURCE>();
  Loaded r = load_text(*s, kPhase3 + "AUX LOG \"a b\" \"\" 0x1 2\n1 2\nthis line is skipped\nAUX LIN \"Temp\" \"%.1lf\" \"C\" "
                                     "0x00000000 20.000000 1.000000 0.500000 1.000000 1\n 21.5\n");
  EXPECT_EQ(r.state, STATE_COMPLETE) << r.messages;
  EXPECT_NE(r.messages.find("Warning: Skipping 2 entries in unknown AUX field type ('LOG')"), std::string::npos);
  EXPECT_EQ(r.messages.find("Loaded"), std::string::npos);
  const AUX_TRACE* temp = s->aux_traces.find("Temp");
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(temp->x, std::vector<double>{0});
  EXPECT_EQ(temp->y, std::vector<double>{21.5});
  s->close();
}

// Each bad file ends in state 8 with the message that names it; none may crash the reader.
TEST(VxmReader, BadFilesFailWithTheirMessage)
{
  const std::string noise_head = "FCS 0 1 0x9\n";
  std::string repeated_spurs = "SPT 200\n";
  for (int i = 0; i < 200; ++i) repeated_spurs += "1 2 3\n";
  repeated_spurs += "SPT 101\n";
  const auto aux_block = [](const std::string& name) { return "AUX LIN \"" + name + "\" \"\" \"\" 0x0 0 1 1 0\n"; };
  std::string nine_traces;
  for (int i = 0; i < 9; ++i) nine_traces += aux_block("t" + std::to_string(i));
  struct CASE {
    const char* name;
    std::string text;
    const char* message;
  } cases[] = {
      {"more lines than the record", "TIC 2 1\n1\n2\n3\n", "Unrecognized tag '3' in line 4"},
      {"unparsable phase", "TIC 2 1\n1\n   abc \t\n", "Could not parse TI entry '   abc' in file"},
      {"second record missing", "TIC 2 2\n1 2\n3\n", "Could not parse TI entry '3'"},
      {"unknown tag", "STR 0x0 \"Trace\" x\nQQQ 1\n", "Unrecognized tag 'QQQ' in line 2"},
      {"unknown first tag", "QQQ 1\n", "t.vxm is not a measurement file"},
      {"only attributes", "STR 0x0 \"Trace\" x\n", "No data acquired in file"},
      {"record count 3", "TIC 2 3\n1\n2\n", "Could not allocate phase record"},
      {"negative record count", "TIC 2 -1\n1\n2\n", "Could not allocate phase record"},
      {"record length 0", "TIC 0 1\n", "Could not allocate phase record"},
      {"negative record length", "TIC -5 1\n", "Could not allocate phase record"},
      {"noise stage before its record", "FPN 4 2 3\n", "Noise stage before its noise record"},
      {"more stages than declared", noise_head + "FPN 1 0 0\n1 2\nFPN 1 0 0\n", "More noise stages than"},
      {"stage count beyond the file", "FCS 0 60000 0x8\n", "which ends early: 0 of 60000 noise segments read"},
      {"stage count beyond the limit", "FCS 0 65537 0x8\n", "Bad FCS line"},
      {"negative raw count with flags", "FCS -3 1 0x8\n", "Bad FCS line"},
      {"huge bin count", noise_head + "FPN 2000000000 0 0\n", "Bad FPN line"},
      {"visible range outside the stage", noise_head + "FPN 4 2 9\n", "Bad FPN line"},
      {"negative visible bin", "FCS 0 1 0x9\nFPN 4 -7 -9\n", "Bad FPN line"},
      {"noise value missing", noise_head + "FPN 1 0 0\n1\n", "Could not parse noise entry '1'"},
      {"raw value missing", "FCS 1 1 0xD\nFPN 1 0 0\n1 2\nx\n", "Could not parse raw channel entry 'x'"},
      {"too many spurs", "SPT 301\n", "More than 300 spurs"},
      {"negative spur count", "SPT -1\n", "Bad SPT line"},
      {"repeated spur sections", repeated_spurs, "More than 300 spurs"},
      {"too many floor entries", "AMF 4097\n", "More than 4096 floor entries"},
      {"most negative floor count", "PNF -2147483648\n", "More than 4096 floor entries"},
      {"aux without count", "AUX LIN\n", "Unknown AUX field"},
      {"aux with too few fields", "AUX LIN \"a\" \"b\" 3\n", "AUX field syntax error"},
      {"aux trace named twice", aux_block("T a") + aux_block("t A"), "Couldn't allocate aux channel t A in file"},
      {"ninth aux trace", nine_traces, "Couldn't allocate aux channel t8 in file"},
      {"overlong line", "STR 0x0 \"Trace\" x\nSTR 0x0 \"Notes\" " + std::string(20000, 'n') + "\n",
       "is longer than 16383 characters"},
      {"overlong first line", std::string(20000, 'n') + "\n", "t.vxm is not a measurement file"},
  };
  for (const CASE& c : cases) {
    auto s = std::make_unique<SOURCE>();
    Loaded r = load_text(*s, c.text);
    EXPECT_EQ(r.state, STATE_FAILED) << c.name;
    EXPECT_NE(r.messages.find(c.message), std::string::npos) << c.name << ": " << r.messages;
    s->close();
  }
  auto s = std::make_unique<SOURCE>();
  ConsoleCapture console;
  last_warning_ms = 0;
  EXPECT_EQ(load_now(*s, "/nonexistent/x.vxm"), STATE_FAILED);
  EXPECT_NE(console.take().find("Could not load /nonexistent/x.vxm: No such file or directory"), std::string::npos);
}

// A header may announce more samples than follow: the lines that are there load, and the record is
// never larger than the file could fill, whatever the header says.
TEST(VxmReader, RecordLongerThanItsLinesLoadsTheLines)
{
  for (const char* header : {"TIC 100 1\n", "TIC 99999999 1\n", "TIC 99999999999999 2\n"}) {
    auto s = std::make_unique<SOURCE>();
    const bool cross = std::strstr(header, " 2\n") != nullptr;
    Loaded r = load_text(*s, std::string(header) + (cross ? "1 2\n3 4\n5 6\n" : "1\n2\n3\n") + "; end\n");
    ASSERT_EQ(r.state, STATE_COMPLETE) << header << r.messages;
    EXPECT_EQ(s->P[0]->count, 3) << header;
    EXPECT_LE(s->P[0]->capacity, 40) << header;
    EXPECT_EQ(s->P[0]->raw()[2], cross ? 5 : 3) << header;
    s->close();
  }
}

// A phase block longer than the longest record a load may make keeps its first samples and ends
// truncated, without the "Loaded" status; the plot stays.
TEST(VxmReader, LongerBlockThanTheMaximumRecordIsTruncated)
{
  const int saved = vxm_max_record_length;
  vxm_max_record_length = 4;
  auto s = std::make_unique<SOURCE>();
  Loaded r = load_text(*s, "TIC 6 2\n1 1\n2 2\n3 3\n4 4\n5 5\n6 6\nFCS 0 1 0x9\n");
  vxm_max_record_length = saved;
  EXPECT_EQ(r.state, STATE_DRIVER_ERRORS);
  EXPECT_NE(r.messages.find("Too many samples in file " + std::string(s->path) + "; record truncated at 4 samples"),
            std::string::npos)
      << r.messages;
  EXPECT_EQ(r.messages.find("Loaded"), std::string::npos);
  EXPECT_EQ(s->P[0]->count, 4);
  EXPECT_EQ(s->P[1]->count, 4);
  EXPECT_EQ(s->P[1]->raw()[3], 4);
  s->close();
}

TEST(VxmReader, RepeatedFloorSectionsCountAgainstTheTable)
{
  std::string text = "PNF 3000\n";
  for (int i = 0; i < 3000; ++i) text += "1 2\n";
  auto s = std::make_unique<SOURCE>();
  Loaded r = load_text(*s, text + "PNF 1096\n");
  EXPECT_EQ(r.state, STATE_FAILED);
  EXPECT_EQ(s->PN_floor.entries(), 3000);
  r = load_text(*s, text + "PNF -1096\n" + kPhase3);
  EXPECT_EQ(r.state, STATE_FAILED);   // the lines after it are not floor lines
  s->close();
}

TEST(VxmReader, AbortStopsAfterTheCurrentLine)
{
  ScratchFolder dir;
  const std::string file = dir.path("a.vxm");
  write_bytes(file, "; one\n; two\n" + kPhase3);
  auto s = std::make_unique<SOURCE>();
  std::snprintf(s->path, sizeof s->path, "%s", file.c_str());
  SOURCE_LOCK hold(*s);
  VXM_READER reader(*s);
  ASSERT_TRUE(reader.open());
  s->command = CMD_STOP;
  EXPECT_EQ(reader.read_lines(), VXM_READ::ABORTED);
  EXPECT_EQ(reader.line_number(), 1);
}

TEST(VxmLoader, StopBeforeTheFirstLineAbortsWithState8)
{
  ScratchFolder dir;
  const std::string file = dir.path("b.vxm");
  write_bytes(file, kPhase3);
  auto s = std::make_unique<SOURCE>();
  ConsoleCapture console;
  {
    // The loader cannot take the lock before the stop request is in place.
    SOURCE_LOCK hold(*s);
    ASSERT_TRUE(load_vxm_into(*s, file.c_str(), true));
    s->command = CMD_STOP;
  }
  wait_for_worker(*s);
  EXPECT_EQ(s->state, STATE_FAILED);
  EXPECT_NE(console.take().find("Load aborted"), std::string::npos);
  s->close();
}

TEST(VxmLoader, FirstFreeSlotAndTooManyPlots)
{
  ScratchFolder dir;
  const std::string file = dir.path("c.vxm");
  write_bytes(file, kPhase3);
  ConsoleCapture console;
  for (SOURCE& s : sources) s.in_use = 1;
  sources[4].in_use = 0;
  SOURCE* plot = nullptr;
  ASSERT_TRUE(start_vxm_loader(file.c_str(), false, &plot));
  EXPECT_EQ(plot, &sources[4]);
  wait_for_worker(*plot);
  EXPECT_EQ(plot->state, STATE_COMPLETE);
  EXPECT_EQ(plot->P[0]->count, 3);
  last_warning_ms = 0;
  EXPECT_FALSE(start_vxm_loader(file.c_str(), false, &plot));
  EXPECT_NE(console.take().find("Too many plots -- you must close or delete at least one"), std::string::npos);
  for (SOURCE& s : sources) s.close();
}

TEST(VxmLoader, MatchingFilesLoadAndDelete)
{
  ScratchFolder dir;
  write_bytes(dir.path("one.vxm"), kPhase3);
  write_bytes(dir.path("two.VXM"), kPhase3);
  write_bytes(dir.path("other.txt"), "x");
  std::filesystem::create_directory(dir.path("folder.vxm"));
  ConsoleCapture console;
  load_matching_files(dir.folder.c_str(), "*.vxm", 0);
  int loaded = 0;
  for (SOURCE& s : sources) {
    if (!s.in_use) continue;
    wait_for_worker(s);
    EXPECT_EQ(s.state, STATE_COMPLETE);
    ++loaded;
    s.close();
  }
  EXPECT_EQ(loaded, 2);
  load_matching_files(dir.folder.c_str(), "*.vxm", 1);
  EXPECT_FALSE(std::filesystem::exists(dir.path("one.vxm")));
  EXPECT_FALSE(std::filesystem::exists(dir.path("two.VXM")));
  EXPECT_TRUE(std::filesystem::exists(dir.path("other.txt")));
  EXPECT_TRUE(std::filesystem::exists(dir.path("folder.vxm")));
}

TEST(VxmReader, FilesWithTheLowestPrecisionLoadWithBoundedDigits)
{
  // Reproducers found by fuzzing the loader: the precision was negated as read.
  for (const char* name : {"input_precision_int_min.vxm", "ref_precision_int_min.vxm"}) {
    SCOPED_TRACE(name);
    auto s = std::make_unique<SOURCE>();
    ConsoleCapture console;
    EXPECT_EQ(load_now(*s, std::string(VARNEX_FIXTURES_DIR) + "/vxm/" + name), STATE_COMPLETE);
    EXPECT_LE(std::abs(s->input_digits), PRECISION_DIGITS_MAX);
    EXPECT_LE(std::abs(s->ref_digits), PRECISION_DIGITS_MAX);
    EXPECT_EQ(s->input_digits + s->ref_digits, PRECISION_DIGITS_MAX);   // the one hostile field is at the bound
    s->close();
  }
}

// Printing one scale label in that format took a minute and gigabytes.
TEST(VxmReader, AnAuxTraceAskingForABillionDecimalsPrintsInTheGeneralFormat)
{
  auto s = std::make_unique<SOURCE>();
  ConsoleCapture console;
  EXPECT_EQ(load_now(*s, std::string(VARNEX_FIXTURES_DIR) + "/vxm/aux_precision_billion.vxm"), STATE_COMPLETE);
  const AUX_TRACE* temp = s->aux_traces.find("Temp");
  ASSERT_NE(temp, nullptr);
  EXPECT_STREQ(temp->format, "%g");
  EXPECT_EQ(temp->y, (std::vector<double>{21.5, 21.6}));
  s->close();
}
