// Import of an HP 3048A result file (binary, little-endian) as PM or AM noise: one noise stage
// per measured segment, with the spurs that the file marks and the scales of the data.
#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "core/reporting.h"
#include "core/time_text.h"
#include "model/import_attributes.h"
#include "model/noise_imports.h"
#include "model/source.h"
#include "platform/sys/regular_file.h"

static_assert(std::endian::native == std::endian::little, "the file's numbers are read in place");

namespace {

constexpr int MAX_SEGMENT_NUMBER = 20;                       // rows of the parameter tables
constexpr int MAX_SEGMENTS = 2 * MAX_SEGMENT_NUMBER;
constexpr int A_WORDS = 401;
constexpr int B_WORDS = 1001;
constexpr double UNUSED_ROW = 1e300;
constexpr double FIRST_VALID_DAY = 2444239;                  // dates outside are not trusted
constexpr double LAST_VALID_DAY = 2524593;
constexpr int TITLE_SIZE = 256;
constexpr int LABEL_SIZE = 30;
constexpr int MEASUREMENT_TYPE_INDEX = 6;
constexpr int AM_NOISE_TYPE = 4;

struct FILE_CLOSER {
  void operator()(FILE* f) const { std::fclose(f); }
};
using FILE_PTR = std::unique_ptr<FILE, FILE_CLOSER>;

bool read_bytes(FILE* f, void* data, size_t size) { return std::fread(data, 1, size, f) == size; }

// A double rounded to an int, when it is a number within [-limit, limit].
bool rounded(double v, double limit, int* out)
{
  if (!(std::fabs(v) <= limit)) {
    return false;
  }
  *out = static_cast<int>(std::lround(v));
  return true;
}

struct SEGMENT_PARAMETERS {
  double row[MAX_SEGMENT_NUMBER][4];   // first point, last point, start Hz, end Hz
};

struct SEGMENT_RANGE {
  int first = 0;
  int last = 0;
  bool present() const { return first != 0 && last != 0; }
  int count() const { return present() ? last - first + 1 : 0; }
  bool valid() const { return !present() || (first >= 1 && first <= last && last <= MAX_SEGMENT_NUMBER); }
};

struct POINT {
  double frequency;
  double level;
  bool spur;
};

struct COLLECTED {
  std::vector<double> frequency;
  std::vector<double> level;
};

double point_level(int16_t w) { return w > 0 ? (w - 15001) * 0.02 - 3 : (w + 15001) * 0.02 - 3; }

// The points of one segment under its parameter row; false when the row is unused or its step
// is not positive. Only indices that lie within the segment's words are read: a point index
// that does not round leaves the segment without points.
bool collect_segment(std::span<const int16_t> words, const double* row, double step_divisor,
                     std::vector<POINT>& points, COLLECTED& out)
{
  if (!(row[0] < UNUSED_ROW)) {
    return false;
  }
  const double step = (row[3] - row[2]) / step_divisor;
  if (!(step > 0) || !std::isfinite(step)) {
    return false;
  }
  int first = 0;
  int last = 0;
  if (!rounded(row[0], 1e9, &first) || !rounded(row[1], 1e9, &last)) {
    return true;
  }
  const int n_words = static_cast<int>(words.size());
  for (int k = std::max(first, 0); k <= last && k < n_words; k++) {
    const double f = k * step + row[2];
    const double level = point_level(words[k]);
    points.push_back({f, level, words[k] > 0});
    out.frequency.push_back(f);
    out.level.push_back(level);
  }
  return true;
}

// The words of segment `index` (from 0) of a block of segments of `per_segment` words each;
// empty when the block does not hold that segment whole.
std::span<const int16_t> segment_words(const std::vector<int16_t>& block, int index, int per_segment)
{
  const size_t begin = static_cast<size_t>(index) * static_cast<size_t>(per_segment);
  if (index < 0 || begin + static_cast<size_t>(per_segment) > block.size()) {
    return {};
  }
  return std::span<const int16_t>(block).subspan(begin, static_cast<size_t>(per_segment));
}

struct SPUR_FOUND {
  double offset, dBc, lower_width, upper_width, lower_noise, upper_noise;
};

// Runs of spur points between noise points, each reported at its peak.
std::vector<SPUR_FOUND> find_spurs(const std::vector<POINT>& points)
{
  std::vector<SPUR_FOUND> spurs;
  bool open = false;
  double run_start = 0, peak = -300, peak_frequency = 0, last_noise = 0;
  for (const POINT& p : points) {
    if (p.spur) {
      if (!open) {
        open = true;
        run_start = p.frequency;
        peak = -300;
      }
      if (p.level > peak) {
        peak = p.level;
        peak_frequency = p.frequency;
      }
      continue;
    }
    if (open && spurs.size() < MAX_PAM_SPUR_ENTRIES) {
      spurs.push_back({peak_frequency, peak, peak_frequency - run_start, p.frequency - peak_frequency,
                       last_noise != 0 ? last_noise : p.level, p.level});
    }
    open = false;
    last_noise = p.level;
  }
  return spurs;
}

}  // namespace

