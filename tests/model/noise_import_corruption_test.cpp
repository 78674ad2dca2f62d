// Damaged noise files never crash the two import readers: truncations, flipped bytes, huge and
// negative counts, repeated sections and overlong lines either import within the tables'
// bounds or are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>

#include "core/console_capture.h"
#include "model/export_test_support.h"
#include "model/noise_import_support.h"
#include "model/noise_imports.h"
#include "model/source.h"
#include "platform/ui/ui_app.h"
#include "platform/ui/ui_test.h"

namespace {

class ImportCorruption : public ::testing::Test {
 protected:
  void SetUp() override
  {
    ASSERT_TRUE(ui_startup());
    ui_test_reset();
    // A damaged line may ask for several traces: its box is answered at once.
    ui_test_expect_modal([](ModalUnderTest& m) { m.cancel(); });
  }
  void TearDown() override { ui_test_reset(); }

  // Imports the bytes; whatever the outcome, the slot stays within its bounds.
  void import(const std::string& bytes, bool hp)
  {
    write_whole_file(path, bytes);
    s->reset();
    const bool ok = hp ? s->import_hp3048a(path.c_str()) : s->import_pnp_pm(path.c_str());
    if (!ok) return;
    const FPNREC& f = s->FPN;
    ASSERT_LE(f.n_stages, hp ? 40 : MAX_PNP_DECADES);
    for (int i = 0; i < f.n_stages; i++) {
      ASSERT_GE(f.n_points[i], 0);
      ASSERT_LE(f.n_points[i], hp ? 1001 : MAX_PNP_POINTS);
    }
    ASSERT_LE(s->PN_spurs.count, MAX_PAM_SPUR_ENTRIES);
    ASSERT_LE(s->PN_floor.entries(), MAX_PAM_FLOOR_ENTRIES);
  }

  std::unique_ptr<SOURCE> s = std::make_unique<SOURCE>();
  ScratchFolder folder;
  ConsoleCapture console;
  std::string path = folder.path("damaged");
  std::mt19937 random{20240312};
};

std::string hp_sample()
{
  HP_FILE hp;
  hp.set_segments(1, 2, 1, 1);
  hp.a_words.assign(2 * A_WORDS_PER_SEGMENT, -20001);
  for (int k = 5; k < 9; k++) hp.a_words[k] = 16001;
  hp.a_rows[1][0] = 0;
  hp.a_rows[1][1] = 400;
  hp.a_rows[1][2] = 100;
  hp.a_rows[1][3] = 1100;
  hp.b_words.assign(B_WORDS_PER_SEGMENT, 15501);
  hp.b_rows[0][0] = 0;
  hp.b_rows[0][1] = 1000;
  hp.b_rows[0][2] = 1000;
  hp.b_rows[0][3] = 11000;
  return hp.bytes();
}

std::string pnp_sample() { return read_whole_file(noise_fixture("two_decades.pnp")); }

template <class T>
void put_at(std::string& bytes, size_t at, T value)
{
  if (at + sizeof value <= bytes.size()) std::memcpy(&bytes[at], &value, sizeof value);
}

TEST_F(ImportCorruption, HpTruncatedAtEveryLength)
{
  const std::string good = hp_sample();
  for (size_t n = 0; n < good.size(); n += (n < 400 ? 1 : 7)) import(good.substr(0, n), true);
  import(good, true);
  EXPECT_EQ(s->FPN.n_stages, 3);
}

TEST_F(ImportCorruption, HpFlippedBytes)
{
  const std::string good = hp_sample();
  std::uniform_int_distribution<size_t> where(0, good.size() - 1);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 3000; round++) {
    std::string bad = good;
    for (int k = 0; k < 1 + round % 4; k++) bad[where(random)] = static_cast<char>(byte(random));
    import(bad, true);
  }
}

