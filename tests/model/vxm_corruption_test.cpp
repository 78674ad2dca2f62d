// The reader over damaged files: truncations, changed bytes, extreme counts and indexes,
// repeated sections and overlong lines. Every load must end in a state and keep the slot's
// tables within their bounds; the sanitizer build runs the same cases.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "core/console_capture.h"
#include "model/phase_record.h"
#include "model/source.h"
#include "model/vxm_test_support.h"

namespace {

// Every section once: attributes, console, two phase records, two noise stages with a raw
// channel, floors, spurs and an auxiliary trace.
const std::string kBase =
    ";\n;Measurement log file base.vxm\n;\n\n"
    "STR 0x05000001 \"Trace\" base\nDBL 0x32200040 \"Sample Interval\" 1\nSTR 0x00000000 \"TTY line 0\" hello\n\n"
    "TIC 6 2\n   1E-9 2E-9\n   2E-9 3E-9\n   3E-9 4E-9\n   4E-9 5E-9\n   5E-9 6E-9\n   6E-9 7E-9\n\n"
    "FCS 1 2 0x7F\n\n"
    "FPN 4 0 3 5\n   1 -100 -101 -102 -103\n      1 2\n   2 -100 -101 -102 -103\n      1 2\n"
    "   3 -100 -101 -102 -103\n      1 2\n   4 -100 -101 -102 -103\n      1 2\n\n"
    "FPN 2 0 1 5\n   10 -110 -111 -112 -113\n      1 2\n   20 -110 -111 -112 -113\n      1 2\n\n"
    "PNF -2\n   1 -150\n   2 -1.#INF000000000000E+000\n\nAMF 1\n   1 -140\n\n"
    "SPT 2\n   100 -80 1 1 -100 -100 \"a\"\n   200 -81 2\n\nSPA 1\n   60 -90 1 1 0 0\n\n"
    "AUX LIN \"n m\" \"f\" \"\" 0x00000000 1.000000 1.000000 1.000000 1.000000 2\n   5\n   6\n";

class ReaderUnderDamage : public ::testing::Test {
 protected:
  void load(const std::string& text, const std::string& what)
  {
    write_bytes(file, text);
    const int state = load_now(*s, file);
    ASSERT_TRUE(state == STATE_COMPLETE || state == STATE_DRIVER_ERRORS || state == STATE_FAILED) << what;
    if (s->P[0] != nullptr) {
      ASSERT_LE(s->P[0]->count, s->P[0]->capacity) << what;
    }
    ASSERT_LE(s->PN_spurs.count, MAX_PAM_SPUR_ENTRIES) << what;
    ASSERT_LE(s->AM_spurs.count, MAX_PAM_SPUR_ENTRIES) << what;
    ASSERT_LE(s->PN_floor.entries(), MAX_PAM_FLOOR_ENTRIES) << what;
    for (int st = 0; st < s->FPN.n_stages && s->FPN.has_stage(st); ++st) {
      int first = 0, count = 0, span = 0;
      if (s->FPN.updated[st]) {
        ASSERT_TRUE(s->PN_stage_visible_range(st, &first, &count, &span, true)) << what;
      }
    }
    ++loads;
    states[state]++;
  }

  ConsoleCapture console;
  ScratchFolder dir;
  std::string file = dir.path("damaged.vxm");
  std::unique_ptr<SOURCE> s = std::make_unique<SOURCE>();
  int loads = 0;
  int states[9] = {};

  void TearDown() override { s->close(); }
};

}  // namespace

TEST_F(ReaderUnderDamage, BaseFileLoads)
{
  load(kBase, "base");
  EXPECT_EQ(states[STATE_COMPLETE], 1);
  EXPECT_EQ(s->P[0]->count, 6);
  EXPECT_EQ(s->FPN.n_stages, 2);
  EXPECT_TRUE(s->FPN.updated[1]);
  EXPECT_EQ(s->PN_spurs.count, 2);
  EXPECT_EQ(s->PN_floor.count, -2);
  EXPECT_STREQ(s->console[0], "hello");
}

TEST_F(ReaderUnderDamage, EveryTruncation)
{
  for (size_t n = 0; n < kBase.size(); ++n) load(kBase.substr(0, n), "cut at " + std::to_string(n));
  EXPECT_GT(states[STATE_COMPLETE], 0);
  EXPECT_GT(states[STATE_FAILED], 0);
}

