// The mask file reader. A mask file is text of lines up to 510 characters: "submenu" and a name
// opens a submenu (alone it closes one), "separator" puts a separator before the next mask,
// "mask" and a name starts a mask, and a view letter followed by options and points is a limit
// line of the current mask. Points are "(x, y)", isolated points "((x, y))", and generated
// segments "[lo, hi, count, c^e, c, ...]" whose y is the sum of the terms at each x.
#include "model/limit_masks.h"

#include "core/c_locale.h"
#include "core/line_reader.h"
#include "core/reporting.h"
#include "model/view_letters.h"
#include "platform/sys/regular_file.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <strings.h>

namespace {

constexpr int MAX_LINE_LENGTH = 510;
// The most bytes a mask file may have. Mask files are a few kilobytes, and a file that fills the
// table's MAX_MASKS masks with long lines takes a few hundred; 16 MiB lies far above that, yet a
// file of that size, even of blank lines only, is read in a fraction of a second.
constexpr size_t MAX_FILE_SIZE = size_t{16} << 20;
constexpr int MAX_TERMS = 16;
constexpr int MAX_TERM_ATTEMPTS = 32;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

const char* skip_blanks(const char* p)
{
  while (is_blank(*p)) {
    ++p;
  }
  return p;
}

// Copies text into a fixed buffer, cut at its size.
void copy_cut(char* buffer, int size, const char* text)
{
  std::snprintf(buffer, static_cast<size_t>(size), "%s", text);
}

// Copies a line of at most MAX_LINE_LENGTH characters into buffer, bytes of 0x80 and above and NUL
// bytes as blanks.
void copy_line(std::string_view line, char (&buffer)[MAX_LINE_LENGTH + 1])
{
  size_t n = 0;
  for (const char ch : line) {
    const unsigned char c = static_cast<unsigned char>(ch);
    buffer[n++] = (c >= 0x80 || c == 0) ? ' ' : ch;
  }
  buffer[n] = '\0';
}

// A number in the "C" locale after optional blanks.
bool read_number(const char*& p, double* out)
{
  char* end = nullptr;
  const double v = c_strtod(p, &end);
  if (end == p) {
    return false;
  }
  *out = v;
  p = end;
  return true;
}

// The character ch after optional blanks.
bool read_char(const char*& p, char ch)
{
  const char* q = skip_blanks(p);
  if (*q != ch) {
    return false;
  }
  p = q + 1;
  return true;
}

// A decimal integer after optional blanks, as a 64-bit value kept within +-2^62.
bool read_count(const char*& p, long long* out)
{
  const char* q = skip_blanks(p);
  if (!(*q == '-' || *q == '+' || (*q >= '0' && *q <= '9'))) {
    return false;
  }
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(q, &end, 10);
  if (end == q) {
    return false;
  }
  if (errno == ERANGE) {
    v = v < 0 ? LLONG_MIN / 2 : LLONG_MAX / 2;
  }
  *out = v;
  p = end;
  return true;
}

// "(x , y)" with the opening parenthesis at p.
bool read_point(const char*& p, double* x, double* y)
{
  const char* q = p;
  if (!read_char(q, '(') || !read_number(q, x) || !read_char(q, ',') || !read_number(q, y) ||
      !read_char(q, ')')) {
    return false;
  }
  p = q;
  return true;
}

struct TERM {
  double c;
  double e;
};

class MASK_READER {
public:
  MASK_READER(MASK_TABLE& table, const char* path) : table(table), path(path) {}

  bool read(FILE* file);

private:
  bool fail(const char* fmt) const;   // fmt takes the path and the line number
  bool submenu_line(const char* value);
  bool mask_line(const char* value);
  bool limit_line(int view, const char* value);
  bool options(const char*& p, LIMIT_LINE& line);
  bool points(const char* p, LIMIT_LINE& line);
  bool generated_segment(const char*& p, LIMIT_LINE& line);
  void add_point(LIMIT_LINE& line, double x, double y, bool isolated) const;
  void commit();

