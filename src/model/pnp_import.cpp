// .PNP phase-noise plot files: the tagged-line parser and the import of a file's trace, spurs
// and floor as PM or AM noise. Every count, decade and point number of the file is checked
// before it is used; a file that breaks them is refused as unreadable.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <strings.h>

#include "core/c_locale.h"
#include "core/message_boxes.h"
#include "core/reporting.h"
#include "core/text_helpers.h"
#include "model/import_attributes.h"
#include "model/noise_imports.h"
#include "model/source.h"
#include "platform/sys/regular_file.h"

namespace {

constexpr int PNP_LINE_MAX = 511;
constexpr int NO_DECADE = -1;
constexpr double MAX_PNP_FREQUENCY = 9.99e14;
constexpr int MAX_DECADE_EXPONENT = 30;

struct FILE_CLOSER {
  void operator()(FILE* f) const { std::fclose(f); }
};

void skip_space(const char*& p)
{
  while (std::isspace(static_cast<unsigned char>(*p))) p++;
}

// sscanf for the value formats of the file, numbers in the "C" locale: %d takes an int*, %lf a
// double* (also "1.#INF" and "INF", never NaN); a blank matches any white space, other
// characters themselves. Returns the number of values stored before the first mismatch.
int scan(const char* text, const char* fmt, ...)
{
  va_list args;
  va_start(args, fmt);
  int stored = 0;
  const char* p = text;
  for (const char* f = fmt; *f != '\0'; f++) {
    if (std::isspace(static_cast<unsigned char>(*f))) {
      skip_space(p);
    } else if (std::strncmp(f, "%d", 2) == 0) {
      skip_space(p);
      char* end = nullptr;
      errno = 0;
      const long v = std::strtol(p, &end, 10);
      if (end == p || errno == ERANGE || v < INT_MIN || v > INT_MAX) break;
      *va_arg(args, int*) = static_cast<int>(v);
      stored++;
      p = end;
      f++;
    } else if (std::strncmp(f, "%lf", 3) == 0) {
      skip_space(p);
      char* end = nullptr;
      const double v = c_strtod(p, &end);
      if (end == p || std::isnan(v)) break;
      *va_arg(args, double*) = v;
      stored++;
      p = end;
      f += 2;
    } else if (*p == *f) {
      p++;
    } else {
      break;
    }
  }
  va_end(args);
  return stored;
}

void copy_text(char (&out)[PNP_TEXT_SIZE], const char* text) { cut_printf(out, sizeof out, "%s", text); }

// Reads the next line into buffer, at most PNP_LINE_MAX characters. A longer line is consumed
// and reported as overlong. False at the end of the file.
bool read_line(FILE* f, char (&buffer)[PNP_LINE_MAX + 2], bool& overlong)
{
  if (std::fgets(buffer, sizeof buffer, f) == nullptr) {
    return false;
  }
  const size_t n = std::strlen(buffer);
  overlong = false;
  if (n == PNP_LINE_MAX + 1 && buffer[n - 1] != '\n') {
    overlong = true;
    int c;
    while ((c = std::fgetc(f)) != EOF && c != '\n') {
    }
  }
  return true;
}

// The parser's position in the file: which decade the next trace point belongs to.
struct PNP_PARSER {
  PNP_DATA& r;
  int trace_decade = NO_DECADE;
  int overlap_decade = NO_DECADE;

  int decade_count() const { return r.last_decade - r.first_decade + 1; }
  bool decade_index(int value, int* index) const
  {
    const long long d = static_cast<long long>(value) - r.first_decade;
    if (d < 0 || d >= decade_count()) return false;
    *index = static_cast<int>(d);
    return true;
  }

