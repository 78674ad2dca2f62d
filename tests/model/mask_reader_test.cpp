#include "mask_test_support.h"

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstring>
#include <string>

namespace {

std::string repeat(const std::string& s, int n)
{
  std::string out;
  for (int i = 0; i < n; ++i) {
    out += s;
  }
  return out;
}

std::string points(int n)
{
  std::string out;
  for (int i = 1; i <= n; ++i) {
    out += " (" + std::to_string(i) + ", 1e-11)";
  }
  return out;
}

}  // namespace

TEST_F(MaskFileTest, ReadsMasksLinesAndOptions) {
  const std::string text =
      "; standard clock masks\n"
      "\n"
      "   submenu   Clocks\n"
      "separator\n"
      "mask OCXO\n"
      "a delay=0.5 (1, 1e-11) ( 10 ,3e-12) ((50, 2e-12)) (100, 3e-12)   \n"
      "P spurs  (10,-95) (1e5,-163)\n"
      "P (10, -100) (1e5, -160)\n"
      "SUBMENU\n"
      "MASK Wander\n"
      "t [1, 100, 3, 2e-9^0.5, 1e-9]\n"
      "p (0,1e-6) (100,1e-6)\n"
      "M ((30, 1e-7))\n";
  ASSERT_TRUE(load(text)) << alert_text;
  ASSERT_EQ(table->count, 2);

  const MASK& ocxo = table->masks[0];
  EXPECT_STREQ(ocxo.name, "OCXO");
  EXPECT_STREQ(ocxo.submenu, "Clocks");
  EXPECT_EQ(ocxo.submenu_depth, 1);
  EXPECT_EQ(ocxo.separator_before, 1);
  EXPECT_EQ(ocxo.source_path, path);
  ASSERT_EQ(ocxo.lines.count(), 3);
  const LIMIT_LINE* a = ocxo.line('a', false);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->delay_us, 500000);
  ASSERT_EQ(a->n, 4);
  EXPECT_EQ(a->isolated[2], 1);
  EXPECT_EQ(a->isolated[1], 0);
  EXPECT_EQ(a->x[1], 10);
  EXPECT_EQ(a->y[1], 3e-12);
  EXPECT_DOUBLE_EQ(a->log_y[0], -11);
  EXPECT_DOUBLE_EQ(a->slope_loglog[0], std::log10(3e-12) + 11);
  EXPECT_DOUBLE_EQ(a->slope_lin[0], (3e-12 - 1e-11) / 9);
  EXPECT_EQ(a->min_x, 1);
  EXPECT_EQ(a->max_x, 100);
  EXPECT_EQ(a->min_y, 2e-12);
  // P lines: levels -163 .. -95 widen to tens, -170 .. -90.
  const LIMIT_LINE* spurs = ocxo.line('P', true);
  ASSERT_NE(spurs, nullptr);
  EXPECT_EQ(spurs->min_y, -170);
  EXPECT_EQ(spurs->max_y, -90);
  EXPECT_EQ(spurs->log_y[0], 1);   // linear Y axis
  EXPECT_DOUBLE_EQ(spurs->slope_logx[0], (-163.0 + 95) / 4);
  EXPECT_NE(ocxo.line('P', false), nullptr);

  const MASK& wander = table->masks[1];
  EXPECT_EQ(wander.submenu_depth, 0);
  EXPECT_STREQ(wander.submenu, "");
  EXPECT_EQ(wander.separator_before, 0);
  const LIMIT_LINE* t = wander.line('t', false);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->n, 3);
  // Generated on a logarithmic axis: 1, 10, 100.
  EXPECT_EQ(t->x[0], 1);
  EXPECT_DOUBLE_EQ(t->x[1], 10);
  EXPECT_EQ(t->x[2], 100);
  EXPECT_DOUBLE_EQ(t->y[1], 2e-9 * std::sqrt(10.0) + 1e-9);
  EXPECT_EQ(t->y[2], 2e-9 * 10 + 1e-9);
  const LIMIT_LINE* p = wander.line('p', false);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->log_x[1], 1);   // linear X axis
  const LIMIT_LINE* lone = wander.line('M', false);
  ASSERT_NE(lone, nullptr);   // one isolated point alone is a line
  EXPECT_EQ(lone->n, 1);
}

TEST_F(MaskFileTest, GeneratedSegmentsOnLinearAxesAndSinglePoints) {
  ASSERT_TRUE(load("mask L\nf [-10, 10, 5, 2^1, 1] [20, 20, 1, 3]\n")) << alert_text;
  const LIMIT_LINE* f = table->masks[0].line('f', false);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->n, 6);
  const double x[] = {-10, -5, 0, 5, 10, 20};
  const double y[] = {-19, -9, 1, 11, 21, 3};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(f->x[i], x[i]) << i;
    EXPECT_EQ(f->y[i], y[i]) << i;
  }
}

