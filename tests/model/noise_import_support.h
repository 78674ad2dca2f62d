// An HP 3048A result file built from its layout, for the import tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

inline constexpr int A_WORDS_PER_SEGMENT = 401;
inline constexpr int B_WORDS_PER_SEGMENT = 1001;

struct HP_FILE {
  double times[4] = {0, 2451545.25 * 86400, 2451545.25 * 86400 + 60, 5e6};
  std::string title = "built";
  double segments[4] = {1, 1, 0, 0};
  std::vector<int16_t> a_words;   // padded with zeros to whole segments
  std::vector<int16_t> b_words;
  double a_rows[20][4];
  double b_rows[20][4];
  double settings[31] = {};
  int n_labels = 34;
  bool tail = true;               // items 12 and 13
  double divisor_choice = 0;

  HP_FILE()
  {
    for (auto* rows : {a_rows, b_rows}) {
      for (int i = 0; i < 20; i++) {
        rows[i][0] = 1e300;
        rows[i][1] = rows[i][2] = rows[i][3] = 0;
      }
    }
    a_rows[0][0] = 0;
    a_rows[0][1] = 3;
    a_rows[0][2] = 10;
    a_rows[0][3] = 410;
    a_words = {-20001, -20001, -20001, -20001};
    settings[6] = 1;
  }

  void set_segments(double a_first, double a_last, double b_first, double b_last)
  {
    segments[0] = a_first;
    segments[1] = a_last;
    segments[2] = b_first;
    segments[3] = b_last;
  }

  static int count(double first, double last)
  {
    if (first == 0 || last == 0 || !(std::fabs(first) < 100 && std::fabs(last) < 100)) return 0;
    return std::max(0, static_cast<int>(std::lround(last - first)) + 1);
  }

  std::string bytes() const
  {
    std::string out(256, '\0');
    put(out, times, sizeof times);
    put_string(out, title);
    put(out, segments, sizeof segments);
    put_words(out, a_words, count(segments[0], segments[1]) * A_WORDS_PER_SEGMENT);
    put_words(out, b_words, count(segments[2], segments[3]) * B_WORDS_PER_SEGMENT);
    put(out, a_rows, sizeof a_rows);
    put(out, b_rows, sizeof b_rows);
    put(out, settings, sizeof settings);
    for (int i = 0; i < n_labels; i++) put_string(out, i == 0 ? "label" : "");
    if (tail) {
      out.append(160, '\0');
      put(out, &divisor_choice, sizeof divisor_choice);
    }
    return out;
  }

 private:
  static void put(std::string& out, const void* data, size_t size)
  {
    out.append(static_cast<const char*>(data), size);
  }
  static void put_string(std::string& out, const std::string& text)
  {
    const auto n = static_cast<int32_t>(text.size());
    put(out, &n, sizeof n);
    out += text;
    if (n % 2 != 0) out += '\0';
  }
  static void put_words(std::string& out, std::vector<int16_t> words, int n)
  {
    words.resize(static_cast<size_t>(n), 0);
    put(out, words.data(), words.size() * sizeof(int16_t));
  }
};