  // One tagged line; false when the file must be refused.
  bool line(const char* tag, const char* value);
  bool trace_point(const char* value);
};

bool PNP_PARSER::trace_point(const char* value)
{
  int n = 0;
  double f = 0, level = 0;
  if (scan(value, "%d: %lf Hz, %lf dBc", &n, &f, &level) != 3) {
    return true;
  }
  if (n < 0 || n >= MAX_PNP_POINTS) {
    return false;
  }
  if (r.eif >= 0) {
    f = f - r.eif + r.carrier_hz;
  }
  level += r.ncf;
  f = std::clamp(f, 0.0, MAX_PNP_FREQUENCY);
  level = std::clamp(level, -300.0, 0.0);
  r.max_level = std::max(r.max_level, level);
  r.min_level = std::min(r.min_level, level);
  PNP_DECADE* d = trace_decade != NO_DECADE     ? &r.trace[trace_decade]
                  : overlap_decade != NO_DECADE ? &r.overlap[overlap_decade]
                                                : nullptr;
  if (d != nullptr) {
    d->frequency[n] = f;
    d->level[n] = level;
  }
  return true;
}

bool PNP_PARSER::line(const char* tag, const char* value)
{
  auto is = [tag](const char* name) { return strcasecmp(tag, name) == 0; };
  int i = 0, j = 0;
  double x = 0, y = 0, z = 0;
  if (is("NTR")) {
    if (scan(value, "%d", &i) == 1 && i != 1) {
      message_box_printf("Error", "Multitrace .PNP files not supported by Varnex");
      return false;
    }
  } else if (is("CAP")) {
    copy_text(r.title, value);
  } else if (is("VXM")) {
    copy_text(r.date_text, value);
  } else if (is("IMO")) {
    copy_text(r.instrument, value);
  } else if (is("IRV")) {
    copy_text(r.irv_text, value);
  } else if (is("ELP")) {
    copy_text(r.elp_text, value);
  } else if (is("DRG")) {
    // The lines that lay out the decades must be readable and in range.
    if (scan(value, "%d,%d", &i, &j) != 2 || i < -MAX_DECADE_EXPONENT || j > MAX_DECADE_EXPONENT || j < i ||
        j - i >= MAX_PNP_DECADES) {
      return false;
    }
    r.first_decade = i;
    r.last_decade = j;
    r.min_offset = std::pow(10.0, i);
    r.max_offset = std::pow(10.0, j + 1);
    trace_decade = overlap_decade = NO_DECADE;
  } else if (is("DCC") || is("OVC")) {
    if (scan(value, "%d", &i) != 1 || i < 0 || i >= MAX_PNP_POINTS) {
      return false;
    }
    if (is("DCC")) {
      r.dcc = i;
      if (trace_decade != NO_DECADE) r.n_trace_points[trace_decade] = i;
    } else {
      r.ovc = i;
      if (overlap_decade != NO_DECADE) r.n_overlap_points[overlap_decade] = i;
    }
  } else if (is("DEC")) {
    if (scan(value, "%d", &i) != 1 || !decade_index(i, &trace_decade)) {
      return false;
    }
    overlap_decade = NO_DECADE;
    r.n_trace_points[trace_decade] = r.dcc;
  } else if (is("OVL")) {
    if (scan(value, "%d", &i) != 1 || !decade_index(i, &overlap_decade)) {
      return false;
    }
    trace_decade = NO_DECADE;
    r.n_overlap_points[overlap_decade] = r.ovc;
  } else if (is("MUL")) {
    scan(value, "%lf", &r.mul);
  } else if (is("EIF")) {
    scan(value, "%lf Hz", &r.eif);
  } else if (is("ELO")) {
    scan(value, "%lf Hz", &r.elo);
  } else if (is("ATT")) {
    if (!r.att_seen && scan(value, "%d", &r.att) == 1) r.att_seen = true;
  } else if (is("CLP")) {
    if (!r.clp_seen && scan(value, "%d", &r.clp) == 1) r.clp_seen = true;
  } else if (is("VBF")) {
    scan(value, "%lf", &r.vbf);
  } else if (is("SFL")) {
    scan(value, "%d", &r.sfl);
  } else if (is("CAR")) {
    if (scan(value, "%lf Hz, %lf dBm", &x, &y) == 2) {
      r.carrier_hz = x;
      r.carrier_dBm = y;
    }
  } else if (is("RAF")) {
    if (scan(value, "%lf Hz, %lf dBm", &x, &y) == 2) {
      r.ref_hz = x;
      r.ref_dBm = y;
      r.has_raf = true;
    }
  } else if (is("NCF")) {
    scan(value, "%lf", &r.ncf);
  } else if (is("TRA")) {
    return trace_point(value);
  } else if (is("SPU") || is("SAM")) {
    auto& spurs = is("SPU") ? r.pm_spurs : r.am_spurs;
    if (scan(value, "%d: %lf Hz, %lf dBc (%lf Hz)", &i, &x, &y, &z) == 4 && spurs.size() < MAX_PAM_SPUR_ENTRIES) {
      spurs.push_back({x, y, z / 2});
    }
  } else if (is("PNE") || is("AME")) {
    auto& floor = is("PNE") ? r.pm_floor : r.am_floor;
    if (scan(value, "%d: %lf Hz, %lf dBc/Hz", &i, &x, &y) == 3 && floor.size() < MAX_PAM_FLOOR_ENTRIES) {
      floor.push_back({x, y});
    }
  }
  return true;
}

// Blends the start of each trace decade into the overlap points of the decade before it.
void blend_decades(PNP_DATA& r)
{
  const int decades = r.last_decade - r.first_decade + 1;
  for (int d = 1; d < decades; d++) {
    const int m = r.n_overlap_points[d - 1];
    // Only points the decade holds are blended, whatever the overlap count claims.
    const int n = std::min(m / 10, r.n_trace_points[d]);
    for (int k = 0; k < n; k++) {
      const double w = static_cast<double>(k) / n;
      r.trace[d].level[k] = (1 - w) * r.overlap[d - 1].level[10 * k] + w * r.trace[d].level[k];
    }
  }
}

}  // namespace