TEST_F(MaskFileTest, RefusesBadFilesWithTheirMessages) {
  struct Case {
    std::string text;
    const char* message;   // takes the path and the line number
    int line;
  };
  const Case cases[] = {
      {repeat("submenu S\n", 8), "Submenus cannot be nested beyond 8 levels deep (%s line %d)", 8},
      {"submenu\n", "Submenu declaration is blank, but no submenu is currently in effect (%s line %d)", 1},
      {"mask A\na (1,1) (2,2)\nmask B\nmask a\n", "Multiple definitions for mask found (%s line %d)", 4},
      {"mask A\nmask A\n", "Multiple definitions for mask found (%s line %d)", 2},
      {"mask\n", "Missing value field in %s line %d", 1},
      {"mask A\nP\n", "Missing value field in %s line %d", 2},
      {"mask A\nq (1,2) (3,4)\n", "Measurement type unrecognized in %s, line %d", 2},
      {"mask A\naa (1,2) (3,4)\n", "Measurement type unrecognized in %s, line %d", 2},
      {"mask A\na delay=x (1,2) (3,4)\n", "Delay parameter invalid in %s, line %d", 2},
      {"mask A\na delay\n", "Delay parameter invalid in %s, line %d", 2},
      {"mask A\na (1,2) (3,4)\na (1,2) (3,4)\n", "Mask limit type already defined (%s line %d)", 3},
      {"mask A\na (1,2)\n", "Limit line requires at least two coordinate pairs (%s line %d)", 2},
      {"mask A\na spurs\n", "Limit line requires at least two coordinate pairs (%s line %d)", 2},
      {"mask A\na (1 2) (3,4)\n", "Invalid limit line definition (%s line %d)", 2},
      {"mask A\na (1, 2\n", "Invalid limit line definition (%s line %d)", 2},
      {"mask A\na ((1,2) (3,4)\n", "Invalid limit point definition (%s line %d)", 2},
      {"mask A\na [1, 10, 0, 1]\n", "Invalid limit line expression (%s line %d)", 2},
      {"mask A\na [1, 10, 3, 1\n", "Invalid limit line expression (%s line %d)", 2},
      {"mask A\na [1, 10, -3, 1]\n", "Invalid limit line expression (%s line %d)", 2},
      {"mask A\na [1, 10, x, 1]\n", "Invalid limit line expression (%s line %d)", 2},
      {"mask A\na [0, 10, 3, 1]\n", "Invalid limit line expression (%s line %d)", 2},
      {"mask A\na [1, 10, 2147483648000, 1]\n", "More than %d points generated by limit line definition (%s line %d)", 2},
      {"mask A\na (1,1) [1, 10, 256, 1]\n", "More than %d points generated by limit line definition (%s line %d)", 2},
      {"mask A\na [1, 10, 2," + repeat(" 1,", 16) + " 1]\n",
       "Syntax error in parametric limit line definition (%s line %d) -- too many coefficients?", 2},
      {"mask A\na [1, 10, 2, 1^]\n", "Syntax error in parametric limit line definition (%s line %d) -- too many coefficients?", 2},
      {"mask A\na [1, 10, 2, 1] ]\n", "Syntax error (%s line %d)", 2},
      {"mask A\na (1,2) x (3,4)\n", "Syntax error (%s line %d)", 2},
      {"mask A\na [1, 10, 256, 1] (20, 1)\n", "More than %d points found in limit line definition (%s line %d)", 2},
      {"a (1,2) (3,4)\n", "Limit line before the first mask definition (%s line %d)", 1},
      {"mask A\na" + points(60) + "\n", "Line longer than 510 characters in %s, line %d", 2},
  };
  for (const Case& c : cases) {
    table->count = 0;
    EXPECT_FALSE(load(c.text)) << c.text;
    char expected[REPORT_TEXT_SIZE];
    if (std::strstr(c.message, "More than %d") != nullptr) {
      std::snprintf(expected, sizeof expected, c.message, MAX_LIMIT_POINTS, path.c_str(), c.line);
    } else if (std::strstr(c.message, "beyond %d") != nullptr) {
      std::snprintf(expected, sizeof expected, c.message, 8, path.c_str(), c.line);
    } else {
      std::snprintf(expected, sizeof expected, c.message, path.c_str(), c.line);
    }
    EXPECT_STREQ(alert_text, expected) << c.text;
  }

  // Masks committed before a failure stay; the mask in progress does not.
  table->count = 0;
  EXPECT_FALSE(load("mask A\na (1,1) (2,2)\nmask B\na (1,1)\n"));
  EXPECT_EQ(table->count, 1);
  EXPECT_NE(table->find("a"), nullptr);
  EXPECT_EQ(table->find("B"), nullptr);

  // 256 points on one line are fine, as is a line of exactly 510 characters.
  table->count = 0;
  EXPECT_TRUE(load("mask A\na [1, 10, 254, 1] (20, 1)(30, 1)\n")) << alert_text;
  EXPECT_EQ(table->masks[0].lines[0].n, 256);
  table->count = 0;
  const std::string exact = "mask " + std::string(505, 'n');
  EXPECT_TRUE(load(exact + "\n")) << alert_text;
  EXPECT_EQ(std::strlen(table->masks[0].name), 505u);
  // The carriage return of a line that ends in one and a line feed is not part of the line.
  table->count = 0;
  EXPECT_TRUE(load(exact + "\r\na (1, 1) (2, 2)\r\n")) << alert_text;
  EXPECT_EQ(std::strlen(table->masks[0].name), 505u);
  EXPECT_FALSE(load(exact + "n\r\n"));
  EXPECT_EQ(std::string(alert_text), "Line longer than 510 characters in " + path + ", line 1");
}

