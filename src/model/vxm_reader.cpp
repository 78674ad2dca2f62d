#include "model/vxm_reader.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

#include "core/reporting.h"
#include "core/text_helpers.h"
#include "model/phase_record.h"
#include "model/source.h"
#include "model/vxm_format.h"
#include "platform/sys/regular_file.h"

namespace {

constexpr size_t READ_CHUNK = 1 << 16;
constexpr int FLOOR_INFINITE_DBC = -300;
constexpr int AUX_FIELDS_MAX = 125;
constexpr int AUX_TEXT_MAX = AUX_TEXT_SIZE - 1;
// Which of VXM_STAGE_COLUMNS a noise line must give: the spectra, not their floors.
constexpr bool STAGE_COLUMN_REQUIRED[] = {true, false, true, false};

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// "%d": white space, a sign and digits; false when no number starts there. Values beyond int
// are held at its limits (they fail every bound check).
bool read_int(const char** text, int* value)
{
  char* end = nullptr;
  const long long v = std::strtoll(*text, &end, 10);
  if (end == *text) {
    return false;
  }
  *value = static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
  *text = end;
  return true;
}

// Up to n numbers; after text that is no number the cursor moves to the next blank and
// reading goes on. ok[i] tells which were read.
void read_numbers_skipping(const char** text, int n, double* values, bool* ok)
{
  const char* p = *text;
  for (int i = 0; i < n; ++i) {
    ok[i] = vxm_read_number(&p, &values[i]);
    if (!ok[i]) {
      while (is_blank(*p)) {
        ++p;
      }
      while (*p != '\0' && !is_blank(*p)) {
        ++p;
      }
    }
  }
  *text = p;
}

// The factor of a time unit written after a phase value with exactly one blank; 1 for none.
double unit_factor(const char** text)
{
  const char* p = *text;
  if (p[0] != ' ' || p[1] == ' ') {
    return 1;
  }
  struct UNIT {
    const char* name;
    double factor;
  };
  for (const UNIT& u : {UNIT{"ps", 1e-12}, UNIT{"ns", 1e-9}, UNIT{"us", 1e-6}, UNIT{"ms", 1e-3}, UNIT{"s", 1}}) {
    const size_t n = std::strlen(u.name);
    if (std::strncmp(p + 1, u.name, n) == 0 && (p[1 + n] == '\0' || is_space(p[1 + n]))) {
      *text = p + 1 + n;
      return u.factor;
    }
  }
  return 1;
}

// Attributes that older files wrote as tags of their own.
struct LEGACY_TAG {
  const char* tag;
  const char* name;
  int type;
  uint32_t id;
};

constexpr LEGACY_TAG LEGACY_TAGS[] = {
    {"CAP", "Trace", KV_STR, 0x05000001},
    {"NOT", "Notes", KV_STR, 0x0A000001},
    {"VXM", "Time/Date", KV_STR, 0xC8000000},
    {"MJD", "MJD", KV_DBL, 0xCD400000},
    {"IMO", "Instrument", KV_STR, 0xE6000001},
    {"IAD", "Address", KV_STR, 0xF0000000},
    {"USP", "Port", KV_STR, 0},
    {"IFN", "Imported From", KV_STR, 0xFA000000},
    {"UNF", "Field #", KV_S32, 0},
    {"UEC", "EOS Character", KV_S32, 0},
    {"USC", "Scale Factor", KV_DBL, 0x2D000000},
    {"FMD", "FRQ Max Scale", KV_DBL, 0},
    {"FND", "FRQ Min Scale", KV_DBL, 0},
    {"FMO", "FRQ Max Offset", KV_DBL, 0},
    {"FNO", "FRQ Min Offset", KV_DBL, 0},
    {"PMD", "L(f) Max Scale", KV_DBL, 0},
    {"PND", "L(f) Min Scale", KV_DBL, 0},
    {"PMO", "PN Max Offset", KV_DBL, 0},
    {"PNO", "PN Min Offset", KV_DBL, 0},
    {"PNB", "Beatnote", KV_DBL, 0x64000010},
    {"PNL", "LNA dB", KV_DBL, 0x69000020},
    {"PNT", "L(f) Factor", KV_DBL, 0x6E000020},
    {"PER", "Sample Interval", KV_DBL, 0x32200040},
    {"DAQ", "Sample Rate", KV_DBL, 0x32400080},
    {"NOM", "Input Freq", KV_DBL, 0x14200081},
    {"REF", "Ref Freq", KV_DBL, 0x1E400080},
    {"DEN", "Bin Density", KV_S32, 0x5A000000},
    {"MIN", "Bin Threshold", KV_S32, 0x5F000000},
    {"HIS", "Trace History", KV_S32, 0x50000000},
    {"DUR", "Duration", KV_DBL, 0x3C001001},
    {"DTP", "Duration Type", KV_S32, 0},
    {"STP", "Stop Condition", KV_S32, 0},
    {"UNW", "Unwrapped", KV_BLN, 0},
    {"UAS", "Act as Server", KV_BLN, 0},
    {"URE", "Read Existing Data", KV_BLN, 0},
    {"UAT", "Autosense Rate", KV_BLN, 0},
    {"UHP", "HP 5313xA Mode", KV_BLN, 0},
    {"UDT", "Data Type", KV_S32, 0},
};

constexpr const char* IGNORED_TAGS[] = {"PNH", "SCA", "RSP", "ISU", "IRV", "WIN", "AOP"};

void add_attribute(KVSTORE<KVAL>& store, int type, const char* name, const char* value, uint32_t id)
{
  switch (type) {
  case KV_STR: store.addstr(name, nullptr, value, id, 0); break;
  case KV_S32: store.addnum(name, nullptr, value, id, 0); break;
  case KV_DBL: store.adddbl(name, nullptr, value, id, 0); break;
  case KV_BLN: store.addbool(name, nullptr, value, id, 0); break;
  default: break;
  }
}

bool is_tag(const char* tag, const char* name) { return strcasecmp(tag, name) == 0; }

// One text field of an AUX header, [begin, end): "%20" is a blank again and "%$" ends the text.
void aux_text(const char* begin, const char* end, char* out)
{
  int n = 0;
  for (const char* p = begin; p < end && n < AUX_TEXT_MAX; ++p) {
    if (p[0] == '%' && p + 1 < end && p[1] == '$') {
      break;
    }
    if (p[0] == '%' && p + 2 < end && p[1] == '2' && p[2] == '0') {
      out[n++] = ' ';
      p += 2;
    } else {
      out[n++] = *p;
    }
  }
  out[n] = '\0';
}

}  // namespace

