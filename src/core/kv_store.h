// KVSTORE<T>: named, typed values (settings, acquisition options, measurement attributes,
// legend parameters, plug-in options), readable from and writable to text files without
// knowing what the values mean. T is KVAL or a type derived from it.
//
//   static int32_t bins;  static char ini_path[260];
//   KVSTORE<KVAL> s;
//   s.addnum("Bins", &bins, "29", 0x20, 0);   // bound: the variable follows the value
//   s.addstr("INI_path", ini_path);           // the array's capacity travels with the binding
//   s.load_file(folder, "varnex.ini", KV_REPORT_MISSING);
//   s.save_file(folder, "varnex.ini", false);
#pragma once

#include "core/hash_list.h"
#include "core/kv_value.h"
#include "core/reporting.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

// The longest line (without its line end) that the reader takes and the writer writes.
inline constexpr int KV_LINE_MAX = 16383;
inline constexpr int KV_ERROR_SIZE = 1024;
inline constexpr int KV_PATH_SIZE = 4096;
// The most that a store's file may hold; reading ends, said so, at the first line beyond, and the
// next save keeps the whole file beside the new one.
inline constexpr int KV_FILE_MAX_LINES = 10000;
inline constexpr size_t KV_FILE_MAX_BYTES = size_t{1} << 20;
// What the bound leaves out: the first line of each of the store's fixed entries, and up to so many
// lines of its owner's lists (own_lists), so that every file the store writes reads back whole.
inline constexpr int KV_OWN_LIST_LINES = 1000;

// Modes of KVSTORE::load and KVSTORE::load_file.
inline constexpr int KV_REPORT_MISSING = 1;  // a missing file is reported
inline constexpr int KV_KNOWN_ONLY = 2;      // lines of names not in the store are skipped

// Report levels of KVSTORE::report.
inline constexpr int KV_INFO = 1;
inline constexpr int KV_STATUS = 2;
inline constexpr int KV_WARNING = 3;
inline constexpr int KV_ERROR = 4;

// While set, KVSTORE::sort orders by name alone.
extern bool sort_by_name_only;

// A key definition text: an optional id "0x%X", the name in single or double quotes and the
// value text, e.g. 0x00000020 "Bins" 29. Wrapped so that it cannot be taken for a name.
struct KEYDEF {
  explicit KEYDEF(const char* text) : text(text) {}
  const char* text;
};

class KVSTORE_CORE : public HASHLIST_CORE {
public:
  explicit KVSTORE_CORE(const HASHLIST_NODE_OPS& ops) : HASHLIST_CORE(31, ops) {}
  virtual ~KVSTORE_CORE() = default;

  // Where reports end: every level goes to the console (standard output); the owner of a store
  // decides how an error in last_error reaches the user.
  virtual void sink(int level, const char* text);
  // Formats, cuts trailing white space, escapes control characters (controls_escaped), keeps an
  // error in last_error and calls sink.
  void report(int level, const char* fmt, ...) VARNEX_PRINTF(3, 4);
  // While held, error reports (kept in last_error as ever) reach no sink but are gathered, one a
  // line, for an owner that tells them once its own way: a box, or a failure line where nobody
  // would answer one. Holding ends by taking them.
  void hold_errors() { errors_held = true; }
  std::string take_held_errors();

