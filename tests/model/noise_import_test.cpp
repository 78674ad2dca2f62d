// Imports of HP 3048A result files and .PNP plot files: fixtures written from the formats,
// levels, spurs, stages, attributes and scales, and the refusals of bad files.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/console_capture.h"
#include "core/recording_store.h"
#include "core/time_text.h"
#include "model/export_test_support.h"
#include "model/noise_import_support.h"
#include "model/noise_imports.h"
#include "model/source.h"
#include "platform/ui/ui_fixture.h"

namespace {

std::string attribute(SOURCE& s, const char* name)
{
  const KVAL* e = s.attributes.find(name);
  return e != nullptr ? e->str() : "(missing)";
}

std::vector<double> stage_column(SOURCE& s, int stage, int flag)
{
  const double* c = s.FPN.column(stage, flag);
  return c != nullptr ? std::vector<double>(c, c + s.FPN.n_points[stage]) : std::vector<double>{};
}

class NoiseImport : public ::testing::Test {
 protected:
  std::unique_ptr<SOURCE> s = std::make_unique<SOURCE>();
  ScratchFolder folder;
  ConsoleCapture console;
};

// hp3048_one_segment.res holds one A segment of five points, 100 to 140 Hz in steps of 10 Hz,
// with the words -20001 -19001 16001 15001 -20501; title "HP test"; carrier 10 MHz; start at
// Julian day 2451545.25, end 3723 s later; measurement type 1.
TEST_F(NoiseImport, HpFixtureGivesOneStageWithItsSpur)
{
  s->attributes.adddbl("Ref Freq", 5e6, 0, 0);
  ASSERT_TRUE(s->import_hp3048a(noise_fixture("hp3048_one_segment.res").c_str()));
  EXPECT_EQ(s->FPN.flags, FPN_WHOLE_STAGE | FPN_PM);
  ASSERT_EQ(s->FPN.n_stages, 1);
  EXPECT_EQ(stage_column(*s, 0, 0), (std::vector<double>{100, 110, 120, 130, 140}));
  const auto levels = stage_column(*s, 0, FPN_PM);
  const double expected[] = {-103, -83, 17, -3, -113};
  ASSERT_EQ(levels.size(), 5u);
  for (int i = 0; i < 5; i++) EXPECT_NEAR(levels[i], expected[i], 1e-9);
  EXPECT_EQ(s->FPN.updated[0], 1);
  EXPECT_EQ(s->FPN.averages[0], 1);

  ASSERT_EQ(s->PN_spurs.count, 1);
  EXPECT_EQ(s->PN_spurs.offset_Hz[0], 120);
  EXPECT_NEAR(s->PN_spurs.level_dBc[0], 17, 1e-9);
  EXPECT_EQ(s->PN_spurs.lower_width_Hz[0], 4);    // 0 Hz raised to offset / 30
  EXPECT_EQ(s->PN_spurs.upper_width_Hz[0], 20);
  EXPECT_NEAR(s->PN_spurs.lower_noise_dBc[0], -83, 1e-9);
  EXPECT_NEAR(s->PN_spurs.upper_noise_dBc[0], -113, 1e-9);
  EXPECT_EQ(s->AM_spurs.count, 0);

  EXPECT_EQ(attribute(*s, "Trace"), "HP test");
  EXPECT_EQ(attribute(*s, "Instrument"), "HP 3048A");
  EXPECT_EQ(attribute(*s, "Imported From"), noise_fixture("hp3048_one_segment.res"));
  EXPECT_EQ(attribute(*s, "Notes"), "");
  EXPECT_EQ(attribute(*s, "Driver"), "");
  EXPECT_EQ(attribute(*s, "Ref Freq"), "(missing)");
  EXPECT_EQ(attribute(*s, "Time/Date"), "1-Jan-2000 6:00:00 AM");
  char duration[64];
  EXPECT_EQ(attribute(*s, "Duration"), format_duration(3723'000'000, duration, sizeof duration, false, true, true));
  EXPECT_EQ(s->input_freq, 10e6);
  EXPECT_EQ(attribute(*s, "L(f) Max Scale"), "20");
  EXPECT_EQ(attribute(*s, "L(f) Min Scale"), "-120");
  EXPECT_EQ(attribute(*s, "PN Max Offset"), "140");
  EXPECT_EQ(attribute(*s, "PN Min Offset"), "100");
  EXPECT_EQ(s->pn_max_offset, 140);
}

TEST(CountedString, ConsumesThePaddedLength)
{
  struct Case {
    std::string bytes;
    int size;
    const char* text;   // null: the read fails
    long consumed;
  };
  const std::string five = std::string("\x05\0\0\0", 4) + "abcdeX" + "next";
  const Case cases[] = {
      {five, 64, "abcde", 10},
      {five, 4, "abc", 10},                                       // cut to the buffer, still skips
      {std::string("\xFF\xFF\xFF\xFF", 4) + "next", 64, "", 4},   // -1
      {std::string("\0\0\0\0", 4) + "next", 64, "", 4},
      {std::string("\x06\0\0", 3), 64, nullptr, 0},               // short length
      {std::string("\x08\0\0\0", 4) + "abc", 64, nullptr, 0},     // short text
  };
  for (const Case& c : cases) {
    FILE* f = std::tmpfile();
    std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
    std::rewind(f);
    char buffer[64];
    const char* got = SOURCE::read_counted_string(f, buffer, c.size);
    if (c.text == nullptr) {
      EXPECT_EQ(got, nullptr) << c.bytes.size();
    } else {
      ASSERT_EQ(got, buffer);
      EXPECT_STREQ(got, c.text);
      EXPECT_EQ(std::ftell(f), c.consumed);
    }
    std::fclose(f);
  }
}

TEST(JulianDayText, GregorianDatesAndTwelveHourClock)
{
  struct Case {
    double day;
    const char* text;
  };
  const Case cases[] = {
      {2451545.25, "1-Jan-2000 6:00:00 AM"},   {2451545.5, "1-Jan-2000 12:00:00 PM"},
      {2451545.0, "1-Jan-2000 12:00:00 AM"},   {2460000.75, "24-Feb-2023 6:00:00 PM"},
      {2299161.0, "15-Oct-1582 12:00:00 AM"},  {2451604.9999826389, "29-Feb-2000 11:59:58 PM"},
      {-1, ""},                                {4000000.5, ""},
  };
  for (const Case& c : cases) {
    char text[64];
    EXPECT_STREQ(julian_day_text(text, sizeof text, c.day), c.text) << c.day;
  }
  char small[8];
  EXPECT_STREQ(julian_day_text(small, sizeof small, 2451545.25), "1-Jan-2");
}

TEST_F(NoiseImport, HpWordLevelsAndStageOrder)
{
  HP_FILE hp;
  hp.set_segments(1, 1, 2, 2);
  hp.a_words = {-20001, -15001, 20001, 15001, -20001};
  hp.a_rows[0][0] = 0;
  hp.a_rows[0][1] = 4;
  hp.a_rows[0][2] = 1000;
  hp.a_rows[0][3] = 1400;   // 1 Hz a point
  hp.b_words.assign(B_WORDS_PER_SEGMENT, -17501);   // -53 dB
  hp.b_rows[1][0] = 0;
  hp.b_rows[1][1] = 2;
  hp.b_rows[1][2] = 2000;
  hp.b_rows[1][3] = 12000;   // item 13 chooses 1000 steps: 10 Hz a point
  hp.divisor_choice = 700;
  const std::string path = folder.path("levels.res");
  write_whole_file(path, hp.bytes());
  ASSERT_TRUE(s->import_hp3048a(path.c_str()));
  ASSERT_EQ(s->FPN.n_stages, 2);
  // The last collected segment (B) becomes stage 0.
  EXPECT_EQ(stage_column(*s, 0, 0), (std::vector<double>{2000, 2010, 2020}));
  EXPECT_EQ(stage_column(*s, 1, 0), (std::vector<double>{1000, 1001, 1002, 1003, 1004}));
  const auto a = stage_column(*s, 1, FPN_PM);
  const double expected[] = {-103, -3, 97, -3, -103};
  for (int i = 0; i < 5; i++) EXPECT_NEAR(a[i], expected[i], 1e-9);
  ASSERT_EQ(s->PN_spurs.count, 1);   // 20001 and 15001 are one run, peak 97 dB at 1002 Hz
  EXPECT_EQ(s->PN_spurs.offset_Hz[0], 1002);
  EXPECT_NEAR(s->PN_spurs.level_dBc[0], 97, 1e-9);
  EXPECT_NEAR(s->PN_spurs.lower_noise_dBc[0], -3, 1e-9);

  // Without items 12 and 13 the largest last point index (2) chooses 600 steps.
  hp.tail = false;
  write_whole_file(path, hp.bytes());
  s->reset();
  ASSERT_TRUE(s->import_hp3048a(path.c_str()));
  EXPECT_NEAR(stage_column(*s, 0, 0)[1], 2000 + 10000.0 / 600, 1e-9);

  // Type 4 is AM noise.
  hp.settings[6] = 4;
  write_whole_file(path, hp.bytes());
  s->reset();
  ASSERT_TRUE(s->import_hp3048a(path.c_str()));
  EXPECT_EQ(s->FPN.flags, FPN_WHOLE_STAGE | FPN_AM);
  EXPECT_EQ(s->AM_spurs.count, 1);
  EXPECT_EQ(s->PN_spurs.count, 0);
}

// hp3048_negative_first_point.res: two A segments; the first one's row asks for the points from
// index -1e9 to one that is not a number, the second holds five points from 1000 Hz in 1 Hz steps.
TEST_F(NoiseImport, HpPointIndicesStayWithinTheSegmentsWords)
{
  ASSERT_TRUE(s->import_hp3048a(noise_fixture("hp3048_negative_first_point.res").c_str()));
  ASSERT_EQ(s->FPN.n_stages, 2);
  EXPECT_EQ(stage_column(*s, 0, 0), (std::vector<double>{1000, 1001, 1002, 1003, 1004}));
  EXPECT_EQ(s->FPN.n_points[1], 0);
  EXPECT_EQ(s->PN_spurs.count, 0);

  // One A segment from 0 Hz in 1 Hz steps: each point's frequency is its index.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double first, last;
    std::vector<double> indices;
  } cases[] = {
      {-5, nan, {}},        {-1e9, inf, {}},       {-1e9, -1, {}},          {nan, 3, {}},
      {-2e9, 1, {}},        {2, 1e9 + 1, {}},      {-3, 2, {0, 1, 2}},      {398, 1e9, {398, 399, 400}},
      {400.4, 401, {400}},  {401, 1e9, {}},
  };
  for (const auto& c : cases) {
    HP_FILE hp;
    hp.a_words.assign(A_WORDS_PER_SEGMENT, -20001);
    hp.a_rows[0][0] = c.first;
    hp.a_rows[0][1] = c.last;
    hp.a_rows[0][2] = 0;
    hp.a_rows[0][3] = 400;
    const std::string path = folder.path("indices.res");
    write_whole_file(path, hp.bytes());
    s->reset();
    ASSERT_TRUE(s->import_hp3048a(path.c_str())) << c.first << " " << c.last;
    ASSERT_EQ(s->FPN.n_stages, 1);
    EXPECT_EQ(stage_column(*s, 0, 0), c.indices) << c.first << " " << c.last;
  }
}

