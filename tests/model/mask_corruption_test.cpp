// Damaged mask files: whatever the bytes, the reader ends with true or false and leaves a table
// whose counts stay within their bounds.
#include "mask_test_support.h"

#include <random>
#include <string>
#include <vector>

namespace {

const std::string sample =
    "; every construct of the format\n"
    "submenu Group\r\n"
    "separator\n"
    "mask First\n"
    "a delay=0.25 spurs (1, 1e-11) ((5, 4e-12)) (10, 3e-12) [10, 1000, 12, 3e-12^-0.5, 1e-13]\n"
    "P (10, -95) (1e3, -140) [1e3, 1e6, 8, -150]\n"
    "submenu Inner\n"
    "mask Second\n"
    "p (0, 1e-6) (100, 2e-6)\n"
    "M [0.1, 1000, 20, 0.275e-9^1, 25e-9]\n"
    "submenu\n"
    "submenu\n"
    "mask Third\n"
    "t ((30, 1e-9))\n";

void check_table(const MASK_TABLE& table)
{
  ASSERT_GE(table.count, 0);
  ASSERT_LE(table.count, MAX_MASKS);
  for (int i = 0; i < table.count; ++i) {
    const MASK& m = table.masks[i];
    ASSERT_GE(m.submenu_depth, 0);
    ASSERT_LE(m.submenu_depth, MAX_SUBMENU_DEPTH);
    for (int l = 0; l < m.lines.count(); ++l) {
      ASSERT_GE(m.lines[l].n, 1);
      ASSERT_LE(m.lines[l].n, MAX_LIMIT_POINTS);
    }
  }
}

}  // namespace

TEST_F(MaskFileTest, DamagedFilesNeverBreakTheReader) {
  ASSERT_TRUE(load(sample)) << alert_text;
  ASSERT_EQ(table->count, 3);

  std::mt19937 random(20240611);
  auto below = [&](size_t n) { return static_cast<size_t>(random() % n); };
  std::vector<std::string> damaged;
  for (size_t cut = 0; cut < sample.size(); cut += 3) {
    damaged.push_back(sample.substr(0, cut));
  }
  for (int i = 0; i < 600; ++i) {
    std::string s = sample;
    const int flips = 1 + static_cast<int>(below(8));
    for (int f = 0; f < flips; ++f) {
      s[below(s.size())] = static_cast<char>(random());
    }
    damaged.push_back(s);
  }
  const char* numbers[] = {"2147483647", "-2147483648", "99999999999999999999", "-1", "0",
                           "1e308", "-1e308", "nan", "inf", "1.#INF", "0x7fffffff", "1e-320"};
  for (int i = 0; i < 400; ++i) {
    std::string s = sample;
    size_t at = below(s.size());
    while (at < s.size() && std::isdigit(static_cast<unsigned char>(s[at])) == 0) {
      ++at;
    }
    size_t end = at;
    while (end < s.size() && std::isdigit(static_cast<unsigned char>(s[end])) != 0) {
      ++end;
    }
    s.replace(at, end - at, numbers[below(std::size(numbers))]);
    damaged.push_back(s);
  }
  for (int i = 0; i < 200; ++i) {
    // Repeated sections: a run of lines copied after itself, or elsewhere.
    std::string s = sample;
    const size_t from = s.rfind('\n', below(s.size()));
    const size_t to = s.find('\n', below(s.size()));
    if (from != std::string::npos && to != std::string::npos && from < to) {
      const std::string section = s.substr(from + 1, to - from);
      s.insert(i % 2 ? to + 1 : 0, section + section);
    }
    damaged.push_back(s);
  }
  damaged.push_back(std::string(5000, 'x'));
  damaged.push_back("mask " + std::string(100000, 'n') + "\n");
  damaged.push_back("mask A\na " + std::string(2000, '(') + "\n");
  damaged.push_back("mask A\na " + std::string(400, '[') + "\n");
  damaged.push_back(std::string("mask A\0B\na (1,\0 2) (3,4)\n", 25));
  damaged.push_back("mask A\na [1, 10, 2," + std::string(480, ',') + "]\n");
  std::string deep;
  for (int i = 0; i < 20; ++i) {
    deep += "submenu " + std::to_string(i) + "\nmask D" + std::to_string(i) + "\na (1,1) (2,2)\n";
  }
  damaged.push_back(deep);
  std::string many;
  for (int i = 0; i < 300; ++i) {
    many += "mask N" + std::to_string(i) + "\na (1,1) (2,2)\nA (1,-1) (2,-2)\n";
  }
  damaged.push_back(many);

  for (const std::string& text : damaged) {
    table->count = 0;
    load(text);
    check_table(*table);
    if (HasFatalFailure()) {
      ADD_FAILURE() << "after: " << text.substr(0, 200);
      return;
    }
  }
}