char* SOURCE::read_counted_string(FILE* file, char* buffer, int size)
{
  if (buffer == nullptr || size <= 0) {
    return nullptr;
  }
  std::memset(buffer, 0, static_cast<size_t>(size));
  int32_t n = 0;
  if (!read_bytes(file, &n, sizeof n)) {
    return nullptr;
  }
  if (n <= 0) {
    return buffer;
  }
  const int64_t length = n;
  const int64_t taken = std::min<int64_t>(length, size - 1);
  if (!read_bytes(file, buffer, static_cast<size_t>(taken))) {
    return nullptr;
  }
  const int64_t padded = (length + 1) / 2 * 2;
  if (padded > taken && std::fseek(file, static_cast<long>(padded - taken), SEEK_CUR) != 0) {
    return nullptr;
  }
  return buffer;
}

char* julian_day_text(char* buffer, int size, double julian_day)
{
  static const char months[] = "   JanFebMarAprMayJunJulAugSepOctNovDec";
  if (buffer == nullptr || size <= 0) {
    return buffer;
  }
  std::memset(buffer, 0, static_cast<size_t>(size));
  if (!(julian_day >= 0 && julian_day <= 4'000'000)) {
    return buffer;
  }
  // Fliegel-Van Flandern, in floating point with every quotient truncated.
  const double jd = std::trunc(julian_day);
  double l = jd + 68569;
  const double n = std::trunc(4 * l / 146097);
  l = l - std::trunc((146097 * n + 3) / 4);
  double i = std::trunc(4000 * (l + 1) / 1461001);
  l = l - std::trunc(1461 * i / 4) + 31;
  double j = std::trunc(80 * l / 2447);
  const int day = static_cast<int>(l - std::trunc(2447 * j / 80));
  l = std::trunc(j / 11);
  const int month = static_cast<int>(j + 2 - 12 * l);
  const int year = static_cast<int>(100 * (n - 49) + i + l);

  const auto seconds = static_cast<int64_t>((julian_day - jd) * 86400);
  const int64_t hour = seconds / 3600;
  const int64_t hour12 = hour % 12 == 0 ? 12 : hour % 12;
  const char* m = months + 3 * std::clamp(month, 0, 12);
  std::snprintf(buffer, static_cast<size_t>(size), "%d-%c%c%c-%d %" PRId64 ":%02" PRId64 ":%02" PRId64 " %s", day,
                m[0], m[1], m[2], year, hour12, seconds / 60 % 60, seconds % 60, hour >= 12 ? "PM" : "AM");
  return buffer;
}