TEST_F(NoiseImport, HpRefusals)
{
  struct Case {
    const char* name;
    void (*change)(HP_FILE&);
    const char* message;
  };
  const Case cases[] = {
      {"41 segments", [](HP_FILE& h) { h.set_segments(1, 21, 1, 20); }, "appears to contain too many segments (41)"},
      {"no segments", [](HP_FILE& h) { h.set_segments(0, 0, 0, 0); }, "appears to contain no valid segments"},
      {"reversed", [](HP_FILE& h) { h.set_segments(5, 2, 0, 0); }, "appears to contain no valid segments"},
      {"beyond 20", [](HP_FILE& h) { h.set_segments(19, 21, 0, 0); }, "appears to contain no valid segments"},
      {"zero first", [](HP_FILE& h) { h.set_segments(-3, 2, 0, 0); }, "appears to contain no valid segments"},
      {"huge number", [](HP_FILE& h) { h.set_segments(1, 1e300, 0, 0); }, "appears to contain no valid segments"},
      {"type 5", [](HP_FILE& h) { h.settings[6] = 5; }, "Unsupported measurement type (5)"},
      {"type NaN", [](HP_FILE& h) { h.settings[6] = NAN; }, "Unsupported measurement type"},
      {"short strings", [](HP_FILE& h) { h.n_labels = 20; h.tail = false; }, "Couldn't read "},
  };
  for (const Case& c : cases) {
    HP_FILE hp;
    c.change(hp);
    const std::string path = folder.path("bad.res");
    write_whole_file(path, hp.bytes());
    s->reset();
    EXPECT_FALSE(s->import_hp3048a(path.c_str())) << c.name;
    EXPECT_NE(console.take().find(c.message), std::string::npos) << c.name;
  }
  EXPECT_FALSE(s->import_hp3048a(folder.path("missing.res").c_str()));
  EXPECT_NE(console.take().find("Couldn't open "), std::string::npos);
}

