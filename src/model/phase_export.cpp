// Phase or frequency data of a slot's phase records, as text columns or as scaled binary
// doubles. The rows are copied under the slot's lock, so a record that slides or grows on the
// acquisition thread while the file is written cannot tear them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "core/c_locale.h"
#include "core/reporting.h"
#include "core/time_text.h"
#include "model/export_file.h"
#include "model/phase_record.h"
#include "model/source.h"

namespace {

constexpr double MJD_OF_1970 = 40587;
constexpr double SECONDS_1601_TO_1970 = 11644473600.0;
constexpr double MIN_SECONDS_LEFT = 60;

// What an export takes from the slot while it holds the lock.
struct PHASE_ROWS {
  int first = 0;
  int last = -1;
  bool both = false;
  double t0 = 0;
  double mjd = 0;
  std::vector<double> a;   // phase of the first record, or absolute frequency
  std::vector<double> b;   // phase of the second record (both records only)
  char title[1024] = {};
};

int usable_count(const PHASE_RECORD& r)
{
  return std::min(r.count, static_cast<int>(r.x.size()));
}

// The checks of both exports, in order, under the slot's lock. Adjusts the first index of a
// frequency export and clears `both` when the slot has no second phase record to pair.
bool check_export(SOURCE& s, bool text, bool frequency, int& first, int last, bool& both)
{
  if (s.owner->command == CMD_LOAD) {
    VX_user_error_printf("Must wait until file finishes loading");
    return false;
  }
  if (s.P[0] == nullptr) {
    VX_user_error_printf(text ? "No phase/frequency data to save!" : "No data to save!");
    return false;
  }
  int count = usable_count(*s.P[0]);
  if (text && both && s.is_cross && s.n_records == 2 && s.P[1] != nullptr && !s.P[1]->x.empty()) {
    count = std::min(count, usable_count(*s.P[1]));
  } else {
    both = false;
  }
  if (frequency && first == 0) {
    first = 1;
  }
  if (first < 0) {
    VX_user_error_printf("Invalid export range (%d - %d) -- check selection region", first, last);
    return false;
  }
  if (last >= count) {
    VX_user_error_printf("Insufficient data in record (%d vs %d) -- check selection region", last, count);
    return false;
  }
  const PHASE_RECORD& r = *s.P[0];
  if (s.owner->command == CMD_ACQUIRE && s.stop_condition != 0 && s.trace_history >= 2) {
    const double remaining = (r.capacity - r.count) * r.t0;
    if (remaining < MIN_SECONDS_LEFT) {
      VX_user_error_printf("Too close to end of record -- retry later (%ds left, must be >%ds)",
                           static_cast<int>(std::lround(remaining)), static_cast<int>(MIN_SECONDS_LEFT));
      return false;
    }
  }
  return true;
}

// Checks and copies the rows first .. last under the slot's lock.
bool take_rows(SOURCE& s, bool text, bool frequency, int first, int last, bool both, PHASE_ROWS& rows)
{
  SOURCE_LOCK hold(s);
  if (!check_export(s, text, frequency, first, last, both)) {
    return false;
  }
  rows.first = first;
  rows.last = last;
  rows.both = both;
  rows.t0 = s.P[0]->t0;
  rows.mjd = s.mjd;
  if (const KVAL* trace = s.attributes.find("Trace")) {
    cut_printf(rows.title, sizeof rows.title, "%s", trace->str());
  }
  const int n = std::max(last - first + 1, 0);
  try {
    rows.a.resize(static_cast<size_t>(n));
    if (both) {
      rows.b.resize(static_cast<size_t>(n));
    }
  } catch (const std::bad_alloc&) {
    VX_failure_printf("Out of memory");
    return false;
  }
  const PHASE_RECORD& r = *s.P[0];
  const double nominal = s.nominal_freq;
  const double* offsets = frequency ? r.offsets() : nullptr;
  for (int i = 0; i < n; i++) {
    rows.a[i] = frequency ? nominal * offsets[first + i] + nominal : r.x[first + i];
  }
  if (both) {
    std::copy_n(s.P[1]->x.begin() + first, n, rows.b.begin());
  }
  return true;
}

// The rows, then the file: what both exports do before they write.
bool start_export(SOURCE& s, bool text, const char* path, bool frequency, int first, int last, bool both,
                  PHASE_ROWS& rows, EXPORT_FILE& file)
{
  if (!take_rows(s, text, frequency, first, last, both, rows) || !file.open(path)) {
    return false;
  }
  VX_status_printf("Exporting %d %s points . . .", rows.last - rows.first + 1, frequency ? "frequency" : "phase");
  return true;
}

bool finish_export(EXPORT_FILE& file, const char* path, bool frequency, const PHASE_ROWS& rows)
{
  if (!file.commit()) {
    VX_failure_printf("Could not write to file -- disk full or file locked?");
    return false;
  }
  VX_status_printf(frequency ? "Exported frequency data to %s, points %d - %d"
                             : "Exported phase-difference data to %s, points %d - %d",
                   path, rows.first, rows.last);
  return true;
}

// The time column's text: "%.16lf" in 31 characters, cut 10 digits after the point.
void time_text(double value, char (&text)[31])
{
  c_snprintf(text, sizeof text, "%.16lf", value);
  if (char* point = std::strchr(text, '.'); point != nullptr && std::strlen(point) > 11) {
    point[11] = '\0';
  }
}

}  // namespace