TEST_F(MaskFileTest, MissingFilesAndShadowedNames) {
  const std::string missing = (dir / "none.txt").string();
  alert_text[0] = '\0';
  EXPECT_TRUE(table->load(missing.c_str(), false));
  EXPECT_STREQ(alert_text, "");
  EXPECT_FALSE(table->load(missing.c_str(), true));
  EXPECT_EQ(std::string(alert_text), "Couldn't load mask file " + missing + ": No such file or directory");

  ASSERT_TRUE(load("mask Shared\na (1,1) (2,2)\n", "standard_masks.txt"));
  const std::string standard = path;
  // The same name from another file is dropped without a message; what follows it is kept.
  ASSERT_TRUE(load("mask SHARED\nt (1,1) (2,2)\nmask Own\nt (1,1) (2,2)\n", "masks.txt")) << alert_text;
  EXPECT_STREQ(alert_text, "");
  ASSERT_EQ(table->count, 2);
  EXPECT_EQ(table->find("shared")->source_path, standard);
  EXPECT_EQ(table->find("shared")->line('t', false), nullptr);
  EXPECT_STREQ(table->masks[1].name, "Own");
}

TEST_F(MaskFileTest, TableHoldsAtMost128Masks) {
  std::string text;
  for (int i = 0; i < MAX_MASKS; ++i) {
    text += "mask M" + std::to_string(i) + "\na (1,1) (2,2)\n";
  }
  ASSERT_TRUE(load(text)) << alert_text;
  EXPECT_EQ(table->count, MAX_MASKS);
  // A full table reads nothing more.
  EXPECT_TRUE(load("mask More\na (1,1) (2,2)\n", "more.txt"));
  EXPECT_EQ(table->count, MAX_MASKS);

  // The 129th mask of a file is refused.
  table->count = 0;
  EXPECT_FALSE(load(text + "mask Extra\na (1,1) (2,2)\n"));
  char expected[REPORT_TEXT_SIZE];
  std::snprintf(expected, sizeof expected, "More than %d masks defined (%s line %d)", MAX_MASKS,
                path.c_str(), 2 * MAX_MASKS + 1);
  EXPECT_STREQ(alert_text, expected);
  EXPECT_EQ(table->count, MAX_MASKS);
  EXPECT_STREQ(table->masks[MAX_MASKS - 1].name, "M127");
}

TEST_F(MaskFileTest, NumbersInTheCLocaleWithCorrectRounding) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = previous ? previous : "C";
  const bool comma_locale = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  const bool ok = load(
      "mask N\r\n"
      "p (0.30000000000000004, 1.7976931348623157e308) (9007199254740993, 0.1)\r\n"
      "f (1, 1.#INF) (2, INF) (3, -INF) (4, -1.#INF)\r\n"
      "a\xa0(1,\xff 2)\t(3,4)\r\n"
      "mask Caf\xe9\r\n"
      "a (1,2) (3,4)");
  std::setlocale(LC_NUMERIC, saved.c_str());
  ASSERT_TRUE(ok) << alert_text << (comma_locale ? "" : " (no comma locale)");
  const LIMIT_LINE* p = table->masks[0].line('p', false);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->x[0], 0.1 + 0.2);
  EXPECT_EQ(p->y[0], DBL_MAX);
  EXPECT_EQ(p->x[1], 9007199254740992.0);   // halfway: to even
  EXPECT_EQ(p->y[1], 0.1);
  const LIMIT_LINE* f = table->masks[0].line('f', false);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->y[0], HUGE_VAL);
  EXPECT_EQ(f->y[1], HUGE_VAL);
  EXPECT_EQ(f->y[2], -HUGE_VAL);
  EXPECT_EQ(f->y[3], -HUGE_VAL);
  const LIMIT_LINE* a = table->masks[0].line('a', false);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->y[0], 2);
  EXPECT_STREQ(table->masks[1].name, "Caf");
}