TEST_F(ReaderUnderDamage, CutFilesLoadWhatTheyHoldAndSayWhatIsMissing)
{
  // The base file cut where a copy or a download may stop: the plot keeps what was read, and the
  // status line says what is missing instead of "Loaded".
  const auto up_to = [](const std::string& marker) { return kBase.substr(0, kBase.find(marker) + marker.size()); };
  struct CASE {
    const char* where;
    std::string text;
    int state;
    int phase_samples;
    std::string message;
  };
  const CASE cases[] = {
      {"between phase lines", up_to("   3E-9 4E-9\n"), STATE_COMPLETE, 3, "ends early: 3 of 6 phase samples read"},
      {"inside a phase number", up_to("   4E-9 5"), STATE_COMPLETE, 3, "ends early: 3 of 6 phase samples read"},
      {"after the noise record's header", up_to("FCS 1 2 0x7F\n\n"), STATE_COMPLETE, 6,
       "ends early: 0 of 2 noise segments read"},
      {"between noise points", up_to("   1 -100 -101 -102 -103\n      1 2\n"), STATE_COMPLETE, 6,
       "ends early: 1 of 4 points of noise segment 1 of 2 read"},
      {"inside a noise line", up_to("   2 -100 -10"), STATE_COMPLETE, 6,
       "ends early: 1 of 4 points of noise segment 1 of 2 read"},
      {"before the second segment's points", up_to("FPN 2 0 1 5\n"), STATE_COMPLETE, 6,
       "ends early: 1 of 2 noise segments read, then 2 points of the next are missing"},
      {"before a raw line", up_to("   10 -110 -111 -112 -113\n"), STATE_COMPLETE, 6,
       "ends early: 0 of 2 points of noise segment 2 of 2 read"},
      {"inside the floor", up_to("PNF -2\n   1 -150\n"), STATE_COMPLETE, 6, "ends early: the PM noise floor is 1 line(s) short"},
      {"inside the spur table", up_to("\"a\"\n"), STATE_COMPLETE, 6, "ends early: the PM spur table is 1 line(s) short"},
      {"inside the auxiliary trace", up_to("2\n   5\n"), STATE_COMPLETE, 6, "ends early: an auxiliary trace is 1 point(s) short"},
      {"right after the phase header", up_to("TIC 6 2\n"), STATE_FAILED, 0,
       "No data acquired in file " + file + ", which ends early: 0 of 6 phase samples read"},
      {"nowhere", kBase, STATE_COMPLETE, 6, "Loaded " + file},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.where);
    last_warning_ms = 0;
    load(c.text, c.where);
    EXPECT_EQ(s->state, c.state);
    EXPECT_EQ(s->P[0] != nullptr ? s->P[0]->count : 0, c.phase_samples);
    EXPECT_NE(std::string(status_text).find(c.message), std::string::npos) << status_text;
    const std::string printed = console.take();
    EXPECT_EQ(printed.find("Loaded") != std::string::npos, c.message.rfind("Loaded", 0) == 0) << printed;
    if (c.state == STATE_COMPLETE && c.message.rfind("Loaded", 0) != 0) {
      EXPECT_STREQ(last_warning_text, status_text);   // a warning, shown in the alert line too
      EXPECT_EQ(std::string(status_text).rfind("File " + file + " ends early: ", 0), 0u) << status_text;
    }
  }
  // The samples before the cut number are the file's own.
  load(up_to("   4E-9 5"), "inside a phase number");
  EXPECT_DOUBLE_EQ(s->P[1]->raw()[2], 4e-9);
}