  MASK_TABLE& table;
  const char* path;
  int line_number = 0;
  char submenus[MAX_SUBMENU_DEPTH + 1][SUBMENU_NAME_SIZE] = {};
  int depth = 0;
  bool separator_pending = false;
  MASK* current = nullptr;   // the mask in progress at index table.count
  int x_axis = AXIS_UNKNOWN;
  int y_axis = AXIS_UNKNOWN;
};

bool MASK_READER::fail(const char* fmt) const
{
  VX_failure_printf(fmt, path, line_number);
  return false;
}

void MASK_READER::commit()
{
  if (current != nullptr && !current->shadowed) {
    ++table.count;
  }
  current = nullptr;
}

bool MASK_READER::read(FILE* file)
{
  char text[MAX_LINE_LENGTH + 1];
  LINE_READER lines(file, MAX_LINE_LENGTH, MAX_FILE_SIZE);
  std::string_view line;
  while (table.count < MAX_MASKS) {
    const LINE_READER::RESULT got = lines.next(line);
    line_number = lines.number();
    if (got == LINE_READER::END) {
      break;
    }
    if (got == LINE_READER::FAILED) {
      VX_failure_printf("Couldn't read mask file %s: %s", path, lines.reason().c_str());
      return false;
    }
    if (got == LINE_READER::TOO_LONG) {
      return fail("Line longer than 510 characters in %s, line %d");
    }
    copy_line(line, text);
    char* end = text + std::strlen(text);
    while (end > text && is_blank(end[-1])) {
      *--end = '\0';
    }
    char* keyword = text + (skip_blanks(text) - text);
    if (*keyword == '\0' || *keyword == ';') {
      continue;
    }
    const char* value = nullptr;
    char* gap = keyword;
    while (*gap != '\0' && !is_blank(*gap)) {
      ++gap;
    }
    if (*gap != '\0') {
      *gap = '\0';
      value = skip_blanks(gap + 1);
    }

    bool ok = true;
    if (strcasecmp(keyword, "submenu") == 0) {
      ok = submenu_line(value);
    } else if (strcasecmp(keyword, "separator") == 0) {
      separator_pending = true;
    } else if (value == nullptr) {
      ok = fail("Missing value field in %s line %d");
    } else if (strcasecmp(keyword, "mask") == 0) {
      ok = mask_line(value);
    } else if (keyword[1] != '\0' || measurement_family(keyword[0]) == FAMILY_NONE) {
      ok = fail("Measurement type unrecognized in %s, line %d");
    } else {
      ok = limit_line(keyword[0], value);
    }
    if (!ok) {
      return false;
    }
  }
  commit();
  return true;
}

bool MASK_READER::submenu_line(const char* value)
{
  if (value != nullptr) {
    if (depth == MAX_SUBMENU_DEPTH) {
      VX_failure_printf("Submenus cannot be nested beyond %d levels deep (%s line %d)",
                        MAX_SUBMENU_DEPTH + 1, path, line_number);
      return false;
    }
    ++depth;
    copy_cut(submenus[depth], SUBMENU_NAME_SIZE, value);
    return true;
  }
  if (depth == 0) {
    return fail("Submenu declaration is blank, but no submenu is currently in effect (%s line %d)");
  }
  --depth;
  return true;
}

bool MASK_READER::mask_line(const char* value)
{
  char name[MASK_NAME_SIZE];
  copy_cut(name, MASK_NAME_SIZE, skip_blanks(value));
  if (name[0] == '\0') {
    return fail("Missing mask name (%s line %d)");
  }
  bool shadowed = false;
  const MASK* earlier = table.find(name);
  // The mask in progress counts as well: a name given twice in a row is a double definition.
  if (earlier == nullptr && current != nullptr && strcasecmp(current->name, name) == 0) {
    earlier = current;
  }
  if (earlier != nullptr) {
    if (strncasecmp(earlier->source_path, path, MASK_PATH_SIZE - 1) == 0) {
      return fail("Multiple definitions for mask found (%s line %d)");
    }
    shadowed = true;
  }
  commit();
  if (table.count == MAX_MASKS) {
    VX_failure_printf("More than %d masks defined (%s line %d)", MAX_MASKS, path, line_number);
    return false;
  }
  MASK& m = table.masks[table.count];
  copy_cut(m.name, MASK_NAME_SIZE, name);
  copy_cut(m.source_path, MASK_PATH_SIZE, path);
  copy_cut(m.submenu, SUBMENU_NAME_SIZE, depth > 0 ? submenus[depth] : "");
  m.submenu_depth = depth;
  m.separator_before = separator_pending;
  separator_pending = false;
  m.shadowed = shadowed;
  m.lines.resize(0);
  current = &m;
  return true;
}

bool MASK_READER::options(const char*& p, LIMIT_LINE& line)
{
  for (;;) {
    p = skip_blanks(p);
    if (strncasecmp(p, "delay", 5) == 0) {
      p += 5;
      const char* number = *p != '\0' ? p + 1 : p;   // one separator of any kind
      double seconds = 0;
      if (!read_number(number, &seconds) || std::isnan(seconds)) {
        return fail("Delay parameter invalid in %s, line %d");
      }
      const double us = std::clamp(std::round(seconds * 1e6), static_cast<double>(INT32_MIN),
                                   static_cast<double>(INT32_MAX));
      line.delay_us = static_cast<int64_t>(us);
      p = number;
    } else if (strncasecmp(p, "spurs", 5) == 0) {
      p += 5;
      if (*p != '\0') {
        ++p;
      }
      line.spurs = 1;
    } else {
      return true;
    }
  }
}

bool MASK_READER::limit_line(int view, const char* value)
{
  if (current == nullptr) {
    return fail("Limit line before the first mask definition (%s line %d)");
  }
  x_axis = measurement_x_axis(view);
  y_axis = measurement_y_axis(view);
  LIMIT_LINE probe{};
  const char* p = value;
  if (!options(p, probe)) {
    return false;
  }
  if (current->line(view, probe.spurs != 0) != nullptr) {
    return fail("Mask limit type already defined (%s line %d)");
  }
  LIMIT_LINE* line = current->lines.at(current->lines.count());
  if (line == nullptr) {
    return fail("Out of memory reading %s, line %d");
  }
  line->view = view;
  line->spurs = probe.spurs;
  line->delay_us = probe.delay_us;
  line->min_x = DBL_MAX;
  line->min_y = DBL_MAX;
  line->max_x = -DBL_MAX;
  line->max_y = -DBL_MAX;
  line->n = 0;
  if (!points(p, *line)) {
    return false;
  }
  if (line->n == 0 || (line->n == 1 && !line->isolated[0])) {
    return fail("Limit line requires at least two coordinate pairs (%s line %d)");
  }
  for (int i = 0; i < line->n; ++i) {
    line->slope_lin[i] = line->slope_loglog[i] = line->slope_logx[i] = 0;
    if (i + 1 == line->n || line->x[i + 1] - line->x[i] < 1e-30) {
      continue;
    }
    const double dx = line->x[i + 1] - line->x[i];
    const double dy = line->y[i + 1] - line->y[i];
    const double dlog_x = line->log_x[i + 1] - line->log_x[i];
    line->slope_lin[i] = dy / dx;
    if (dlog_x != 0) {
      line->slope_loglog[i] = (line->log_y[i + 1] - line->log_y[i]) / dlog_x;
      line->slope_logx[i] = dy / dlog_x;
    }
  }
  if (view == 'P' || view == 'A') {
    line->min_y = 10 * std::floor((line->min_y - 1) / 10);
    line->max_y = 10 * (std::floor((line->max_y + 1) / 10) + 1);
  }
  return true;
}

void MASK_READER::add_point(LIMIT_LINE& line, double x, double y, bool isolated) const
{
  const int i = line.n++;
  line.x[i] = x;
  line.y[i] = y;
  line.isolated[i] = isolated;
  line.log_x[i] = x_axis == AXIS_LOG ? std::log10(x) : 1;
  line.log_y[i] = y_axis == AXIS_LOG ? std::log10(y) : 1;
  line.min_x = std::min(line.min_x, x);
  line.max_x = std::max(line.max_x, x);
  line.min_y = std::min(line.min_y, y);
  line.max_y = std::max(line.max_y, y);
}

bool MASK_READER::points(const char* p, LIMIT_LINE& line)
{
  for (;;) {
    p = skip_blanks(p);
    if (*p == '\0') {
      return true;
    }
    if (*p == '(') {
      if (line.n == MAX_LIMIT_POINTS) {
        VX_failure_printf("More than %d points found in limit line definition (%s line %d)",
                          MAX_LIMIT_POINTS, path, line_number);
        return false;
      }
      const bool isolated = p[1] == '(';
      if (isolated) {
        ++p;
      }
      double x = 0;
      double y = 0;
      if (!read_point(p, &x, &y)) {
        return fail("Invalid limit line definition (%s line %d)");
      }
      if (isolated && !read_char(p, ')')) {
        return fail("Invalid limit point definition (%s line %d)");
      }
      add_point(line, x, y, isolated);
    } else if (*p == '[') {
      if (!generated_segment(p, line)) {
        return false;
      }
    } else {
      return fail("Syntax error (%s line %d)");
    }
  }
}

bool MASK_READER::generated_segment(const char*& p, LIMIT_LINE& line)
{
  const char* close = std::strchr(p, ']');
  const char* q = p + 1;
  double lo = 0;
  double hi = 0;
  long long count = 0;
  if (close == nullptr || !read_number(q, &lo) || !read_char(q, ',') || !read_number(q, &hi) ||
      !read_char(q, ',') || !read_count(q, &count) || !read_char(q, ',') || count <= 0) {
    return fail("Invalid limit line expression (%s line %d)");
  }
  if (count > MAX_LIMIT_POINTS - line.n) {
    VX_failure_printf("More than %d points generated by limit line definition (%s line %d)",
                      MAX_LIMIT_POINTS, path, line_number);
    return false;
  }
  const bool log_spacing = x_axis != AXIS_LINEAR;
  if (log_spacing && !(lo > 0 && hi > 0)) {
    return fail("Invalid limit line expression (%s line %d)");
  }

  TERM terms[MAX_TERMS];
  int n_terms = 0;
  bool closed = false;
  for (int attempt = 0; attempt < MAX_TERM_ATTEMPTS && !closed; ++attempt) {
    if (read_char(q, ']')) {
      closed = true;
      break;
    }
    read_char(q, ',');
    if (n_terms == MAX_TERMS) {
      continue;
    }
    TERM t{0, 0};
    const char* r = skip_blanks(q);
    if (!read_number(r, &t.c)) {
      continue;
    }
    const char* power = r;
    if (*power == '^' && read_number(++power, &t.e)) {
      r = power;
    }
    terms[n_terms++] = t;
    q = r;
  }
  if (!closed || q != close + 1) {
    return fail("Syntax error in parametric limit line definition (%s line %d) -- too many coefficients?");
  }
  p = q;

  const double ln_lo = log_spacing ? std::log(lo) : 0;
  const double ln_hi = log_spacing ? std::log(hi) : 0;
  for (long long l = 0; l < count; ++l) {
    double x = lo;
    if (l > 0 && l == count - 1) {
      x = hi;
    } else if (l > 0) {
      const double u = static_cast<double>(l) / static_cast<double>(count - 1);
      x = log_spacing ? std::exp(ln_lo + (ln_hi - ln_lo) * u) : lo + (hi - lo) * u;
    }
    double y = 0;
    for (int t = 0; t < n_terms; ++t) {
      y += terms[t].c * (terms[t].e == 0 ? 1.0 : std::pow(x, terms[t].e));
    }
    add_point(line, x, y, false);
  }
  return true;
}

}  // namespace

bool MASK_TABLE::load(const char* path, bool report_missing)
{
  VX_debug_printf("Reading %s\n", path);
  READ_OPENING opening;
  std::unique_ptr<FILE, int (*)(FILE*)> file(open_regular_stream(path, opening, MAX_FILE_SIZE), std::fclose);
  if (!file) {
    if (report_missing || opening.error != ENOENT) {
      VX_failure_printf("Couldn't load mask file %s: %s", path, opening.reason().c_str());
      return false;
    }
    return true;
  }
  if (count >= MAX_MASKS) {
    return true;
  }
  MASK_READER reader(*this, path);
  return reader.read(file.get());
}
