// The text forms of the stores: the settings and option line ("name" value), the key
// definition and the typed attribute line of the measurement files.
#include "core/c_locale.h"
#include "core/kv_store.h"
#include "core/safe_file.h"
#include "core/text_helpers.h"
#include "platform/sys/regular_file.h"
#include "platform/sys/system_error.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unordered_set>
#include <unistd.h>

namespace {

constexpr const char* TYPE_TAGS[] = {"STR", "S32", "HEX", "DBL", "S64", "BLN", "RGB"};

bool is_space(char c)
{
  return c == ' ' || (c >= '\t' && c <= '\r');
}

char* skip_space(char* p)
{
  while (is_space(*p)) {
    ++p;
  }
  return p;
}

// Names holding a double quote are quoted with single quotes.
char name_quote(const char* name)
{
  return std::strchr(name, '"') != nullptr ? '\'' : '"';
}

enum class LINE { TEXT, TOO_LONG, CONTROL, OVER_BOUND, END };

// Whether the byte is a control character that no line of a store's file holds: a tab may stand
// in a name or a value, a carriage return only before the line feed.
bool is_refused_control(int c)
{
  return (c < 0x20 && c != '\t') || c == 0x7F;
}

// One line of at most max characters without its line end (LF or CR LF), of which `stored` bytes
// are kept in the buffer, and a terminator after them; `length` is the line's, `ended` whether a
// line feed ended it. A longer line is consumed and reported as too long; a line holding a control
// character (a zero byte among them) is reported as such. A line that goes on beyond `limit`
// characters is over the bound, and reading ends there: a file of one huge line is not read whole.
LINE read_line(FILE* stream, char* buffer, size_t max, size_t limit, size_t& stored, size_t& length, bool& ended)
{
  size_t n = 0;
  size_t controls = 0;
  length = 0;
  int c;
  while ((c = getc_unlocked(stream)) != EOF && c != '\n') {
    if (length == limit) {
      return LINE::OVER_BOUND;
    }
    if (n < max + 1) {
      buffer[n++] = static_cast<char>(c);
    }
    ++length;
    controls += is_refused_control(c) ? 1 : 0;
  }
  ended = c == '\n';
  if (c == EOF && length == 0) {
    return LINE::END;
  }
  if (n > 0 && buffer[n - 1] == '\r' && length == n) {
    --n;
    --length;
    --controls;
  }
  buffer[n] = '\0';
  stored = n;
  if (length > max) {
    return LINE::TOO_LONG;
  }
  return controls > 0 ? LINE::CONTROL : LINE::TEXT;
}

// The lines of a file that count toward its bound: all but the first line of each of the store's
// fixed entries and the lines of its owner's lists, up to KV_OWN_LIST_LINES, which the owner keeps
// short itself, so that every file the store writes is read back whole while its other lines stay
// within the bound.
struct BOUND {
  size_t bytes = KV_FILE_MAX_BYTES;   // left for the counted lines
  int lines = 0;                      // counted so far
  int list_lines = 0;
  std::unordered_set<const KVAL*> fixed_seen;

  // Whether the line, of that length, still fits; counted when it does.
  bool take(size_t length, bool ended)
  {
    if (lines == KV_FILE_MAX_LINES || length > bytes) {
      return false;
    }
    ++lines;
    bytes -= length;
    if (ended && bytes > 0) {
      --bytes;
    }
    return true;
  }
};

// The lines of a file that were skipped for one reason: how many, and the first of them.
struct SKIPPED_LINES {
  int count = 0;
  int first = 0;          // its line number
  std::string sample;     // its start, escaped; empty where the reason needs none