TEST_F(ImportCorruption, HpHugeAndNegativeNumbers)
{
  const std::string good = hp_sample();
  const size_t title_length = 256 + 32;
  const size_t segment_numbers = title_length + 4 + 6;   // after "built" and its pad
  const size_t words = segment_numbers + 32;
  const size_t a_rows = words + (2 * A_WORDS_PER_SEGMENT + B_WORDS_PER_SEGMENT) * 2;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (int32_t length : {INT32_MAX, INT32_MIN, -5, 0x10000, 1 << 30}) {
    std::string bad = good;
    put_at(bad, title_length, length);
    import(bad, true);
  }
  for (double v : {1e308, -1e308, nan, inf, -inf, 2147483648.0, -2147483649.0, 20.4, 0.4}) {
    for (int field = 0; field < 4; field++) {
      std::string bad = good;
      put_at(bad, segment_numbers + 8 * field, v);
      import(bad, true);
    }
    for (int field = 0; field < 8; field++) {   // the first two A rows
      std::string bad = good;
      put_at(bad, a_rows + 8 * field, v);
      import(bad, true);
      put_at(bad, a_rows + 8 * ((field + 1) % 8), -v);
      import(bad, true);
    }
  }
  for (int w : {INT16_MIN, INT16_MAX, 0, -1}) {
    std::string bad = good;
    for (size_t k = words; k < a_rows; k += 2) put_at(bad, k, static_cast<int16_t>(w));
    import(bad, true);
  }
}

TEST_F(ImportCorruption, HpRepeatedSections)
{
  const std::string good = hp_sample();
  import(good + good, true);
  import(good.substr(0, 600) + good, true);
  import(good.substr(0, 300) + good.substr(256), true);
}

TEST_F(ImportCorruption, PnpTruncatedAtEveryLength)
{
  const std::string good = pnp_sample();
  for (size_t n = 0; n < good.size(); n++) import(good.substr(0, n), false);
}

TEST_F(ImportCorruption, PnpFlippedBytes)
{
  const std::string good = pnp_sample();
  std::uniform_int_distribution<size_t> where(0, good.size() - 1);
  const char replacements[] = "0123456789-+.,: \r\n\t\xff\x80;eEHzIiNnFf#";
  std::uniform_int_distribution<size_t> pick(0, sizeof replacements - 1);   // the terminator too
  for (int round = 0; round < 3000; round++) {
    std::string bad = good;
    for (int k = 0; k < 1 + round % 4; k++) bad[where(random)] = replacements[pick(random)];
    import(bad, false);
  }
}

TEST_F(ImportCorruption, PnpHugeCountsRepeatsAndLongLines)
{
  const std::string good = pnp_sample();
  const std::string lines[] = {
      "DCC 2147483647",
      "OVC -2147483648",
      "DRG -2147483648,2147483647",
      "DRG 0,19\nDCC 2047\nDEC 19\nTRA 2047: 1e308 Hz, -1e308 dBc",
      "OVL 1\nDEC 2\nOVC 2047\nOVL 1\nDCC 0\nDEC 2",
      "TRA 99999999999: 1 Hz, 1 dBc",
      "SPU 1: nan Hz, nan dBc (nan Hz)",
      "PNE 1: 1e400 Hz, -1e400 dBc/Hz",
      "CAR 1.#INF Hz, -1.#INF dBm",
      "NCF 1.#INF\nDEC 1\nTRA 0: 5 Hz, -50 dBc",
      "EIF -INF Hz\nDEC 1\nTRA 1: 5 Hz, -50 dBc",
      "TRA " + std::string(600, '9') + ": 1 Hz, 1 dBc",
      "CAP " + std::string(5000, 'x'),
      std::string(100000, 'T'),
      std::string("DEC 1\0TRA 0: 1 Hz, 1 dBc", 24),
  };
  for (const std::string& line : lines) {
    import(good + line + "\n", false);
    import(line + "\n" + good, false);
  }
  import(good + good + good, false);
  std::string spurs;
  for (int i = 0; i < 5000; i++) spurs += "SPU 1: 10 Hz, -90 dBc (1 Hz)\nAME 1: 10 Hz, -150 dBc/Hz\n";
  import(good + spurs, false);
}

}  // namespace