std::atomic<int> vxm_max_record_length{PHASE_RECORD::max_capacity};

VXM_READER::VXM_READER(SOURCE& plot) : s(plot) {}

VXM_READER::~VXM_READER() { close(); }

bool VXM_READER::open()
{
  READ_OPENING opening;
  file = open_regular_stream(s.path, opening);
  if (file == nullptr) {
    VX_warning_printf("Could not load %s: %s", s.path, opening.reason().c_str());
    return false;
  }
  struct stat st {};
  if (::fstat(fileno(file), &st) == 0) {
    file_size = st.st_size;
  }
  buffer.resize(READ_CHUNK + VXM_LINE_MAX + 2);
  return true;
}

void VXM_READER::close()
{
  if (file != nullptr) {
    std::fclose(file);
    file = nullptr;
  }
}

// The largest number of lines the rest of the file can hold (a line takes at least a character
// and its line feed): no count read from the file may ask for more.
int64_t VXM_READER::lines_left() const { return (file_size - consumed + 1) / 2 + 1; }

void VXM_READER::consume(int64_t bytes)
{
  consumed += bytes;
  s.work_done.fetch_add(bytes, std::memory_order_relaxed);
}

VXM_READER::LINE VXM_READER::next_line(char** line)
{
  for (;;) {
    char* start = buffer.data() + pos;
    const size_t available = filled - pos;
    if (char* end = static_cast<char*>(std::memchr(start, '\n', available))) {
      const size_t length = static_cast<size_t>(end - start);
      if (length > static_cast<size_t>(VXM_LINE_MAX) + 1) {
        return LINE_TOO_LONG;
      }
      *end = '\0';
      if (length > 0 && end[-1] == '\r') {
        end[-1] = '\0';
      } else if (length > static_cast<size_t>(VXM_LINE_MAX)) {
        return LINE_TOO_LONG;
      }
      pos += length + 1;
      consume(static_cast<int64_t>(length) + 1);
      *line = start;
      return LINE_READ;
    }
    if (available > static_cast<size_t>(VXM_LINE_MAX) + 1) {
      return LINE_TOO_LONG;
    }
    if (at_end) {
      if (available == 0) {
        return LINE_END;
      }
      // A last line without its line feed.
      start[available] = '\0';
      if (start[available - 1] == '\r') {
        start[available - 1] = '\0';
      }
      pos = filled;
      consume(static_cast<int64_t>(available));
      unended_line = true;
      *line = start;
      return available > static_cast<size_t>(VXM_LINE_MAX) ? LINE_TOO_LONG : LINE_READ;
    }
    std::memmove(buffer.data(), start, available);
    pos = 0;
    filled = available;
    const size_t room = buffer.size() - 1 - filled;
    const size_t n = std::fread(buffer.data() + filled, 1, room, file);
    filled += n;
    if (n < room) {
      if (std::ferror(file)) {
        return LINE_ERROR;
      }
      at_end = true;
    }
  }
}