TEST(SelectedMasks, SlotsLookupAndValidation) {
  auto table = std::make_unique<MASK_TABLE>();
  char slot_text[MASK_SLOTS][MASK_SLOT_NAME_SIZE] = {"Alpha", "", "gone", "ALPHA", "beta"};
  char* const names[MASK_SLOTS] = {slot_text[0], slot_text[1], slot_text[2], slot_text[3], slot_text[4]};
  EXPECT_STREQ(selected_mask_name(names, 7), "beta");
  EXPECT_STREQ(selected_mask_name(names, -2), "Alpha");
  EXPECT_EQ(find_selected_mask(*table, names, 0), nullptr);   // empty table

  std::strcpy(table->masks[0].name, "alpha");
  std::strcpy(table->masks[1].name, "Beta");
  std::strcpy(table->masks[2].name, "not committed");
  table->count = 2;
  EXPECT_EQ(find_selected_mask(*table, names, 3), &table->masks[0]);
  EXPECT_EQ(find_selected_mask(*table, names, 1), nullptr);
  EXPECT_TRUE(validate_selected_masks(*table, names));
  EXPECT_STREQ(slot_text[2], "");
  EXPECT_STREQ(slot_text[0], "Alpha");
  EXPECT_STREQ(slot_text[4], "beta");
  EXPECT_FALSE(validate_selected_masks(*table, names));
}

TEST_F(MaskFileTest, MarginsAgainstLimitLines) {
  ASSERT_TRUE(load("mask M\n"
                   "p (0, 1e-6) (100, 1e-6)\n"
                   "x (1, 1e-10) (10, 1e-10)\n"
                   "a (1, 1e-11) (100, 1e-12) ((50, 5e-12))\n"
                   "P (10, -100) (1000, -140)\n"))
      << alert_text;
  const MASK& m = table->masks[0];
  const LIMIT_LINE* p = find_limit_line(m, 'p', false);
  ASSERT_NE(p, nullptr);
  EXPECT_NEAR(mask_margin_linear(*p, 50, -2e-7, 5e-7), 5e-7, 1e-20);
  EXPECT_NEAR(mask_margin_linear(*p, 50, -2e-7, 1.2e-6), -2e-7, 1e-20);
  EXPECT_EQ(mask_margin_linear(*p, 150, 0, 0), DBL_MAX);

  // With cross traces shown the 'x' line that comes first is taken in view 'a'.
  EXPECT_EQ(find_limit_line(m, 'a', true)->view, 'x');
  const LIMIT_LINE* a = find_limit_line(m, 'a', false);
  ASSERT_EQ(a->view, 'a');
  EXPECT_NEAR(mask_margin_loglog(*a, DBL_MAX, 10, DBL_MAX, 2e-12), std::sqrt(10.0) * 1e-12 - 2e-12, 1e-24);
  EXPECT_EQ(mask_margin_loglog(*a, DBL_MAX, 0.5, DBL_MAX, 2e-12), DBL_MAX);
  // The isolated point at 50 between trace points at 20 and 100 meets the trace interpolated.
  const double at_50 = 4e-12 + (50.0 - 20) / 80 * (1e-12 - 4e-12);
  const double segment = std::pow(10.0, -11 - std::log10(100.0) / 2) - 1e-12;   // the line at 100
  EXPECT_NEAR(mask_margin_loglog(*a, 20, 100, 4e-12, 1e-12), std::min(5e-12 - at_50, segment), 1e-24);

  const LIMIT_LINE* noise = find_limit_line(m, 'P', false);
  ASSERT_NE(noise, nullptr);
  EXPECT_NEAR(mask_margin_loglin(*noise, DBL_MAX, 100, DBL_MAX, -125), 5, 1e-9);
  EXPECT_NEAR(mask_margin_loglin(*noise, 90, 100, -130, -118), -2, 1e-9);
}