TEST_F(NoiseImport, PnpFixtureAsPhaseNoise)
{
  s->attributes.adddbl("Ref Freq", 5e6, 0, 0);
  ASSERT_TRUE(s->import_pnp_pm(noise_fixture("two_decades.pnp").c_str()));
  EXPECT_EQ(s->FPN.flags, FPN_WHOLE_STAGE | FPN_PM);
  ASSERT_EQ(s->FPN.n_stages, 2);
  EXPECT_EQ(stage_column(*s, 0, 0), (std::vector<double>{10, 40, 100}));
  EXPECT_EQ(stage_column(*s, 0, FPN_PM), (std::vector<double>{-80, -90, -95.5}));
  EXPECT_EQ(stage_column(*s, 1, 0), (std::vector<double>{100, 200, 400, 1000}));
  // The first 20 / 10 points of decade 2 blend into the overlap points 0 and 10 of decade 1.
  EXPECT_EQ(stage_column(*s, 1, FPN_PM), (std::vector<double>{-100, -112, -130, -125}));

  ASSERT_EQ(s->PN_spurs.count, 2);
  EXPECT_EQ(s->PN_spurs.offset_Hz[0], 50);
  EXPECT_EQ(s->PN_spurs.level_dBc[0], -70);
  EXPECT_DOUBLE_EQ(s->PN_spurs.lower_width_Hz[0], 50.0 / 30);   // half of 2 Hz raised
  EXPECT_EQ(s->PN_spurs.upper_width_Hz[1], 50);
  EXPECT_EQ(s->PN_spurs.lower_noise_dBc[1], 0);
  ASSERT_EQ(s->PN_floor.count, 2);
  EXPECT_EQ(s->PN_floor.offset_Hz[1], 1000);
  EXPECT_EQ(s->PN_floor.level_dBc[1], -170.5);
  EXPECT_EQ(s->AM_spurs.count, 0);
  EXPECT_EQ(s->AM_floor.count, 0);

  EXPECT_EQ(attribute(*s, "Trace"), "10 MHz OCXO vs. reference");
  EXPECT_EQ(attribute(*s, "Instrument"), "Lab phase-noise analyzer");
  EXPECT_EQ(attribute(*s, "Time/Date"), "12-Mar-2024 10:15:00");
  EXPECT_EQ(attribute(*s, "Duration"), "1m 30s");
  EXPECT_EQ(s->attributes.find("Input Amplitude")->dbl_value(), 7.5);
  EXPECT_EQ(s->attributes.find("Ref Freq")->dbl_value(), 10e6);
  EXPECT_EQ(attribute(*s, "Ref Amplitude"), "(missing)");   // not added
  EXPECT_EQ(attribute(*s, "L(f) Max Scale"), "-80");
  EXPECT_EQ(attribute(*s, "L(f) Min Scale"), "-130");
  EXPECT_EQ(attribute(*s, "PN Max Offset"), "1000");
  EXPECT_EQ(attribute(*s, "PN Min Offset"), "10");
}