  // The line of that number is skipped; `shown` is what shows why (the line, or its name), or
  // empty.
  void add(int line_number, std::string_view shown)
  {
    if (count++ > 0) {
      return;
    }
    first = line_number;
    constexpr size_t SAMPLE_BYTES = 40;
    sample = controls_escaped(shown.substr(0, SAMPLE_BYTES)) + (shown.size() > SAMPLE_BYTES ? "..." : "");
  }
};

constexpr const char* NO_TEXT = "control characters or a name that is not UTF-8";

// "Line 3 of '<path>' was skipped: it holds control characters or a name that is not UTF-8:
// \x01..." for one line; for more, "57 lines of '<path>' were skipped: 55 hold control characters
// or a name that is not UTF-8 (the first, line 1: ...), 2 are longer than 16383 characters (the
// first, line 9)". Empty when none was skipped.
std::string skipped_lines_text(const char* path, const SKIPPED_LINES& controls, const SKIPPED_LINES& long_lines)
{
  const int total = controls.count + long_lines.count;
  if (total == 0) {
    return {};
  }
  const std::string too_long = "longer than " + std::to_string(KV_LINE_MAX) + " characters";
  if (total == 1) {
    const bool control = controls.count == 1;
    return "Line " + std::to_string(control ? controls.first : long_lines.first) + " of '" + path +
           "' was skipped: " + (control ? "it holds " + std::string(NO_TEXT) + ": " + controls.sample : "it is " + too_long);
  }
  std::string text = std::to_string(total) + " lines of '" + path + "' were skipped: ";
  const auto part = [&text](const SKIPPED_LINES& lines, const char* one, const char* many, const std::string& what) {
    if (lines.count == 0) {
      return;
    }
    const std::string sample = lines.sample.empty() ? "" : ": " + lines.sample;
    text += (text.back() == ' ' ? "" : ", ") + std::to_string(lines.count) + " " + (lines.count == 1 ? one : many) +
            " " + what + (lines.count == 1 ? " (line " : " (the first, line ") + std::to_string(lines.first) +
            sample + ")";
  };
  part(controls, "holds", "hold", NO_TEXT);
  part(long_lines, "is", "are", too_long);
  return text;
}

// What a link at the path is when the file it leads to is missing: "it is a link to <target>,
// which does not exist"; empty when the path is no link.
std::string dangling_link_refusal(const char* path)
{
  char target[KV_PATH_SIZE];
  const ssize_t n = ::readlink(path, target, sizeof target - 1);
  if (n < 0) {
    return {};
  }
  target[n] = '\0';
  return "it is a link to " + std::string(target) + ", which does not exist";
}

// The first of "<path>.old", "<path>.old.2" ... that nothing bears, not even a link to nothing;
// empty when none of the first hundred is free.
std::string free_keeping_name(const std::string& path)
{
  for (int n = 1; n <= 100; ++n) {
    std::string name = path + ".old" + (n == 1 ? "" : "." + std::to_string(n));
    struct stat there {};
    if (::lstat(name.c_str(), &there) != 0 && errno == ENOENT) {
      return name;
    }
  }
  return {};
}

// What the next save does with a file read only in part, for the report of the reading.
std::string keeping_text(const std::string& kept_as)
{
  return kept_as.empty() ? "no free name is left to keep the whole file under, so the next save leaves it as it is"
                         : "the next save keeps the whole file as '" + kept_as + "' and writes a new one";
}

// Splits a line read (no line end, no control character) in place into its name and value: false
// for a comment or a blank line.
bool split_line(char* line, char** name, char** value)
{
  if (line[0] == '\0' || line[0] == ';') {
    return false;
  }
  char* first = skip_space(line);
  if (*first == '\0') {
    return false;
  }
  char* last = first + std::strlen(first) - 1;
  while (last > first && is_space(*last)) {
    --last;
  }
  last[1] = '\0';
  *name = first;
  char* end;
  if (*first == '"' || *first == '\'') {
    *name = first + 1;
    end = std::strchr(*name, *first);
  } else {
    end = std::strchr(first, ' ');
  }
  *value = last + 1;
  if (end != nullptr) {
    *end = '\0';
    *value = skip_space(end + 1);
  }
  return true;
}

// A store whose reports are another store's.
struct RELAYING_STORE : KVSTORE<KVAL> {
  explicit RELAYING_STORE(KVSTORE_CORE& owner) : owner(owner) {}
  void sink(int level, const char* text) override { owner.report(level, "%s", text); }
  KVSTORE_CORE& owner;
};

}  // namespace