VXM_READ VXM_READER::read_lines()
{
  for (;;) {
    char* line = nullptr;
    s.leave_lock();
    const LINE got = next_line(&line);
    s.enter_lock();
    switch (got) {
    case LINE_END:
      return VXM_READ::END_OF_FILE;
    case LINE_ERROR:
      VX_failure_printf("Could not read %s", s.path);
      return VXM_READ::FAILED;
    case LINE_TOO_LONG:
      if (!recognized) {
        VX_failure_printf("%s is not a measurement file", s.path);
      } else {
        VX_failure_printf("Line %d of file %s is longer than %d characters", lines + 1, s.path, VXM_LINE_MAX);
      }
      return VXM_READ::FAILED;
    case LINE_READ:
      break;
    }
    ++lines;
    const bool content = line[0] != ';' && line[0] != '#' && line[0] != '\0';
    const STEP step = handle_line(line);
    recognized = recognized || (content && step == GO_ON);
    if (step == STOP_FAILED) {
      return VXM_READ::FAILED;
    }
    if (step == STOP_TRUNCATED) {
      return VXM_READ::TRUNCATED;
    }
    if (step == STOP_CUT) {
      return VXM_READ::END_OF_FILE;
    }
    if (s.owner->command == CMD_STOP) {
      return VXM_READ::ABORTED;
    }
  }
}

// The data lines that the blocks being read still announce.
int64_t VXM_READER::lines_announced() const
{
  int64_t n = s.P[0] != nullptr ? phase_lines : 0;
  if (stage_open()) {
    const int per_bin = 1 + ((s.FPN.flags & FPN_RAW_ANY) != 0 ? s.FPN.n_raw_channels : 0);
    n += static_cast<int64_t>(s.FPN.n_points[stage] - bin) * per_bin - (raw_pending > 0 ? per_bin - raw_pending : 0);
  }
  return n + pm_spur_lines + am_spur_lines + pm_floor_lines + am_floor_lines + aux_lines;
}

// What the file lacks when it ends inside a block; false when it ends where a block ends.
bool VXM_READER::describe_shortfall(char* text, size_t size) const
{
  const FPNREC& r = s.FPN;
  if (cut_text[0] != '\0') {
    std::snprintf(text, size, "%s", cut_text);
  } else if (s.P[0] != nullptr && phase_lines > 0) {
    std::snprintf(text, size, "%lld of %lld phase samples read", static_cast<long long>(phase_announced - phase_lines),
                  static_cast<long long>(phase_announced));
  } else if (stage_open()) {
    std::snprintf(text, size, "%d of %d points of noise segment %d of %d read", bin, r.n_points[stage], stage + 1,
                  r.n_stages);
  } else if (!r.n_points.empty() && stage < r.n_stages) {
    std::snprintf(text, size, "%d of %d noise segments read", stage, r.n_stages);
  } else if (pm_spur_lines + am_spur_lines > 0) {
    std::snprintf(text, size, "the %s spur table is %d line(s) short", pm_spur_lines > 0 ? "PM" : "AM",
                  pm_spur_lines + am_spur_lines);
  } else if (pm_floor_lines + am_floor_lines > 0) {
    std::snprintf(text, size, "the %s noise floor is %d line(s) short", pm_floor_lines > 0 ? "PM" : "AM",
                  pm_floor_lines + am_floor_lines);
  } else if (aux_lines > 0) {
    std::snprintf(text, size, "an auxiliary trace is %lld point(s) short", static_cast<long long>(aux_lines));
  } else {
    return false;
  }
  return true;
}