TEST_F(NoiseImport, PnpFixtureAsAmNoiseInAnyNumericLocale)
{
  COMMA_DECIMAL_LOCALE comma;
  ASSERT_TRUE(s->import_pnp_am(noise_fixture("two_decades.pnp").c_str()));
  EXPECT_EQ(s->FPN.flags, FPN_WHOLE_STAGE | FPN_AM);
  EXPECT_EQ(stage_column(*s, 0, FPN_AM), (std::vector<double>{-80, -90, -95.5}));
  ASSERT_EQ(s->AM_spurs.count, 1);
  EXPECT_EQ(s->AM_spurs.offset_Hz[0], 60);
  ASSERT_EQ(s->AM_floor.count, 1);
  EXPECT_EQ(s->AM_floor.level_dBc[0], -160);
  EXPECT_EQ(s->PN_spurs.count, 0);
  EXPECT_EQ(attribute(*s, "Ref Freq"), "(missing)");
}

// A .PNP text of one decade 0 (1 to 10 Hz) with the given lines after its trace header.
std::string one_decade(const std::string& lines)
{
  return "NTR 1\nDRG 0,0\nCAR 1000 Hz, 0 dBm\nDCC 4\nDEC 0\n" + lines;
}

TEST_F(NoiseImport, PnpTracePointValues)
{
  const std::string path = folder.path("points.pnp");
  write_whole_file(path, one_decade("TRA 0: 1001 Hz, 10 dBc\n"
                                    "TRA 1: 1002 Hz, -400 dBc\n"
                                    "tra 2: 1003.0000000000000001 Hz, 1.#INF dBc\n"
                                    "TRA 3: -5 Hz, -INF dBc\r\n"
                                    "\xB0\xB1 ignored line of high bytes\n"
                                    "   ; a comment\n"
                                    "TRA 3: 1e20 Hz, -1.#INF dBc\n"));
  auto r = std::make_unique<PNP_DATA>();
  ASSERT_TRUE(parse_pnp(r.get(), path.c_str()));
  EXPECT_EQ(r->trace[0].level[0], 0);
  EXPECT_EQ(r->trace[0].level[1], -300);
  EXPECT_EQ(r->trace[0].level[2], 0);
  EXPECT_EQ(r->trace[0].frequency[2], 1003);   // correctly rounded
  EXPECT_EQ(r->trace[0].level[3], -300);
  EXPECT_EQ(r->trace[0].frequency[3], 9.99e14);
  EXPECT_EQ(r->max_level, 0);
  EXPECT_EQ(r->min_level, -300);

  // EIF moves the frequency onto the carrier; NCF is added to later levels.
  write_whole_file(path, one_decade("EIF 10.7e6 Hz\nTRA 0: 10700002 Hz, -50 dBc\nNCF -3.5\nTRA 1: 10700003 Hz, -50 dBc\n"));
  ASSERT_TRUE(parse_pnp(r.get(), path.c_str()));
  EXPECT_EQ(r->trace[0].frequency[0], 1002);
  EXPECT_EQ(r->trace[0].level[0], -50);
  EXPECT_EQ(r->trace[0].level[1], -53.5);
}