  // Add operations: name, bound variable or null, default text or null, id, flags. The value
  // is the default text, else the bound variable's value, else empty; the variable then takes
  // the value. A present name is refused unless flags has KVF_REPEATABLE. Null on failure.
  KVAL* addstr(const char* name, KV_TEXT var = nullptr, const char* default_text = nullptr, uint32_t id = 0,
               int32_t flags = 0);
  KVAL* addnum(const char* name, int32_t* var = nullptr, const char* default_text = nullptr, uint32_t id = 0,
               int32_t flags = 0);
  KVAL* addhex(const char* name, uint32_t* var = nullptr, const char* default_text = nullptr, uint32_t id = 0,
               int32_t flags = 0);
  KVAL* adddbl(const char* name, double* var = nullptr, const char* default_text = nullptr, uint32_t id = 0,
               int32_t flags = 0);
  KVAL* addnum64(const char* name, int64_t* var = nullptr, const char* default_text = nullptr, uint32_t id = 0,
                 int32_t flags = 0);
  KVAL* addbool(const char* name, bool* var = nullptr, const char* default_text = nullptr, uint32_t id = 0,
                int32_t flags = 0);
  // Value forms: nothing bound.
  KVAL* adddbl(const char* name, double value, uint32_t id, int32_t flags);
  KVAL* addbool(const char* name, bool value, uint32_t id, int32_t flags);
  // Keydef forms: id, name and default text from the keydef; nothing bound.
  KVAL* addstr(KEYDEF keydef, int32_t flags) { return add_keydef(KV_STR, keydef.text, flags); }
  KVAL* addnum(KEYDEF keydef, int32_t flags) { return add_keydef(KV_S32, keydef.text, flags); }
  KVAL* addhex(KEYDEF keydef, int32_t flags) { return add_keydef(KV_HEX, keydef.text, flags); }
  KVAL* adddbl(KEYDEF keydef, int32_t flags) { return add_keydef(KV_DBL, keydef.text, flags); }
  KVAL* addnum64(KEYDEF keydef, int32_t flags) { return add_keydef(KV_S64, keydef.text, flags); }
  KVAL* addbool(KEYDEF keydef, int32_t flags) { return add_keydef(KV_BLN, keydef.text, flags); }
  // The keydef form of the add operation of a type (STR ... BLN); what a reader of typed
  // attribute lines calls with the rest of the line after the tag.
  KVAL* add_keydef(int type, const char* keydef, int32_t flags);
  KVAL* addcolor(const char* name, uint32_t* var, const uint32_t* default_color, const char* label);

  // Updates the entry of that name unless it is repeatable; otherwise, or when absent, appends
  // a repeatable text entry.
  bool put(const char* name, const char* text, bool* changed = nullptr);
  bool update(KVAL* entry, const char* text, bool* changed = nullptr, bool* parsed = nullptr);

  // The source entry's value into the entry of that name here, added when absent.
  KVAL* merge_entry(const KVAL* source, bool copy_binding, bool verbose);
  // Every entry of this store into the target, in insertion order. A repeatable name whose
  // entries in the target are all repeatable is a list: the target's list of that name is
  // replaced by this store's.
  bool merge_into(KVSTORE_CORE& target, bool copy_binding, bool verbose) const;
  // Clears this store, then copies every entry of the other, each value of a repeatable name
  // included; bindings are not copied.
  void assign(const KVSTORE_CORE& other);

  // Splits a keydef in place: the name and the value point into it. False when malformed.
  bool parse_keydef(char* keydef, uint32_t* id, char** name, char** value);
  // Reads quoted-name and value lines of the stream, which path names in reports; closes the
  // stream. A line that cannot be stored is reported and skipped, and reading goes on; a line
  // longer than KV_LINE_MAX or holding a control character other than a tab is skipped too, and
  // the skipped lines are reported once for the file, with their count. Reading ends at the first
  // line beyond KV_FILE_MAX_LINES or KV_FILE_MAX_BYTES (the lines that KV_OWN_LIST_LINES names
  // aside), which is reported naming the file. False
  // when the store refused a line, when the file went beyond the bound, or when a read failed
  // ("Read failure in '<path>' after line <n>: <reason>"). A file read only in part (beyond the
  // bound, or a read that failed) is kept whole by the next save_file to that path, under the first
  // free name of "<path>.old", "<path>.old.2" ...: the report says so, naming it.
  bool load(FILE* stream, int mode, const char* path);
  // Reads the file "<folder><name>" when it is a regular file, opened without waiting. A missing
  // file is reported only with KV_REPORT_MISSING; anything else that keeps it from being read (a
  // folder or a FIFO in its place, a link to nothing, no permission) is always reported, naming the
  // file and the reason. False when the file was not read whole.
  bool load_file(const char* folder, const char* name, int mode);
  // The regular file at the path opened for reading, for load; null when it cannot be. Its
  // absence sets missing (when given) and is reported only with KV_REPORT_MISSING; any other
  // reason is reported.
  FILE* open_for_reading(const char* path, int mode, bool* missing = nullptr);
  // One line "name" value; false for an entry not saved, a name or value that the reader would
  // refuse (a line break or another control character, a line too long: left out with a warning
  // that names it), or a write error, which is reported naming the path.
  bool write_entry(FILE* stream, KVAL* entry, const char* path);
  // Writes through a temporary file renamed over the old one. With merge, lines of the old
  // file whose names this store lacks are kept, before the store's own lines; an old file that
  // cannot be read whole is left as it is. An old file that this store's load read only in part is
  // first kept whole beside it (linked under its name for that, said so), or, where it cannot be,
  // left as it is and the save fails. A failure names the file and its reason, and only a full disk
  // is called one.
  bool save_file(const char* folder, const char* name, bool merge);

