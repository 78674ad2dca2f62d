// KVAL: one named, typed value of a key/value store. The value is kept as text; an entry may be
// bound to a program variable that mirrors it. A bound text variable carries its capacity, and
// no conversion writes past it.
#pragma once

#include "core/hash_list.h"
#include "core/reporting.h"

#include <cstddef>
#include <cstdint>

enum KV_TYPE : int32_t {
  KV_NONE = 0,
  KV_STR = 1,
  KV_S32 = 2,
  KV_HEX = 3,
  KV_DBL = 4,
  KV_S64 = 5,
  KV_BLN = 6,
  KV_RGB = 7,
};

inline constexpr int32_t KVF_REPEATABLE = 1;  // several entries may share the name
inline constexpr int32_t KVF_NOT_SAVED = 2;   // never written to files
inline constexpr int32_t KVF_READ_ONLY = 4;   // refused by KVSTORE::update

// A text variable and its capacity in bytes, terminator included. Built from a char array the
// capacity comes along by itself: addstr("INI_path", ini_path, ...).
struct KV_TEXT {
  char* text = nullptr;
  uint32_t capacity = 0;

  constexpr KV_TEXT() = default;
  constexpr KV_TEXT(std::nullptr_t) {}
  template <size_t N>
  constexpr KV_TEXT(char (&array)[N]) : text(array), capacity(static_cast<uint32_t>(N))
  {
  }
  constexpr KV_TEXT(char* text, size_t capacity) : text(text), capacity(static_cast<uint32_t>(capacity)) {}
};

// The type tag of the typed attribute line ("STR" ... "RGB"), or null for another type.
const char* kv_type_tag(int type);
// The type of a tag (case-insensitive), or KV_NONE.
int kv_type_from_tag(const char* tag);

// First character decides: empty (after white space) or a digit other than 0 or 't' is true;
// '0' or 'f' is false; anything else is false and not ok.
bool parse_bool(const char* text, bool* ok = nullptr);
// A number, a quotient "a/b" (0 when |b| < 1e-30) or a product "a*b"; blanks are ignored.
double parse_double(const char* text, bool* ok = nullptr);

struct KVAL : HASHLIST_NODE {
  char* value_string = nullptr;  // owned; null until first set
  int32_t flags = 0;
  int32_t type = KV_NONE;
  uint32_t id = 0;               // caller-defined identifier
  const char* label = nullptr;   // static description, not owned
  void* varaddr = nullptr;       // bound variable, not owned
  uint32_t varsize = 0;          // bytes of the bound variable: a text variable's capacity
  const void* default_ptr = nullptr;  // STR: default text; RGB: default colour word

  KVAL() = default;
  ~KVAL();

  const char* str() const { return value_string != nullptr ? value_string : ""; }
  void bind(KV_TEXT var) { bind_bytes(var.text, var.capacity); }
  void bind(int32_t* var) { bind_bytes(var, sizeof *var); }
  void bind(uint32_t* var) { bind_bytes(var, sizeof *var); }
  void bind(double* var) { bind_bytes(var, sizeof *var); }
  void bind(int64_t* var) { bind_bytes(var, sizeof *var); }
  void bind(bool* var) { bind_bytes(var, sizeof *var); }

  // The typed attribute line: prefix null gives "0x%08X \"name\" value", an empty prefix puts
  // the type's tag first, any other prefix is used as the tag. At most size - 1 characters.
  char* print(char* buffer, size_t size, const char* prefix) const;

  // Converts the value text into the bound variable; true when unbound.
  bool to_variable();
  // Converts the value text into a target of the entry's type; false when it does not convert
  // or the target does not fit the type. A text target takes at most capacity - 1 characters.
  bool to_variable(KV_TEXT target) const { return convert_into(target.text, target.capacity); }
  bool to_variable(int32_t* target) const { return convert_into(target, sizeof *target); }
  bool to_variable(uint32_t* target) const { return convert_into(target, sizeof *target); }
  bool to_variable(double* target) const { return convert_into(target, sizeof *target); }
  bool to_variable(int64_t* target) const { return convert_into(target, sizeof *target); }
  bool to_variable(bool* target) const { return convert_into(target, sizeof *target); }
  // Rewrites the value text from the bound variable; false when unbound.
  bool from_variable();

  // Stores a copy of the text (empty for null) and converts it into the bound variable; parsed
  // receives the conversion's result. False only when out of memory.
  bool set_text(const char* text, bool* parsed = nullptr);
  bool printf(const char* fmt, ...) VARNEX_PRINTF(2, 3);
  bool append_printf(const char* fmt, ...) VARNEX_PRINTF(2, 3);
  bool set_num(int32_t value);
  bool set_hex(uint32_t value);
  bool set_dbl(double value);
  bool set_num64(int64_t value);
  bool set_bool(bool value);
  bool set_rgb(uint32_t color);  // written without its alpha byte

  int32_t num_value() const;  // S32 entries; 0 for other types
  double dbl_value() const;   // DBL entries; 0 for other types
  bool bool_value() const;    // BLN entries; false for other types

private:
  void bind_bytes(void* var, uint32_t size)
  {
    varaddr = var;
    varsize = var != nullptr ? size : 0;
  }
  bool convert_into(void* target, uint32_t size) const;
  bool store_text(const char* text);
};

// The viewable legend parameters: the same members, handled exactly like KVAL.
struct VPVAL : KVAL {};
