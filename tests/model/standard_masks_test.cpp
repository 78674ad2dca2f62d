// The shipped standard masks against the published MTIE and TDEV limits. The limits are read
// from the reference page itself, so a slip in either transcription shows.
#include "mask_test_support.h"
#include "tree_paths.h"

#include <cfloat>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct TERM {
  double c;
  double e;
};

struct SEGMENT {
  double lo;
  double hi;
  std::vector<TERM> terms;
};

// Where a published limit has no end, the shipped lines start at 0.1 s and end at 1e6 s.
constexpr double FIRST_TAU = 0.1;
constexpr double LAST_TAU = 1e6;

double seconds(const std::string& text) { return std::stod(text.substr(0, text.find(" s"))); }

std::string trim(const std::string& s)
{
  const size_t a = s.find_first_not_of(' ');
  const size_t b = s.find_last_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// The trimmed parts of a text between separators.
std::vector<std::string> split(const std::string& text, char separator)
{
  std::vector<std::string> parts;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, separator)) {
    parts.push_back(trim(part));
  }
  return parts;
}

// "0.275e-9 x tau + 25e-9", "40e-9 x tau^0.1", "3e-9".
std::vector<TERM> terms_of(const std::string& expr)
{
  std::vector<TERM> terms;
  for (const std::string& part : split(expr, '+')) {
    const size_t x = part.find(" x tau");
    if (x == std::string::npos) {
      terms.push_back({std::stod(part), 0});
    } else {
      const size_t caret = part.find('^', x);
      terms.push_back({std::stod(part.substr(0, x)), caret == std::string::npos ? 1.0 : std::stod(part.substr(caret + 1))});
    }
  }
  return terms;
}

// "0.1 s to 1000 s: ...; 1000 s to 100000 s: ..." and the open forms "up to 1 s",
// "above 273 s", "1000 s and above".
std::vector<SEGMENT> segments_of(const std::string& limits)
{
  std::vector<SEGMENT> out;
  for (std::string item : split(limits, ';')) {
    if (!item.empty() && item.back() == '.') {
      item.pop_back();
    }
    const size_t colon = item.find(':');
    const std::string range = trim(item.substr(0, colon));
    SEGMENT s{FIRST_TAU, LAST_TAU, terms_of(item.substr(colon + 1))};
    if (range.rfind("up to ", 0) == 0) {
      s.hi = seconds(range.substr(6));
    } else if (range.rfind("above ", 0) == 0) {
      s.lo = seconds(range.substr(6));
    } else if (range.find(" and above") != std::string::npos) {
      s.lo = seconds(range);
    } else {
      const size_t to = range.find(" to ");
      s.lo = seconds(range.substr(0, to));
      s.hi = seconds(range.substr(to + 4));
    }
    out.push_back(s);
  }
  return out;
}

double value_of(const SEGMENT& s, double tau)
{
  double v = 0;
  for (const TERM& t : s.terms) {
    v += t.c * std::pow(tau, t.e);
  }
  return v;
}

// The published limit lines: a heading of the page, the label before the limits, and the
// shipped mask and view letter that carry them.
struct PUBLISHED {
  const char* heading;
  const char* label;
  const char* mask;
  char view;
};

constexpr PUBLISHED published[] = {
    {"## G.811", "MTIE", "ITU-T G.811 PRC", 'M'},
    {"## G.811", "TDEV", "ITU-T G.811 PRC", 't'},
    {"## G.813 option 1", "MTIE", "ITU-T G.813 / G.8262 option 1 EEC", 'M'},
    {"## G.813 option 1", "TDEV", "ITU-T G.813 / G.8262 option 1 EEC", 't'},
    {"## G.8262 option 2", "MTIE", "ITU-T G.8262 option 2 EEC", 'M'},
    {"## G.8262 option 2", "TDEV", "ITU-T G.8262 option 2 EEC", 't'},
    {"## G.8272,", "PRTC-A MTIE", "ITU-T G.8272 PRTC-A", 'M'},
    {"## G.8272,", "PRTC-A TDEV", "ITU-T G.8272 PRTC-A", 't'},
    {"## G.8272,", "PRTC-B MTIE", "ITU-T G.8272 PRTC-B", 'M'},
    {"## G.8272,", "PRTC-B TDEV", "ITU-T G.8272 PRTC-B", 't'},
    {"## G.8272.1", "MTIE", "ITU-T G.8272.1 ePRTC", 'M'},
    {"## G.8272.1", "TDEV", "ITU-T G.8272.1 ePRTC", 't'},
};

// The limits text of one published line, empty when the page lacks it.
std::string published_limits(const std::vector<std::string>& page, const PUBLISHED& p)
{
  bool in_section = false;
  const std::string label = std::string("- ") + p.label + ": ";
  for (const std::string& line : page) {
    if (line.rfind("## ", 0) == 0) {
      in_section = line.rfind(p.heading, 0) == 0;
    } else if (in_section && line.rfind(label, 0) == 0) {
      return line.substr(label.size());
    }
  }
  return "";
}

}  // namespace

TEST_F(MaskFileTest, StandardMasksFollowThePublishedLimits) {
  std::ifstream file(VARNEX_FIXTURES_DIR "/ref/itu-masks.md");
  ASSERT_TRUE(file);
  std::vector<std::string> page;
  for (std::string line; std::getline(file, line);) {
    page.push_back(line);
  }
  const std::string shipped = VARNEX_SOURCE_DIR "/data/standard_masks.txt";
  ASSERT_TRUE(table->load(shipped.c_str(), true)) << alert_text;
  EXPECT_EQ(table->count, 6);

  for (const PUBLISHED& p : published) {
    SCOPED_TRACE(std::string(p.mask) + " " + p.view);
    const std::string limits = published_limits(page, p);
    ASSERT_FALSE(limits.empty());
    const std::vector<SEGMENT> segments = segments_of(limits);
    const MASK* mask = table->find(p.mask);
    ASSERT_NE(mask, nullptr);
    const LIMIT_LINE* line = mask->line(p.view, false);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->min_x, segments.front().lo);
    EXPECT_EQ(line->max_x, segments.back().hi);
    for (size_t i = 0; i < segments.size(); ++i) {
      const SEGMENT& s = segments[i];
      if (i + 1 < segments.size()) {
        // Neighbouring segments meet, to within the rounding of the published constants.
        EXPECT_EQ(s.hi, segments[i + 1].lo);
        EXPECT_NEAR(value_of(s, s.hi), value_of(segments[i + 1], s.hi), 0.02 * value_of(s, s.hi));
      }
      for (double u : {0.001, 0.1, 0.25, 0.5, 0.75, 0.9, 0.999}) {
        const double tau = s.lo * std::pow(s.hi / s.lo, u);
        const double limit = value_of(s, tau);
        // The line's value at tau, as the deviation views read it: a margin against 0.
        const double drawn = mask_margin_loglog(*line, DBL_MAX, tau, DBL_MAX, 0);
        EXPECT_NEAR(drawn, limit, 1e-3 * limit) << "tau " << tau;
      }
    }
  }
}

TEST_F(MaskFileTest, ExampleMaskFileLoads) {
  const std::string example = VARNEX_SOURCE_DIR "/data/default_masks.txt";
  ASSERT_TRUE(table->load(example.c_str(), true)) << alert_text;
  ASSERT_EQ(table->count, 2);
  EXPECT_NE(table->masks[0].line('P', false), nullptr);
  EXPECT_NE(table->masks[1].line('p', false), nullptr);
}