bool VXM_READER::stage_open() const
{
  return stage_filling && s.FPN.has_stage(stage) && bin < s.FPN.n_points[stage];
}

VXM_READER::STEP VXM_READER::handle_line(char* line)
{
  if (line[0] == ';' || line[0] == '#' || line[0] == '\0') {
    return GO_ON;
  }
  // Every line the writer writes ends with a line feed: a last line without one, in a block that
  // it cannot complete, is where the file was cut, and may end in the middle of a number.
  if (unended_line && lines_announced() > 1) {
    return GO_ON;
  }
  if (phase_lines > 0 && s.P[0] != nullptr) {
    --phase_lines;
    return phase_line(line);
  }
  if (stage_open()) {
    return raw_pending > 0 ? raw_line(line) : noise_line(line);
  }
  if (pm_spur_lines > 0) {
    --pm_spur_lines;
    spur_line(line, s.PN_spurs);
  } else if (am_spur_lines > 0) {
    --am_spur_lines;
    spur_line(line, s.AM_spurs);
  } else if (pm_floor_lines > 0) {
    --pm_floor_lines;
    floor_line(line, s.PN_floor);
  } else if (am_floor_lines > 0) {
    --am_floor_lines;
    floor_line(line, s.AM_floor);
  } else if (aux_lines > 0) {
    --aux_lines;
    aux_line(line);
  } else {
    return tag_line(line);
  }
  return GO_ON;
}

VXM_READER::STEP VXM_READER::phase_line(char* line)
{
  double values[2] = {};
  const char* p = line;
  const int records = std::clamp(s.n_records, 1, 2);
  for (int i = 0; i < records; ++i) {
    if (!vxm_read_number(&p, &values[i])) {
      return bad_entry("TI", line);
    }
    values[i] *= unit_factor(&p);
  }
  for (int i = 0; i < records; ++i) {
    if (s.P[i] == nullptr || !s.P[i]->add_sample(values[i], FullMode::refuse, !s.unwrapped)) {
      VX_warning_printf("Too many samples in file %s; record truncated at %d samples\n", s.path,
                        s.P[i] != nullptr ? s.P[i]->count : 0);
      s.announce_load = 0;
      return STOP_TRUNCATED;
    }
  }
  return GO_ON;
}

void VXM_READER::close_stage_bin()
{
  ++bin;
  if (bin >= s.FPN.n_points[stage]) {
    s.FPN.updated[stage] = 1;
    ++stage;
    bin = 0;
    stage_filling = false;
  }
}

VXM_READER::STEP VXM_READER::noise_line(char* line)
{
  FPNREC& r = s.FPN;
  double values[5];
  bool ok[5];
  const char* p = line;
  read_numbers_skipping(&p, 5, values, ok);
  if (!ok[0]) {
    return bad_entry("noise", line);
  }
  double offset = values[0];
  if (!(offset > -1000000) && !(r.flags & FPN_RAW_FRQ)) {
    offset = 1e-30;
  }
  r.column(stage, 0)[bin] = offset;
  int k = 1;
  for (int c = 0; c < 4; ++c) {
    if (!(r.flags & VXM_STAGE_COLUMNS[c])) {
      continue;
    }
    double v = 0;
    if (ok[k]) {
      v = values[k];
    } else if (STAGE_COLUMN_REQUIRED[c]) {
      return bad_entry("noise", line);
    }
    r.column(stage, VXM_STAGE_COLUMNS[c])[bin] = v;
    ++k;
  }
  // Raw-channel lines follow only when the record has a raw column: the writer leaves them out
  // otherwise, whatever the raw channel count.
  raw_pending = (r.flags & FPN_RAW_ANY) != 0 ? r.n_raw_channels : 0;
  if (raw_pending == 0) {
    close_stage_bin();
  }
  return GO_ON;
}

VXM_READER::STEP VXM_READER::raw_line(char* line)
{
  FPNREC& r = s.FPN;
  const int channel = r.n_raw_channels - raw_pending;
  double values[3];
  bool ok[3];
  const char* p = line;
  read_numbers_skipping(&p, 3, values, ok);
  int k = 0;
  for (int flag : VXM_RAW_COLUMNS) {
    if (!(r.flags & flag)) {
      continue;
    }
    if (!ok[k]) {
      return bad_entry("raw channel", line);
    }
    r.raw_column(stage, channel, flag)[bin] = values[k];
    ++k;
  }
  if (--raw_pending == 0) {
    close_stage_bin();
  }
  return GO_ON;
}

