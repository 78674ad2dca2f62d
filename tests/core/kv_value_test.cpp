#include "recording_store.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstring>
#include <string>

namespace {

TEST(ParseBool, FirstCharacterDecides)
{
  struct CASE {
    const char* text;
    bool value;
    bool ok;
  };
  for (const CASE& c : {CASE{"", true, true}, CASE{"   ", true, true}, CASE{"0", false, true},
                        CASE{"false", false, true}, CASE{"False", false, true}, CASE{"2", true, true},
                        CASE{" True", true, true}, CASE{"1abc", true, true}, CASE{"yes", false, false},
                        CASE{"-1", false, false}}) {
    bool ok = !c.ok;
    EXPECT_EQ(parse_bool(c.text, &ok), c.value) << c.text;
    EXPECT_EQ(ok, c.ok) << c.text;
  }
}

TEST(ParseDouble, NumbersQuotientsProductsAndOtherRuntimesInfinity)
{
  struct CASE {
    const char* text;
    double value;
    bool ok;
  };
  for (const CASE& c : {CASE{"1 000", 1000.0, true}, CASE{"3/4", 0.75, true}, CASE{"1/0", 0.0, true},
                        CASE{"2*1e3", 2000.0, true}, CASE{" 3 / 4 ", 0.75, true}, CASE{"-2.5e-3", -2.5e-3, true},
                        CASE{"abc", 0.0, false}, CASE{"1/x", 0.0, false}, CASE{"", 0.0, false},
                        CASE{"inf", HUGE_VAL, true}, CASE{"1.#INF", HUGE_VAL, true}, CASE{"-1.#INF00", -HUGE_VAL, true},
                        CASE{"-1.#inf000000000000E+000", -HUGE_VAL, true}}) {
    bool ok = !c.ok;
    EXPECT_EQ(parse_double(c.text, &ok), c.value) << c.text;
    EXPECT_EQ(ok, c.ok) << c.text;
  }
  EXPECT_TRUE(std::isnan(parse_double("1.#IND")));
}

class KvalTest : public testing::Test {
protected:
  RECORDING_STORE<> store;
};

TEST_F(KvalTest, ValueTextsConvertByType)
{
  int32_t s32 = -1;
  KVAL* e = store.addnum("n", &s32, "42");
  EXPECT_EQ(s32, 42);
  EXPECT_TRUE(e->set_text(" -7 apples"));
  EXPECT_EQ(s32, -7);
  bool parsed = true;
  EXPECT_TRUE(e->set_text("apples", &parsed));
  EXPECT_FALSE(parsed);
  EXPECT_EQ(s32, 0);

  uint32_t hex = 1;
  KVAL* h = store.addhex("h", &hex, "0x1F");
  EXPECT_EQ(hex, 0x1Fu);
  EXPECT_TRUE(h->set_text("1F", &parsed));
  EXPECT_FALSE(parsed) << "the 0x prefix is required";
  EXPECT_EQ(hex, 0u);
  h->set_hex(0xDEADBEEF);
  EXPECT_STREQ(h->str(), "0xDEADBEEF");

  int64_t s64 = 0;
  KVAL* l = store.addnum64("l", &s64, nullptr);
  l->set_num64(INT64_MIN);
  EXPECT_STREQ(l->str(), "-9223372036854775808");
  EXPECT_EQ(s64, INT64_MIN);
  l->set_text("9007199254740993");
  EXPECT_EQ(s64, INT64_C(9007199254740993));

  double dbl = 0;
  KVAL* d = store.adddbl("d", &dbl, nullptr);
  d->set_dbl(0.1);
  EXPECT_STREQ(d->str(), "0.1");
  d->set_dbl(-1.0 / 3.0);
  EXPECT_STREQ(d->str(), "-0.3333333333333333");
  d->set_dbl(1e30);
  EXPECT_STREQ(d->str(), "1E+30");
  EXPECT_EQ(dbl, 1e30);
  EXPECT_EQ(d->dbl_value(), 1e30);
  EXPECT_EQ(e->dbl_value(), 0.0) << "other types give 0";

  bool flag = false;
  KVAL* b = store.addbool("b", &flag, "yes");
  EXPECT_STREQ(b->str(), "False") << "a default text is normalised";
  b->set_bool(true);
  EXPECT_STREQ(b->str(), "True");
  EXPECT_TRUE(flag);
  EXPECT_TRUE(b->bool_value());
  EXPECT_FALSE(e->bool_value()) << "a non-boolean entry answers false";
  EXPECT_EQ(b->num_value(), 0);
}

TEST_F(KvalTest, ColoursKeepLowBytesAndLoseAlphaOnWriting)
{
  uint32_t color = 0;
  const uint32_t fallback = 0xFF102030;
  KVAL* c = store.addcolor("COLOR_trace", &color, &fallback, "Trace colour");
  EXPECT_STREQ(c->str(), "RGB(16,32,48)");
  EXPECT_EQ(color, 0xFF102030u);
  EXPECT_STREQ(c->label, "Trace colour");

  struct CASE {
    const char* text;
    uint32_t color;
    bool ok;
  };
  for (const CASE& k : {CASE{"ARGB(128,255,0,0)", 0x80FF0000u, true}, CASE{"RGB(255,0,0)", 0xFFFF0000u, true},
                        CASE{"RGB(256, 1, 2) tail", 0xFF000102u, true}, CASE{"aRGB(1,2,3,4)", 0u, false},
                        CASE{"RGB(1 ,2,3)", 0u, false}, CASE{"rgb(1,2,3)", 0u, false}}) {
    bool parsed = !k.ok;
    c->set_text(k.text, &parsed);
    EXPECT_EQ(color, k.color) << k.text;
    EXPECT_EQ(parsed, k.ok) << k.text;
  }
  c->set_rgb(0x80FF0000);
  EXPECT_STREQ(c->str(), "RGB(255,0,0)");
  EXPECT_EQ(color, 0xFFFF0000u);
}

TEST_F(KvalTest, BoundTextNeverExceedsItsCapacity)
{
  struct {
    char path[260];
    char after[16];
  } guarded;
  std::memset(&guarded, 'g', sizeof guarded);
  guarded.path[0] = '\0';
  const std::string long_value(2046, 'v');

  KVAL* path = store.addstr("INI_data_path", guarded.path);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path->varsize, 260u);
  bool parsed = true;
  EXPECT_TRUE(path->set_text(long_value.c_str(), &parsed));
  EXPECT_FALSE(parsed) << "a cut text is reported as not converted";
  EXPECT_EQ(std::strlen(guarded.path), 259u);
  EXPECT_EQ(std::string(guarded.after, sizeof guarded.after), std::string(16, 'g'));
  EXPECT_EQ(std::strlen(path->str()), 2046u) << "the entry keeps the whole text";