const char* kv_type_tag(int type)
{
  return type >= KV_STR && type <= KV_RGB ? TYPE_TAGS[type - KV_STR] : nullptr;
}

int kv_type_from_tag(const char* tag)
{
  for (int type = KV_STR; type <= KV_RGB; ++type) {
    if (names_equal(tag, TYPE_TAGS[type - KV_STR])) {
      return type;
    }
  }
  return KV_NONE;
}

char* KVAL::print(char* buffer, size_t size, const char* prefix) const
{
  if (size == 0) {
    return buffer;
  }
  buffer[0] = '\0';
  const char* tag = prefix;
  if (prefix != nullptr && prefix[0] == '\0' && (tag = kv_type_tag(type)) == nullptr) {
    return buffer;
  }
  const char q = name_quote(name);
  if (tag == nullptr) {
    c_snprintf(buffer, size, "0x%08X %c%s%c %s", id, q, name, q, str());
  } else {
    c_snprintf(buffer, size, "%s 0x%08X %c%s%c %s", tag, id, q, name, q, str());
  }
  return buffer;
}

bool KVSTORE_CORE::parse_keydef(char* keydef, uint32_t* id, char** name, char** value)
{
  char* single_quote = std::strchr(keydef, '\'');
  char* double_quote = std::strchr(keydef, '"');
  char* open = single_quote == nullptr
                 ? double_quote
                 : (double_quote == nullptr || single_quote < double_quote ? single_quote : double_quote);
  *id = 0;
  if (open == nullptr) {
    *name = keydef;
    *value = keydef + std::strlen(keydef);
    return true;
  }
  char* close = std::strchr(open + 1, *open);
  if (close == nullptr) {
    report(KV_ERROR, "KVAL error: malformed keydef (%s)", keydef);
    return false;
  }
  char* hex = std::strstr(keydef, "0x");
  if (hex != nullptr && hex < open) {
    char* end = nullptr;
    const unsigned long long v = std::strtoull(hex + 2, &end, 16);
    if (end != hex + 2) {
      *id = static_cast<uint32_t>(v);
    }
  }
  *close = '\0';
  *name = open + 1;
  *value = skip_space(close + 1);
  return true;
}

bool KVSTORE_CORE::load(FILE* stream, int mode, const char* path)
{
  if (stream == nullptr) {
    return false;
  }
  std::unique_ptr<FILE, decltype(&std::fclose)> file(stream, &std::fclose);
  std::unique_ptr<char[]> buffer(new char[KV_LINE_MAX + 2]);
  int line_number = 0;
  bool all_taken = true;
  BOUND bound;
  SKIPPED_LINES controls;
  SKIPPED_LINES long_lines;
  LINE kind;
  for (;;) {
    size_t stored = 0;
    size_t length = 0;
    bool ended = false;
    // A line of the most that a line may be is read whole: whether it counts is known by its name.
    kind = read_line(stream, buffer.get(), KV_LINE_MAX, bound.bytes + KV_LINE_MAX + 2, stored, length, ended);
    if (kind == LINE::END || kind == LINE::OVER_BOUND) {
      break;
    }
    if (kind == LINE::TOO_LONG || kind == LINE::CONTROL) {
      if (!bound.take(length, ended)) {
        kind = LINE::OVER_BOUND;
        break;
      }
      ++line_number;
      if (kind == LINE::TOO_LONG) {
        long_lines.add(line_number, {});
      } else {
        controls.add(line_number, {buffer.get(), stored});
      }
      continue;
    }
    char* name = nullptr;
    char* value = nullptr;
    const bool named = split_line(buffer.get(), &name, &value);
    const KVAL* known = named ? find_entry(name) : nullptr;
    const bool fixed = known != nullptr && (known->flags & KVF_REPEATABLE) == 0;
    const bool free = fixed ? bound.fixed_seen.insert(known).second
                            : named && is_own_list(name) && bound.list_lines++ < KV_OWN_LIST_LINES;
    if (!free && !bound.take(length, ended)) {
      kind = LINE::OVER_BOUND;
      break;
    }
    ++line_number;
    if (!named) {
      continue;
    }
    // A name is UTF-8 text, as every name the program gives is: bytes of another kind are no key.
    if (!is_utf8_text(name)) {
      controls.add(line_number, name);
      continue;
    }
    if ((mode & KV_KNOWN_ONLY) != 0 && known == nullptr) {
      continue;
    }
    // A line the store cannot take is reported by put and skipped; the lines after it still
    // count, or a later save would lose them.
    if (!put(name, value)) {
      all_taken = false;
    }
  }
  // Said once for the whole file, however many lines it skipped.
  if (const std::string skipped = skipped_lines_text(path, controls, long_lines); !skipped.empty()) {
    report(KV_ERROR, "%s", skipped.c_str());
  }
  if (kind == LINE::OVER_BOUND) {
    const std::string keeping = keeping_text(note_partly_read(path));
    report(KV_ERROR, "File '%s' is larger than a settings file may be (%d lines, %d MiB): what follows line %d was not read; %s",
           path, KV_FILE_MAX_LINES, static_cast<int>(KV_FILE_MAX_BYTES >> 20), line_number, keeping.c_str());
    return false;
  }
  if (std::ferror(stream)) {
    char reason[256];
    format_system_error(reason, sizeof reason, errno != 0 ? errno : EIO);
    const std::string keeping = keeping_text(note_partly_read(path));
    report(KV_ERROR, "Read failure in '%s' after line %d: %s; %s", path, line_number, reason, keeping.c_str());
    return false;
  }
  if (partly_read == path) {
    partly_read.clear();
    kept_as.clear();
  }
  return all_taken;
}