void VXM_READER::spur_line(const char* line, SPUR_TABLE& spurs)
{
  double v[6];
  int n = 0;
  const char* p = line;
  while (n < 6 && vxm_read_number(&p, &v[n])) {
    ++n;
  }
  if (n < 3) {
    return;
  }
  const double lower_width = n >= 4 ? v[2] : v[2] / 2;
  const double upper_width = n >= 4 ? v[3] : v[2] / 2;
  const double lower_noise = n >= 6 ? v[4] : 0;
  const double upper_noise = n >= 6 ? v[5] : 0;
  char label[SPUR_LABEL_SIZE] = {};
  if (const char* open = std::strchr(p, '"')) {
    if (const char* close = std::strchr(open + 1, '"')) {
      const size_t length = std::min<size_t>(static_cast<size_t>(close - open - 1), SPUR_LABEL_SIZE - 1);
      std::memcpy(label, open + 1, length);
    }
  }
  spurs.add(v[1], v[0], lower_width, upper_width, lower_noise, upper_noise, label);
}

void VXM_READER::floor_line(const char* line, FLOOR_TABLE& floor)
{
  double offset = 0;
  double level = 0;
  const char* p = line;
  if (!vxm_read_number(&p, &offset)) {
    return;
  }
  const char* level_text = p;
  if (!vxm_read_number(&p, &level)) {
    return;
  }
  // A zero power was written as an infinite level, or by older files in one of the "1.#INF",
  // "1.#IND" forms.
  const bool runtime_form = std::memchr(level_text, '#', static_cast<size_t>(p - level_text)) != nullptr;
  floor.add(offset, runtime_form || std::isinf(level) ? FLOOR_INFINITE_DBC : level);
}

// A data line that does not parse, named with its trailing white space cut.
VXM_READER::STEP VXM_READER::bad_entry(const char* kind, char* line)
{
  trim_trailing_space(line);
  VX_failure_printf("Could not parse %s entry '%s' in file %s, line %d", kind, line, s.path, lines);
  return STOP_FAILED;
}

VXM_READER::STEP VXM_READER::bad_header(const char* tag, const char* args)
{
  VX_failure_printf("Bad %s line '%s %s' in file %s, line %d", tag, tag, args, s.path, lines);
  return STOP_FAILED;
}

VXM_READER::STEP VXM_READER::tag_line(char* line)
{
  trim_trailing_space(line);
  char* text = strip_leading_white_space(line);
  if (text[0] == '\0') {
    return GO_ON;
  }
  char* args = text + std::strlen(text);
  const char c = text[0];
  const bool numeric = std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
  if (!numeric) {
    char* blank = std::strpbrk(text, " \t");
    if (blank != nullptr) {
      *blank = '\0';
      args = blank + 1;
      while (is_blank(*args)) {
        ++args;
      }
    }
  }
  const char* tag = text;
  if (!numeric) {
    const int type = kv_type_from_tag(tag);
    if (type >= KV_STR && type <= KV_BLN) {
      s.attributes.add_keydef(type, args, 0);
      return GO_ON;
    }
    for (const LEGACY_TAG& t : LEGACY_TAGS) {
      if (is_tag(tag, t.tag)) {
        add_attribute(s.attributes, t.type, t.name, args, t.id);
        return GO_ON;
      }
    }
    if (tag[0] == 'X' || tag[0] == 'x') {
      return GO_ON;
    }
    for (const char* ignored : IGNORED_TAGS) {
      if (is_tag(tag, ignored)) {
        return GO_ON;
      }
    }
    if (is_tag(tag, "TIC")) return phase_header(tag, args);
    if (is_tag(tag, "FCS")) return noise_header(tag, args);
    if (is_tag(tag, "FPN") || is_tag(tag, "FFT")) return stage_header(tag, args);
    if (is_tag(tag, "SPT")) return spur_header(tag, args, s.PN_spurs, &pm_spur_lines);
    if (is_tag(tag, "SPA")) return spur_header(tag, args, s.AM_spurs, &am_spur_lines);
    if (is_tag(tag, "PNF")) return floor_header(tag, args, s.PN_floor, &pm_floor_lines, &pm_floor_negative);
    if (is_tag(tag, "AMF")) return floor_header(tag, args, s.AM_floor, &am_floor_lines, &am_floor_negative);
    if (is_tag(tag, "AUX")) return aux_header(args);
  }
  if (!recognized) {
    VX_failure_printf("%s is not a measurement file", s.path);
  } else {
    VX_failure_printf("Unrecognized tag '%s' in line %d", tag, lines);
  }
  return STOP_FAILED;
}