  int count_named(const char* name) const;
  // Ascending (order >= 0) or descending by the top byte of id, then by name.
  void sort(int order);

  char last_error[KV_ERROR_SIZE] = {};
  // The names of the repeatable entries that the store's owner writes itself and keeps short (a
  // list of recent files), ended by a null; null for none.
  const char* const* own_lists = nullptr;
  // Whether write_entry first rewrites a bound entry's text from its variable: true where code
  // writes the variables themselves (the settings); false where every change goes through the
  // entries, so the text as set is what the file keeps ("119.35E6" stays so written).
  bool write_from_variables = true;

protected:
  KVAL* find_entry(const char* name) const { return static_cast<KVAL*>(find_node(name)); }
  KVAL* first_entry() const { return static_cast<KVAL*>(first_node()); }
  static KVAL* next_entry(const KVAL* entry) { return static_cast<KVAL*>(entry->next); }

private:
  KVAL* add_entry(int type, const char* name, void* var, uint32_t varsize, const char* default_text, uint32_t id,
                  int32_t flags);
  KVAL* add_like(const KVAL* source, bool copy_binding);
  KVAL* append_copy(const KVAL* source, bool copy_binding);
  bool has_fixed_entry(const char* name) const;
  bool make_path(char* path, const char* folder, const char* name);
  bool is_own_list(const char* name) const;
  // Notes that the file at the path was read only in part; the name it is to be kept under.
  const std::string& note_partly_read(const char* path);
  // Keeps the file that load read only in part at the path under its name, before a save replaces
  // it: true when it was kept (or is gone), or when the path is no such file.
  bool keep_partly_read(const char* path);
  // "Write failure on '<path>'" with the reason for the errno value.
  void report_write_failure(const char* path, int error);

  bool errors_held = false;
  std::string held_errors;
  // The file that load read only in part, and the name that save_file keeps it under; empty when
  // there is none.
  std::string partly_read;
  std::string kept_as;
};

template <class T>
class KVSTORE : public TYPED_HASHLIST<T, KVSTORE_CORE> {
  using LIST = TYPED_HASHLIST<T, KVSTORE_CORE>;
  static T* as_entry(KVAL* entry) { return static_cast<T*>(entry); }

public:
  KVSTORE() : LIST(hashlist_node_ops<T>()) {}
  KVSTORE(const KVSTORE& other) : KVSTORE() { this->assign(other); }
  explicit KVSTORE(const KVSTORE_CORE& other) : KVSTORE() { this->assign(other); }
  KVSTORE& operator=(const KVSTORE& other)
  {
    if (this != &other) {
      this->assign(other);
    }
    return *this;
  }

  template <class... A> T* addstr(A&&... a) { return as_entry(KVSTORE_CORE::addstr(std::forward<A>(a)...)); }
  template <class... A> T* addnum(A&&... a) { return as_entry(KVSTORE_CORE::addnum(std::forward<A>(a)...)); }
  template <class... A> T* addhex(A&&... a) { return as_entry(KVSTORE_CORE::addhex(std::forward<A>(a)...)); }
  template <class... A> T* adddbl(A&&... a) { return as_entry(KVSTORE_CORE::adddbl(std::forward<A>(a)...)); }
  template <class... A> T* addnum64(A&&... a) { return as_entry(KVSTORE_CORE::addnum64(std::forward<A>(a)...)); }
  template <class... A> T* addbool(A&&... a) { return as_entry(KVSTORE_CORE::addbool(std::forward<A>(a)...)); }
  T* add_keydef(int type, const char* keydef, int32_t flags)
  {
    return as_entry(KVSTORE_CORE::add_keydef(type, keydef, flags));
  }
  T* addcolor(const char* name, uint32_t* var, const uint32_t* default_color, const char* label)
  {
    return as_entry(KVSTORE_CORE::addcolor(name, var, default_color, label));
  }
  T* merge_entry(const KVAL* source, bool copy_binding, bool verbose)
  {
    return as_entry(KVSTORE_CORE::merge_entry(source, copy_binding, verbose));
  }
};