  // Into an explicit target the same way, and the value is refreshed from the variable.
  char small[8];
  EXPECT_FALSE(path->to_variable(KV_TEXT(small)));
  EXPECT_STREQ(small, "vvvvvvv");
  std::strcpy(guarded.path, "/home/user/data");
  EXPECT_TRUE(path->from_variable());
  EXPECT_STREQ(path->str(), "/home/user/data");

  // A target that does not fit the type is refused rather than overwritten.
  KVAL* n = store.addnum("n", nullptr, "5");
  double wrong = -1.0;
  EXPECT_FALSE(n->to_variable(&wrong));
  EXPECT_EQ(wrong, -1.0);
  int32_t right = 0;
  EXPECT_TRUE(n->to_variable(&right));
  EXPECT_EQ(right, 5);
  EXPECT_TRUE(n->to_variable()) << "an unbound entry converts trivially";
  EXPECT_FALSE(n->from_variable());
}

TEST_F(KvalTest, PrintWritesTheTypedAttributeLine)
{
  KVAL* bins = store.addnum("Bins", nullptr, "29", 32);
  char line[64];
  EXPECT_STREQ(bins->print(line, sizeof line, ""), "S32 0x00000020 \"Bins\" 29");
  EXPECT_STREQ(bins->print(line, sizeof line, nullptr), "0x00000020 \"Bins\" 29");
  EXPECT_STREQ(bins->print(line, sizeof line, "XYZ"), "XYZ 0x00000020 \"Bins\" 29");
  EXPECT_STREQ(bins->print(line, 10, ""), "S32 0x000");
  KVAL* quoted = store.addstr("say \"hi\"", nullptr, "x");
  EXPECT_STREQ(quoted->print(line, sizeof line, ""), "STR 0x00000000 'say \"hi\"' x");
  store.put("untyped", "v");
  store.find("untyped")->type = KV_NONE;
  EXPECT_STREQ(store.find("untyped")->print(line, sizeof line, ""), "");
}

TEST_F(KvalTest, FormattedValuesAreCutAt1023Characters)
{
  KVAL* e = store.addstr("notes");
  EXPECT_TRUE(e->printf("%s %.2f", "gain", 1.5));
  EXPECT_STREQ(e->str(), "gain 1.50");
  EXPECT_TRUE(e->append_printf(", %d", 7));
  EXPECT_STREQ(e->str(), "gain 1.50, 7");
  const std::string big(1500, 'x');
  e->append_printf("%s", big.c_str());
  EXPECT_EQ(std::strlen(e->str()), 1023u);
  e->printf("%s", big.c_str());
  EXPECT_EQ(std::strlen(e->str()), 1023u);
}

}  // namespace