VXM_READER::STEP VXM_READER::phase_header(const char* tag, char* args)
{
  const char* p = args;
  int length = 0;
  int records = 0;
  if (!read_int(&p, &length)) {
    return bad_header(tag, args);
  }
  read_int(&p, &records);
  if (records == 0) {
    records = 1;
  }
  if (length < 1 || records < 1 || records > 2) {
    VX_failure_printf("Could not allocate phase record for %s", s.path);
    return STOP_FAILED;
  }
  // The header's length is not trusted with memory: the record holds no more than the rest of
  // the file could fill, nor more than the longest record a load may make.
  const int capacity = static_cast<int>(
      std::min<int64_t>({length, vxm_max_record_length.load(), PHASE_RECORD::max_capacity, lines_left()}));
  s.record_length = capacity;
  s.n_records = records;
  s.apply_attributes(false);
  s.free_deviation_arrays();
  s.free_phase_record(0);
  s.free_phase_record(1);
  if (s.record_length < 1 || s.record_length > capacity || !s.create_phase_records()) {
    VX_failure_printf("Could not allocate phase record for %s", s.path);
    return STOP_FAILED;
  }
  if (!s.create_deviation_arrays()) {
    s.free_deviation_arrays();
    s.free_phase_record(0);
    s.free_phase_record(1);
    VX_failure_printf("Could not allocate bin records for %s", s.path);
    return STOP_FAILED;
  }
  phase_lines = length;
  phase_announced = length;
  return GO_ON;
}

VXM_READER::STEP VXM_READER::noise_header(const char* tag, char* args)
{
  const char* p = args;
  int raw = 0;
  int stages = 0;
  if (!read_int(&p, &raw) || !read_int(&p, &stages)) {
    return bad_header(tag, args);
  }
  unsigned flags = 0;
  while (is_space(*p)) {
    ++p;
  }
  if (*p != '\0') {
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && std::isxdigit(static_cast<unsigned char>(p[2]))) {
      flags = static_cast<unsigned>(std::strtoull(p + 2, nullptr, 16));
    }
  } else if (raw > 0) {
    flags = 0x1E;
  } else {
    raw = raw == INT_MIN ? INT_MAX : -raw;
    flags = 0x1F;
  }
  // Every stage that holds data needs a line per bin and raw channel: a record larger than the
  // rest of the file could fill is refused before it takes memory.
  if (raw < 0 || raw > FPN_MAX_RAW_CHANNELS || stages < 0 || stages > FPN_MAX_STAGES) {
    return bad_header(tag, args);
  }
  if (static_cast<int64_t>(stages) * (1 + raw) > lines_left()) {
    std::snprintf(cut_text, sizeof cut_text, "0 of %d noise segments read", stages);
    return STOP_CUT;
  }

  struct LIMIT {
    const char* name;
    double* value;
  };
  const LIMIT limits[] = {
      {"FRQ Max Scale", &s.frq_max_scale}, {"FRQ Min Scale", &s.frq_min_scale}, {"FRQ Max Offset", &s.frq_max_offset},
      {"FRQ Min Offset", &s.frq_min_offset}, {"L(f) Max Scale", &s.lf_max_scale}, {"L(f) Min Scale", &s.lf_min_scale},
      {"PN Max Offset", &s.pn_max_offset}, {"PN Min Offset", &s.pn_min_offset}, {"Max Sigma", &s.max_sigma},
      {"Min Sigma", &s.min_sigma}, {"Max Tau (s)", &s.max_tau}, {"Min Tau (s)", &s.min_tau},
  };
  for (const LIMIT& limit : limits) {
    KVAL* e = s.attributes.find(limit.name);
    if (e != nullptr && e->str()[0] == '\0') {
      e->set_dbl(*limit.value);
    }
  }
  if (s.attributes.find("Autoscale Noise") == nullptr) {
    s.attributes.addbool("Autoscale Noise", true, 2, 0);
  }
  s.apply_attributes(false);
  stage = 0;
  bin = 0;
  raw_pending = 0;
  stage_filling = false;
  if (!s.FPN.alloc(static_cast<int>(flags), stages, raw)) {
    s.FPN.clear();
    VX_failure_printf("Out of memory in file %s, line %d", s.path, lines);
    return STOP_FAILED;
  }
  return GO_ON;
}