TEST_F(NoiseImport, PnpCountsAgainstTheTables)
{
  std::string lines;
  for (int i = 0; i < 320; i++) lines += "SPU " + std::to_string(i) + ": 100 Hz, -90 dBc (1 Hz)\n";
  for (int i = 0; i < 4200; i++) lines += "PNE " + std::to_string(i) + ": 100 Hz, -150 dBc/Hz\n";
  const std::string path = folder.path("many.pnp");
  write_whole_file(path, one_decade(lines));
  ASSERT_TRUE(s->import_pnp_pm(path.c_str()));
  EXPECT_EQ(s->PN_spurs.count, MAX_PAM_SPUR_ENTRIES);
  EXPECT_EQ(s->PN_floor.count, MAX_PAM_FLOOR_ENTRIES);

  // A plug-in's channel slot may already hold entries: only the room left is filled.
  s->reset();
  for (int i = 0; i < 250; i++) s->PN_spurs.add(-1, 1, 1, 1, 0, 0, nullptr);
  s->PN_floor.count = -4000;   // negated count flag is kept
  ASSERT_TRUE(s->import_pnp_pm(path.c_str()));
  EXPECT_EQ(s->PN_spurs.count, MAX_PAM_SPUR_ENTRIES);
  EXPECT_EQ(s->PN_spurs.level_dBc[249], -1);
  EXPECT_EQ(s->PN_spurs.level_dBc[250], -90);
  EXPECT_EQ(s->PN_floor.count, -MAX_PAM_FLOOR_ENTRIES);
}

TEST_F(NoiseImport, PnpRefusals)
{
  const char* bad[] = {
      "DCC 2048\n",
      "DCC -1\n",
      "TRA 2048: 1001 Hz, -50 dBc\n",
      "TRA -1: 1001 Hz, -50 dBc\n",
      "DEC 1\n",
      "OVL -1\n",
      "DRG 3,1\n",
      "DRG 0,20\n",
      "DRG -2147483648,2147483647\n",
      "DCC 99999999999999999999\n",
      "DEC one\n",
  };
  const std::string path = folder.path("bad.pnp");
  for (const char* line : bad) {
    write_whole_file(path, one_decade(line));
    s->reset();
    EXPECT_FALSE(s->import_pnp_pm(path.c_str())) << line;
    EXPECT_NE(console.take().find("Couldn't read " + path), std::string::npos) << line;
  }
  EXPECT_FALSE(s->import_pnp_am(folder.path("missing.pnp").c_str()));
  EXPECT_NE(console.take().find("Couldn't read "), std::string::npos);
}

class PnpMultitrace : public UiTest {};

TEST_F(PnpMultitrace, RefusedAfterTheErrorBox)
{
  ScratchFolder folder;
  ConsoleCapture console;
  const std::string path = folder.path("multi.pnp");
  write_whole_file(path, "NTR 2\nDRG 0,0\n");
  ShownMessage seen;
  ui_test_expect_modal([&](ModalUnderTest& m) {
    seen = {m.title(), m.text(), m.style()};
    m.cancel();
  });
  auto s = std::make_unique<SOURCE>();
  EXPECT_FALSE(s->import_pnp_pm(path.c_str()));
  EXPECT_EQ(seen.caption, "Error");
  EXPECT_EQ(seen.text, "Multitrace .PNP files not supported by Varnex");
  EXPECT_NE(console.take().find("Couldn't read " + path), std::string::npos);
}

}  // namespace