TEST_F(ReaderUnderDamage, FilesOfOtherKindsAreNoMeasurementFiles)
{
  const char png_start[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10";
  const std::string png(png_start, sizeof png_start - 1);
  for (const std::string& text : {png, std::string(70000, '\xff'), std::string("function EventRunScript() {}\n"),
                                   std::string("# notes\n1.5 2.5\n")}) {
    last_warning_ms = 0;
    load(text, "other kind");
    EXPECT_EQ(s->state, STATE_FAILED);
    EXPECT_STREQ(status_text, (file + " is not a measurement file").c_str());
  }
}

TEST_F(ReaderUnderDamage, ChangedBytes)
{
  std::mt19937 rng(20240124);
  const char specials[] = {'\n', '\r', '"', '-', '+', '.', '9', '0', ' ', '#', ';', 'x', '\0', '\x80', '\xff'};
  for (int i = 0; i < 1500; ++i) {
    std::string text = kBase;
    const int changes = 1 + static_cast<int>(rng() % 3);
    for (int k = 0; k < changes; ++k) {
      const size_t at = rng() % text.size();
      text[at] = (rng() % 2) ? specials[rng() % sizeof specials] : static_cast<char>(rng() & 0xFF);
    }
    load(text, "changed bytes, round " + std::to_string(i));
  }
}

TEST_F(ReaderUnderDamage, ExtremeCountsAndIndexes)
{
  const char* values[] = {"-1", "0", "1", "3", "301", "4097", "65537", "2147483647", "-2147483648",
                          "99999999999999999999", "0x7FFFFFFF"};
  // Every number of every tag line, one at a time.
  const std::regex header("^(TIC|FCS|FPN|PNF|AMF|SPT|SPA|AUX)[^\n]*", std::regex::multiline);
  const std::regex number("-?[0-9]+|0x[0-9A-Fa-f]+");
  for (auto line = std::sregex_iterator(kBase.begin(), kBase.end(), header); line != std::sregex_iterator(); ++line) {
    const std::string tag_line = line->str();
    const size_t line_at = static_cast<size_t>(line->position());
    for (auto num = std::sregex_iterator(tag_line.begin(), tag_line.end(), number); num != std::sregex_iterator();
         ++num) {
      for (const char* v : values) {
        std::string text = kBase;
        text.replace(line_at + static_cast<size_t>(num->position()), num->str().size(), v);
        load(text, tag_line + " with " + v);
      }
    }
  }
  EXPECT_GT(loads, 100);
}

TEST_F(ReaderUnderDamage, TraceHistoryOutOfRangeIsBounded)
{
  // A history beyond the largest the properties take would ask for billions of empty windows.
  const std::string at = "STR 0x00000000 \"TTY line 0\"";
  for (const char* v : {"1001", "2147483647", "4294967296", "99999999999999999999", "-2147483648"}) {
    std::string text = kBase;
    text.insert(text.find(at), std::string("S32 0x50000000 \"Trace History\" ") + v + "\n");
    load(text, std::string("history ") + v);
    EXPECT_GE(s->trace_history, 1) << v;
    EXPECT_LE(s->trace_history, 1000) << v;
  }
  EXPECT_EQ(states[STATE_COMPLETE], 5);
}

TEST_F(ReaderUnderDamage, RepeatedSections)
{
  // Each blank-line separated section repeated, twice and many times over.
  std::vector<std::string> sections;
  size_t start = 0;
  for (size_t end; (end = kBase.find("\n\n", start)) != std::string::npos; start = end + 2) {
    sections.push_back(kBase.substr(start, end + 2 - start));
  }
  sections.push_back(kBase.substr(start));
  for (size_t i = 0; i < sections.size(); ++i) {
    for (int times : {2, 200}) {
      std::string text;
      for (size_t k = 0; k < sections.size(); ++k) {
        const int n = k == i ? times : 1;
        for (int r = 0; r < n; ++r) text += sections[k];
      }
      load(text, "section " + std::to_string(i) + " x" + std::to_string(times));
    }
  }
  EXPECT_GT(states[STATE_FAILED], 0);
}

TEST_F(ReaderUnderDamage, OverlongLines)
{
  for (size_t len : {510u, 511u, 4096u, 16383u, 16384u, 70000u}) {
    for (size_t at = 0; at < kBase.size(); at += 97) {
      const size_t line_start = kBase.rfind('\n', at) == std::string::npos ? 0 : kBase.rfind('\n', at) + 1;
      std::string text = kBase;
      text.insert(line_start, std::string(len, '7') + "\n");
      load(text, "line of " + std::to_string(len) + " at " + std::to_string(line_start));
    }
    load("STR 0x0 \"Notes\" " + std::string(len, 'n') + "\n" + kBase, "notes of " + std::to_string(len));
  }
  // A line without its line feed at the end of the file.
  load(kBase + "   7", "unterminated last line");
}