VXM_READER::STEP VXM_READER::stage_header(const char* tag, char* args)
{
  FPNREC& r = s.FPN;
  const char* p = args;
  int bins = 0;
  int first = 0;
  int last = 0;
  int averages = 0;
  if (!read_int(&p, &bins) || !read_int(&p, &first) || !read_int(&p, &last)) {
    return bad_header(tag, args);
  }
  read_int(&p, &averages);
  if (r.n_points.empty()) {
    VX_failure_printf("Noise stage before its noise record in file %s, line %d", s.path, lines);
    return STOP_FAILED;
  }
  if (bins <= 0) {
    ++stage;
    return GO_ON;
  }
  if (!r.has_stage(stage)) {
    VX_failure_printf("More noise stages than the noise record holds in file %s, line %d", s.path, lines);
    return STOP_FAILED;
  }
  int shown_first = 0;
  int shown_count = 0;
  int span = 0;
  const int64_t needed = static_cast<int64_t>(bins) * (1 + r.n_raw_channels);
  if (bins > FPN_MAX_BINS ||
      !stage_visible_range(bins, first, last, (r.flags & FPN_WHOLE_STAGE) != 0, true, &shown_first, &shown_count,
                           &span)) {
    return bad_header(tag, args);
  }
  if (needed > lines_left()) {
    std::snprintf(cut_text, sizeof cut_text, "%d of %d noise segments read, then %d points of the next are missing",
                  stage, r.n_stages, bins);
    return STOP_CUT;
  }
  if (!r.alloc_stage(stage, bins, first, last, nullptr)) {
    VX_failure_printf("Out of memory in file %s, line %d", s.path, lines);
    return STOP_FAILED;
  }
  if (r.flags & VXM_AVERAGED_FLAGS) {
    r.averages[stage] = averages;
  }
  bin = 0;
  raw_pending = 0;
  stage_filling = true;
  return GO_ON;
}

VXM_READER::STEP VXM_READER::spur_header(const char* tag, char* args, const SPUR_TABLE& spurs, int* expected)
{
  const char* p = args;
  int n = 0;
  if (!read_int(&p, &n) || n < 0) {
    return bad_header(tag, args);
  }
  if (!spurs.has_room_for(n)) {
    VX_failure_printf("More than %d spurs in file %s, line %d", MAX_PAM_SPUR_ENTRIES, s.path, lines);
    return STOP_FAILED;
  }
  *expected = n;
  return GO_ON;
}

VXM_READER::STEP VXM_READER::floor_header(const char* tag, char* args, const FLOOR_TABLE& floor, int* expected,
                                          bool* negative)
{
  const char* p = args;
  int n = 0;
  if (!read_int(&p, &n)) {
    return bad_header(tag, args);
  }
  if (n < 0) {
    *negative = true;
  }
  const int64_t entries = n < 0 ? -static_cast<int64_t>(n) : n;
  if (!floor.has_room_for(static_cast<int>(std::min<int64_t>(entries, INT_MAX)))) {
    VX_failure_printf("More than %d floor entries in file %s, line %d", MAX_PAM_FLOOR_ENTRIES, s.path, lines);
    return STOP_FAILED;
  }
  *expected = static_cast<int>(entries);
  return GO_ON;
}