void PNP_DATA::reset()
{
  path.clear();
  for (char* text : {title, date_text, instrument, irv_text, elp_text}) std::memset(text, 0, PNP_TEXT_SIZE);
  first_decade = last_decade = 0;
  min_offset = 1;
  max_offset = 10;
  min_level = 300;
  max_level = -300;
  dcc = ovc = 0;
  std::fill(std::begin(n_trace_points), std::end(n_trace_points), 0);
  std::fill(std::begin(n_overlap_points), std::end(n_overlap_points), 0);
  trace.assign(MAX_PNP_DECADES, PNP_DECADE{});
  overlap.assign(MAX_PNP_DECADES, PNP_DECADE{});
  carrier_hz = carrier_dBm = ref_hz = ref_dBm = 0;
  has_raf = false;
  ncf = 0;
  eif = -1;
  mul = 1.0;
  elo = -1.0;
  vbf = 0;
  att = 0;
  clp = -1;
  sfl = 1024;
  att_seen = clp_seen = false;
  pm_spurs.clear();
  am_spurs.clear();
  pm_floor.clear();
  am_floor.clear();
}

bool parse_pnp(PNP_DATA* record, const char* path, std::string* refusal)
{
  READ_OPENING opening;
  std::unique_ptr<FILE, FILE_CLOSER> file(open_regular_stream(path, opening));
  if (file == nullptr) {
    if (refusal != nullptr) {
      *refusal = opening.refusal_tail();
    }
    return false;
  }
  record->reset();
  record->path = path;
  PNP_PARSER parser{*record};
  char buffer[PNP_LINE_MAX + 2];
  bool overlong = false;
  while (read_line(file.get(), buffer, overlong)) {
    if (overlong) {
      continue;   // no valid line is that long; a cut one would be misread
    }
    for (char* c = buffer; *c != '\0'; c++) {
      if (static_cast<unsigned char>(*c) >= 0x80) *c = ' ';
    }
    trim_trailing_space(buffer);
    const char* line = buffer;
    skip_space(line);
    if (*line == '\0' || *line == ';') {
      continue;
    }
    const char* blank = std::strchr(line, ' ');
    if (blank == nullptr) {
      continue;
    }
    const std::string tag(line, blank);
    if (!parser.line(tag.c_str(), blank + 1)) {
      return false;
    }
  }
  file.reset();
  blend_decades(*record);
  return true;
}

namespace {

bool import_pnp(SOURCE& s, const char* path, bool am)
{
  auto r = std::make_unique<PNP_DATA>();
  std::string refusal;
  if (!parse_pnp(r.get(), path, &refusal)) {
    VX_failure_printf("Couldn't read %s%s", path, refusal.c_str());
    return false;
  }
  KVSTORE<KVAL>& a = s.attributes;
  set_import_origin(a, r->title, path, r->instrument);
  set_or_add_text(a, "Time/Date", r->date_text, ATTR_ID_TIME_DATE);
  set_or_add_number(a, "Input Freq", r->carrier_hz, ATTR_ID_INPUT_FREQ);
  set_or_add_number(a, "Input Amplitude", r->carrier_dBm, ATTR_ID_INPUT_AMPLITUDE);
  set_or_add_text(a, "Duration", r->elp_text, ATTR_ID_DURATION);
  if (r->has_raf) {
    if (KVAL* e = a.find("Ref Freq")) e->set_dbl(r->ref_hz);
    if (KVAL* e = a.find("Ref Amplitude")) e->set_dbl(r->ref_dBm);
  } else {
    remove_attribute(a, "Ref Freq");
    remove_attribute(a, "Ref Amplitude");
  }
  set_noise_scales(a, r->min_level, r->max_level, r->min_offset, r->max_offset);

  SOURCE_LOCK hold(s);
  const int decades = r->last_decade - r->first_decade + 1;
  if (!s.FPN.alloc(am ? FPN_WHOLE_STAGE | FPN_AM : FPN_WHOLE_STAGE | FPN_PM, decades, 0)) {
    VX_failure_printf("Out of memory");
    return false;
  }
  for (int i = 0; i < decades; i++) {
    const int n = r->n_trace_points[i];
    if (!s.FPN.alloc_stage(i, n, 0, n - 1, nullptr)) {
      VX_failure_printf("Out of memory");
      return false;
    }
    s.FPN.averages[i] = 1;
    s.FPN.updated[i] = 1;
    double* offsets = s.FPN.column(i, 0);
    double* levels = s.FPN.column(i, am ? FPN_AM : FPN_PM);
    for (int k = 0; k < n; k++) {
      offsets[k] = r->trace[i].frequency[k] - r->carrier_hz;
      levels[k] = r->trace[i].level[k];
    }
  }
  for (const PNP_SPUR& spur : am ? r->am_spurs : r->pm_spurs) {
    if (!add_imported_spur(am ? s.AM_spurs : s.PN_spurs, spur.dBc, spur.frequency, spur.half_width,
                           spur.half_width, 0, 0)) {
      break;
    }
  }
  FLOOR_TABLE& floor = am ? s.AM_floor : s.PN_floor;
  for (const PNP_FLOOR_POINT& p : am ? r->am_floor : r->pm_floor) {
    if (!floor.add(p.frequency, p.level)) {
      break;
    }
  }
  s.apply_attributes(true);
  s.sync_legend_flags();
  return true;
}

}  // namespace

bool SOURCE::import_pnp_pm(const char* path) { return import_pnp(*this, path, false); }

bool SOURCE::import_pnp_am(const char* path) { return import_pnp(*this, path, true); }