bool SOURCE::import_hp3048a(const char* path)
{
  READ_OPENING opening;
  FILE_PTR file(open_regular_stream(path, opening));
  if (file == nullptr) {
    VX_failure_printf("Couldn't open %s%s", path, opening.refusal_tail().c_str());
    return false;
  }
  FILE* f = file.get();
  auto fail_read = [path] {
    VX_failure_printf("Couldn't read %s", path);
    return false;
  };

  char header[256];
  double times[4];
  char title[TITLE_SIZE];
  double segment_numbers[4];
  if (!read_bytes(f, header, sizeof header) || !read_bytes(f, times, sizeof times) ||
      read_counted_string(f, title, sizeof title) == nullptr ||
      !read_bytes(f, segment_numbers, sizeof segment_numbers)) {
    return fail_read();
  }

  set_import_origin(attributes, title, path, "HP 3048A");
  set_or_add_number(attributes, "Input Freq", times[3], ATTR_ID_INPUT_FREQ);
  remove_attribute(attributes, "Ref Freq");
  remove_attribute(attributes, "Ref Amplitude");
  const double start_day = times[1] / 86400;
  const double end_day = times[2] / 86400;
  char date[128];
  char duration[128] = {};
  if (start_day > FIRST_VALID_DAY && start_day < LAST_VALID_DAY && end_day > FIRST_VALID_DAY &&
      end_day < LAST_VALID_DAY) {
    julian_day_text(date, sizeof date, start_day);
    format_duration(static_cast<int64_t>((times[2] - times[1]) * 1e6), duration, sizeof duration, false, true,
                    true);
  } else {
    format_date_time(date, sizeof date, 0, nullptr, nullptr);
  }
  set_or_add_text(attributes, "Time/Date", date, ATTR_ID_TIME_DATE);
  set_or_add_text(attributes, "Duration", duration, ATTR_ID_DURATION);

  // Segment numbers; the counts are checked before any segment is read.
  SEGMENT_RANGE a, b;
  if (!rounded(segment_numbers[0], 1e6, &a.first) || !rounded(segment_numbers[1], 1e6, &a.last) ||
      !rounded(segment_numbers[2], 1e6, &b.first) || !rounded(segment_numbers[3], 1e6, &b.last)) {
    VX_failure_printf("File %s appears to contain no valid segments", path);
    return false;
  }
  const int u = a.count() + b.count();
  if (u > MAX_SEGMENTS) {
    VX_failure_printf("File %s appears to contain too many segments (%d)", path, u);
    return false;
  }
  if (u <= 0 || !a.valid() || !b.valid()) {
    VX_failure_printf("File %s appears to contain no valid segments", path);
    return false;
  }
  std::vector<int16_t> a_words(static_cast<size_t>(a.count()) * A_WORDS);
  std::vector<int16_t> b_words(static_cast<size_t>(b.count()) * B_WORDS);
  if (!read_bytes(f, a_words.data(), a_words.size() * sizeof(int16_t)) ||
      !read_bytes(f, b_words.data(), b_words.size() * sizeof(int16_t))) {
    return fail_read();
  }

  SEGMENT_PARAMETERS a_rows, b_rows;
  double settings[31];
  if (!read_bytes(f, &a_rows, sizeof a_rows) || !read_bytes(f, &b_rows, sizeof b_rows) ||
      !read_bytes(f, settings, sizeof settings)) {
    return fail_read();
  }
  char label[LABEL_SIZE];
  for (int k = 0; k < 4 + 15 * 2; k++) {
    if (read_counted_string(f, label, sizeof label) == nullptr) {
      return fail_read();
    }
  }
  char unused[160];
  double divisor_choice = 0;
  const bool have_choice = read_bytes(f, unused, sizeof unused) && read_bytes(f, &divisor_choice, sizeof(double));
  file.reset();

  double b_divisor = 600;
  if (b.present()) {
    double w = 0;
    if (have_choice) {
      w = divisor_choice;
    } else {
      for (int n = b.first; n <= b.last; n++) {
        const double last_point = b_rows.row[n - 1][1];
        if (last_point < UNUSED_ROW) {
          w = std::max(w, last_point);
        }
      }
    }
    b_divisor = w > 600 ? 1000 : 600;
  }

  int type = 0;
  if (!rounded(settings[MEASUREMENT_TYPE_INDEX], 1e9, &type) || type < 1 || type > AM_NOISE_TYPE) {
    VX_failure_printf("Unsupported measurement type (%d) -- only AM and phase noise files are supported", type);
    return false;
  }
  const bool am = type == AM_NOISE_TYPE;

  std::vector<POINT> points;
  std::vector<COLLECTED> collected;
  for (int n = a.first; a.present() && n <= a.last; n++) {
    COLLECTED segment;
    if (collect_segment(segment_words(a_words, n - a.first, A_WORDS), a_rows.row[n - 1], 400, points, segment)) {
      collected.push_back(std::move(segment));
    }
  }
  for (int n = b.first; b.present() && n <= b.last; n++) {
    COLLECTED segment;
    if (collect_segment(segment_words(b_words, n - b.first, B_WORDS), b_rows.row[n - 1], b_divisor, points,
                        segment)) {
      collected.push_back(std::move(segment));
    }
  }
  const std::vector<SPUR_FOUND> spurs = find_spurs(points);

  double min_level = 100, max_level = -300, min_offset = 1e8, max_offset = 1e-4;
  for (const POINT& p : points) {
    min_level = std::min(min_level, p.level);
    max_level = std::max(max_level, p.level);
    min_offset = std::min(min_offset, p.frequency);
    max_offset = std::max(max_offset, p.frequency);
  }
  set_noise_scales(attributes, min_level, max_level, min_offset, max_offset);

  SOURCE_LOCK hold(*this);
  if (!FPN.alloc(am ? FPN_WHOLE_STAGE | FPN_AM : FPN_WHOLE_STAGE | FPN_PM, u, 0)) {
    VX_failure_printf("Out of memory");
    return false;
  }
  const int n_collected = static_cast<int>(collected.size());
  for (int j = 0; j < u; j++) {
    const int c = u - 1 - j;
    if (c >= n_collected) {
      continue;   // no segment for this stage: it keeps 0 bins
    }
    const COLLECTED& segment = collected[c];
    const int bins = static_cast<int>(segment.frequency.size());
    if (!FPN.alloc_stage(j, bins, 0, bins - 1, segment.frequency.data())) {
      VX_failure_printf("Out of memory");
      return false;
    }
    FPN.averages[j] = 1;
    FPN.updated[j] = 1;
    std::copy(segment.level.begin(), segment.level.end(), FPN.column(j, am ? FPN_AM : FPN_PM));
  }
  SPUR_TABLE& table = am ? AM_spurs : PN_spurs;
  for (const SPUR_FOUND& s : spurs) {
    if (!add_imported_spur(table, s.dBc, s.offset, s.lower_width, s.upper_width, s.lower_noise, s.upper_noise)) {
      break;
    }
  }
  apply_attributes(true);
  sync_legend_flags();
  return true;
}