VXM_READER::STEP VXM_READER::aux_header(char* args)
{
  // <subtype> <fields> <count>
  char* first_blank = std::strchr(args, ' ');
  char* last_blank = std::strrchr(args, ' ');
  int count = 0;
  const char* count_text = last_blank != nullptr ? last_blank + 1 : nullptr;
  if (first_blank == nullptr || last_blank == first_blank || !read_int(&count_text, &count) || count < 0) {
    VX_failure_printf("Unknown AUX field in file %s, line %d", s.path, lines);
    return STOP_FAILED;
  }
  *first_blank = '\0';
  *last_blank = '\0';
  const char* subtype = args;

  // Quoted texts become single words: "" is "%$", a blank inside quotes "%20".
  char fields[AUX_FIELDS_MAX + 1];
  int n = 0;
  bool quoted = false;
  for (const char* p = first_blank + 1; *p != '\0' && n < AUX_FIELDS_MAX; ++p) {
    if (*p == '"') {
      if (!quoted && p[1] == '"') {
        if (n + 2 > AUX_FIELDS_MAX) break;
        fields[n++] = '%';
        fields[n++] = '$';
        ++p;
      } else {
        quoted = !quoted;
      }
    } else if (*p == ' ' && quoted) {
      if (n + 3 > AUX_FIELDS_MAX) break;
      fields[n++] = '%';
      fields[n++] = '2';
      fields[n++] = '0';
    } else {
      fields[n++] = *p;
    }
  }
  fields[n] = '\0';

  if (!is_tag(subtype, "LIN")) {
    VX_failure_printf("Warning: Skipping %d entries in unknown AUX field type ('%s') in file %s, line %d", count,
                      subtype, s.path, lines);
    s.announce_load = 0;
    aux_trace = nullptr;
    aux_lines = count;
    return GO_ON;
  }
  // name, format, unit, 0x flags, centre, span per division, alpha [, interval]
  char texts[3][AUX_TEXT_MAX + 1] = {};
  unsigned flags = 0;
  double numbers[4] = {};
  int found = 0;
  const char* p = fields;
  for (int field = 0; field < 8; ++field) {
    while (is_space(*p)) ++p;
    if (*p == '\0') break;
    if (field < 3) {
      const char* word = p;
      while (*p != '\0' && !is_space(*p) && p - word < AUX_TEXT_MAX) ++p;
      aux_text(word, p, texts[field]);
    } else if (field == 3) {
      if (p[0] != '0' || p[1] != 'x' || !std::isxdigit(static_cast<unsigned char>(p[2]))) break;
      char* end = nullptr;
      flags = static_cast<unsigned>(std::strtoul(p + 2, &end, 16));
      p = end;
    } else if (!vxm_read_number(&p, &numbers[field - 4])) {
      break;
    }
    ++found;
  }
  if (found != 7 && found != 8) {
    VX_failure_printf("AUX field syntax error ('%s') in file %s, line %d: %d field(s) found", fields, s.path, lines,
                      found);
    return STOP_FAILED;
  }
  aux_trace = s.aux_traces.alloc(texts[0], texts[1], texts[2], static_cast<int>(flags), numbers[0], numbers[1],
                                 numbers[2], numbers[3]);
  if (aux_trace == nullptr) {
    VX_failure_printf("Couldn't allocate aux channel %s in file %s, line %d", texts[0], s.path, lines);
    return STOP_FAILED;
  }
  aux_lines = count;
  return GO_ON;
}

void VXM_READER::aux_line(const char* line)
{
  double first = 0;
  double second = 0;
  const char* p = line;
  if (aux_trace == nullptr || !vxm_read_number(&p, &first)) {
    return;
  }
  if (vxm_read_number(&p, &second)) {
    aux_trace->append(first, second);
  } else {
    aux_trace->append(aux_trace->points() * aux_trace->interval, first);
  }
}

bool VXM_READER::finish()
{
  close();
  if (pm_floor_negative) {
    s.PN_floor.count = -s.PN_floor.entries();
  }
  if (am_floor_negative) {
    s.AM_floor.count = -s.AM_floor.entries();
  }
  for (int i = 0; i < CONSOLE_LINES; ++i) {
    s.console[i][0] = '\0';
    char name[32];
    std::snprintf(name, sizeof(name), "TTY line %d", i);
    if (KVAL* e = s.attributes.find(name)) {
      std::snprintf(s.console[i], CONSOLE_LINE_SIZE, "%s", e->str());
      s.attributes.remove(e);
    }
  }
  const bool phase = s.P[0] != nullptr && s.P[0]->count > 0;
  const bool noise = std::find(s.FPN.updated.begin(), s.FPN.updated.end(), 1) != s.FPN.updated.end();
  char shortfall[160];
  const bool cut = describe_shortfall(shortfall, sizeof shortfall);
  if (!phase && !noise) {
    if (cut) {
      VX_warning_printf("No data acquired in file %s, which ends early: %s", s.path, shortfall);
    } else {
      VX_warning_printf("No data acquired in file %s", s.path);
    }
    return false;
  }
  if (cut) {
    VX_warning_printf("File %s ends early: %s", s.path, shortfall);
    s.announce_load = 0;
  }
  return true;
}