bool KVSTORE_CORE::is_own_list(const char* name) const
{
  for (const char* const* list = own_lists; list != nullptr && *list != nullptr; ++list) {
    if (names_equal(*list, name)) {
      return true;
    }
  }
  return false;
}

bool KVSTORE_CORE::make_path(char* path, const char* folder, const char* name)
{
  const int n = std::snprintf(path, KV_PATH_SIZE, "%s%s", folder != nullptr ? folder : "", name);
  if (n < 0 || n >= KV_PATH_SIZE) {
    report(KV_ERROR, "Path too long: %s%s", folder != nullptr ? folder : "", name);
    return false;
  }
  return true;
}

FILE* KVSTORE_CORE::open_for_reading(const char* path, int mode, bool* missing)
{
  READ_OPENING opening;
  if (FILE* stream = open_regular_stream(path, opening)) {
    return stream;
  }
  const std::string refusal = opening.error == ENOENT ? dangling_link_refusal(path) : opening.reason();
  if (missing != nullptr) {
    *missing = refusal.empty();
  }
  if (!refusal.empty()) {
    report(KV_ERROR, "File '%s' could not be opened for reading: %s", path, refusal.c_str());
  } else if ((mode & KV_REPORT_MISSING) != 0) {
    report(KV_ERROR, "File '%s' not found", path);
  }
  return nullptr;
}

bool KVSTORE_CORE::load_file(const char* folder, const char* name, int mode)
{
  char path[KV_PATH_SIZE];
  if (!make_path(path, folder, name)) {
    return false;
  }
  FILE* stream = open_for_reading(path, mode);
  return stream != nullptr && load(stream, mode, path);
}

bool KVSTORE_CORE::write_entry(FILE* stream, KVAL* entry, const char* path)
{
  if ((entry->flags & KVF_NOT_SAVED) != 0) {
    return false;
  }
  if (write_from_variables && entry->varaddr != nullptr) {
    entry->from_variable();
  }
  const char* value = entry->str();
  const size_t length = std::strlen(entry->name) + std::strlen(value) + 3;
  // A value the file cannot hold is left out, said so, and the lines after it are written: the
  // reader refuses a line with a control character or a name that is not UTF-8, so no such line
  // is written.
  const auto has_control = [](std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return is_refused_control(static_cast<unsigned char>(c)); });
  };
  if (has_control(entry->name) || has_control(value) || !is_utf8_text(entry->name)) {
    const bool line_break = std::strpbrk(entry->name, "\r\n") != nullptr || std::strpbrk(value, "\r\n") != nullptr;
    report(KV_WARNING, "KVAL warning: %.200s %.400s not saved: it holds %s", entry->name, value,
           line_break ? "a line break" : NO_TEXT);
    return false;
  }
  if (length > KV_LINE_MAX) {
    report(KV_WARNING, "KVAL warning: %.200s %.400s... not saved: it is longer than the %d characters of a line",
           entry->name, value, KV_LINE_MAX);
    return false;
  }
  const char q = name_quote(entry->name);
  std::fprintf(stream, "%c%s%c %s\n", q, entry->name, q, value);
  if (std::ferror(stream)) {
    report_write_failure(path, errno);
    return false;
  }
  return true;
}