bool SOURCE::export_ascii(bool headers, const char* path, bool frequency, int first, int last,
                          int timestamp_mode, bool both_records, char separator)
{
  PHASE_ROWS rows;
  EXPORT_FILE file;
  if (!start_export(*this, true, path, frequency, first, last, both_records, rows, file)) {
    return false;
  }
  const int n = static_cast<int>(rows.a.size());

  // Start of the record in whole microseconds since 1601-01-01.
  const auto start_us =
      static_cast<int64_t>((rows.mjd - MJD_OF_1970) * 86400e6 + SECONDS_1601_TO_1970 * 1e6);
  if (headers) {
    file.printf("#Type: %s\n", frequency ? "Freq\n#Readings" : "Phase");
    if (timestamp_mode == 0) {
      file.printf("#Tau: %lG\n", rows.t0);
    }
    if (timestamp_mode != 1) {
      char start[128];
      format_date_time(start, sizeof start, start_us, "yyyy/MM/dd", "HH:mm:ss");
      file.printf("#Start: %s\n", start);
    }
    if (rows.title[0] != '\0') {
      file.printf("#Title: %s\n", rows.title);
    }
  }
  for (int k = 0; k < n; k++) {
    const int i = rows.first + k;
    char time[31] = {};
    if (timestamp_mode == 1) {
      const auto sample_us = start_us + static_cast<int64_t>(std::llround(i * rows.t0 * 1e6));
      time_text((static_cast<double>(sample_us) * 1e-6 - SECONDS_1601_TO_1970) / 86400 + MJD_OF_1970, time);
    } else if (timestamp_mode == 2) {
      time_text(i * rows.t0, time);
    }
    if (timestamp_mode == 1 || timestamp_mode == 2) {
      file.printf(separator == ',' ? "%s, " : "%s ", time);
    }
    const bool written = rows.both ? file.printf("%.16lE, %.16lE\n", rows.a[k], rows.b[k])
                                   : file.printf("%.16lE\n", rows.a[k]);
    if (!written) {
      break;
    }
  }
  return finish_export(file, path, frequency, rows);
}

bool SOURCE::export_raw(const char* path, bool frequency, int first, int last)
{
  PHASE_ROWS rows;
  EXPORT_FILE file;
  if (!start_export(*this, false, path, frequency, first, last, false, rows, file)) {
    return false;
  }

  // Scaled so that the range maps onto -1 .. +1; a range of equal values maps onto 0.
  std::vector<double>& v = rows.a;
  if (!v.empty()) {
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    const double minimum = *lo;
    const double span = *hi - minimum;
    for (double& value : v) {
      value = span > 0 ? (value - minimum) * 2 / span - 1 : 0.0;
    }
  }
  file.write(v.data(), v.size() * sizeof(double));
  return finish_export(file, path, frequency, rows);
}