const std::string& KVSTORE_CORE::note_partly_read(const char* path)
{
  partly_read = path;
  kept_as = free_keeping_name(partly_read);
  return kept_as;
}

bool KVSTORE_CORE::keep_partly_read(const char* path)
{
  if (partly_read.empty() || partly_read != path) {
    return true;
  }
  // A link keeps the old file as it is, under a second name, while the new one takes its place.
  int error = EEXIST;
  for (int tries = 0; tries < 3 && error == EEXIST && !kept_as.empty(); ++tries) {
    error = ::link(path, kept_as.c_str()) == 0 ? 0 : errno;
    // Gone since it was read: nothing is left to keep.
    if (error == 0 || error == ENOENT) {
      if (error == 0) {
        report(KV_STATUS, "File '%s' was read only in part: the whole file is kept as '%s'", path, kept_as.c_str());
      }
      partly_read.clear();
      kept_as.clear();
      return true;
    }
    // Taken since the file was read: the next free name.
    if (error == EEXIST) {
      kept_as = free_keeping_name(partly_read);
    }
  }
  if (kept_as.empty()) {
    report(KV_ERROR, "File '%s' was left as it is: it was read only in part, and no free name is left to keep it under",
           path);
  } else {
    char reason[256];
    report(KV_ERROR, "File '%s' was left as it is: it was read only in part, and keeping it whole as '%s' failed: %s",
           path, kept_as.c_str(), format_system_error(reason, sizeof reason, error));
  }
  return false;
}

void KVSTORE_CORE::report_write_failure(const char* path, int error)
{
  char reason[256];
  format_system_error(reason, sizeof reason, error != 0 ? error : EIO);
  // Only a full disk is called one: a folder in the file's place, a file too large or a quota
  // reached each say what they are.
  if (error == ENOSPC) {
    report(KV_ERROR, "Write failure on '%s' -- disk full? (%s)", path, reason);
  } else {
    report(KV_ERROR, "Write failure on '%s': %s", path, reason);
  }
}

bool KVSTORE_CORE::save_file(const char* folder, const char* name, bool merge)
{
  char path[KV_PATH_SIZE];
  if (!make_path(path, folder, name)) {
    return false;
  }
  // The old file's reports are this store's: a file that cannot be read whole is not replaced,
  // or the lines it holds beyond this store's would be lost.
  RELAYING_STORE old(*this);
  if (merge) {
    bool missing = false;
    FILE* stream = old.open_for_reading(path, 0, &missing);
    if (stream == nullptr ? !missing : !old.load(stream, 0, path)) {
      return false;
    }
  }
  SAFE_FILE out;
  if (!out.open(path)) {
    char reason[256];
    report(KV_ERROR, "File '%s' could not be opened for writing: %s", path,
           format_system_error(reason, sizeof reason, errno));
    return false;
  }
  // Only a write error ends the save: an entry left out has said why.
  for (KVAL* e = old.first(); e != nullptr; e = old.next(e)) {
    if (find_entry(e->name) == nullptr && !write_entry(out.stream(), e, path) && std::ferror(out.stream())) {
      return false;
    }
  }
  for (KVAL* e = first_entry(); e != nullptr; e = next_entry(e)) {
    if ((e->flags & KVF_NOT_SAVED) == 0 && !write_entry(out.stream(), e, path) && std::ferror(out.stream())) {
      return false;
    }
  }
  if (!keep_partly_read(path)) {
    return false;
  }
  if (!out.commit()) {
    report_write_failure(path, errno);
    return false;
  }
  return true;
}
