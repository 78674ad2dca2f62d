#include "core/kv_store.h"

#include "core/reporting.h"
#include "core/text_helpers.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

bool sort_by_name_only = false;

namespace {

constexpr int REPORT_SIZE = 16384;  // a report is cut at 16383 characters

const char* add_op_name(int type)
{
  switch (type) {
  case KV_STR: return "addstr";
  case KV_S32: return "addnum";
  case KV_HEX: return "addhex";
  case KV_DBL: return "adddbl";
  case KV_S64: return "addnum64";
  case KV_BLN: return "addbool";
  case KV_RGB: return "addcolor";
  default: return "add";
  }
}

}  // namespace

void KVSTORE_CORE::sink(int, const char* text)
{
  FILE* out = console_stream();
  std::fprintf(out, "%s\n", text);
  std::fflush(out);
}

void KVSTORE_CORE::report(int level, const char* fmt, ...)
{
  char text[REPORT_SIZE];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  if (text[0] != '\0') {
    trim_trailing_space(text + 1);
  }
  // Names and values come from files: their control characters reach a terminal only escaped.
  const std::string shown = controls_escaped(text);
  if (level == KV_ERROR) {
    safe_sprintf(last_error, sizeof last_error, "%s", shown.c_str());
    if (errors_held) {
      held_errors += (held_errors.empty() ? "" : "\n") + shown;
      return;
    }
  }
  sink(level, shown.c_str());
}

std::string KVSTORE_CORE::take_held_errors()
{
  errors_held = false;
  return std::exchange(held_errors, {});
}

KVAL* KVSTORE_CORE::add_entry(int type, const char* name, void* var, uint32_t varsize, const char* default_text,
                              uint32_t id, int32_t flags)
{
  const char* op = add_op_name(type);
  if ((flags & KVF_REPEATABLE) == 0 && find_entry(name) != nullptr) {
    report(KV_ERROR, "KVAL error: %s(%s) already present", op, name);
    return nullptr;
  }
  auto* entry = static_cast<KVAL*>(add_node(name));
  if (entry == nullptr) {
    report(KV_ERROR, "KVAL error: %s(%s) out of memory", op, name);
    return nullptr;
  }
  entry->type = type;
  entry->flags = flags;
  entry->id = id;
  entry->varaddr = var;
  entry->varsize = var != nullptr ? varsize : 0;
  if (type == KV_STR) {
    entry->default_ptr = default_text;
  }
  bool stored;
  if (default_text != nullptr) {
    stored = type == KV_BLN ? entry->set_bool(parse_bool(default_text)) : entry->set_text(default_text);
  } else if (var != nullptr) {
    stored = entry->from_variable();
  } else {
    stored = entry->set_text("");
  }
  if (!stored) {
    remove_node(entry);
    report(KV_ERROR, "KVAL error: %s(%s) out of memory", op, name);
    return nullptr;
  }
  return entry;
}

KVAL* KVSTORE_CORE::addstr(const char* name, KV_TEXT var, const char* default_text, uint32_t id, int32_t flags)
{
  return add_entry(KV_STR, name, var.text, var.capacity, default_text, id, flags);
}

KVAL* KVSTORE_CORE::addnum(const char* name, int32_t* var, const char* default_text, uint32_t id, int32_t flags)
{
  return add_entry(KV_S32, name, var, sizeof *var, default_text, id, flags);
}

KVAL* KVSTORE_CORE::addhex(const char* name, uint32_t* var, const char* default_text, uint32_t id, int32_t flags)
{
  return add_entry(KV_HEX, name, var, sizeof *var, default_text, id, flags);
}

KVAL* KVSTORE_CORE::adddbl(const char* name, double* var, const char* default_text, uint32_t id, int32_t flags)
{
  return add_entry(KV_DBL, name, var, sizeof *var, default_text, id, flags);
}

KVAL* KVSTORE_CORE::addnum64(const char* name, int64_t* var, const char* default_text, uint32_t id, int32_t flags)
{
  return add_entry(KV_S64, name, var, sizeof *var, default_text, id, flags);
}

KVAL* KVSTORE_CORE::addbool(const char* name, bool* var, const char* default_text, uint32_t id, int32_t flags)
{
  return add_entry(KV_BLN, name, var, sizeof *var, default_text, id, flags);
}

KVAL* KVSTORE_CORE::adddbl(const char* name, double value, uint32_t id, int32_t flags)
{
  KVAL* entry = add_entry(KV_DBL, name, nullptr, 0, nullptr, id, flags);
  if (entry != nullptr && !entry->set_dbl(value)) {
    remove_node(entry);
    report(KV_ERROR, "KVAL error: adddbl(%s) out of memory", name);
    return nullptr;
  }
  return entry;
}

KVAL* KVSTORE_CORE::addbool(const char* name, bool value, uint32_t id, int32_t flags)
{
  return add_entry(KV_BLN, name, nullptr, 0, value ? "True" : "False", id, flags);
}

KVAL* KVSTORE_CORE::add_keydef(int type, const char* keydef, int32_t flags)
{
  std::unique_ptr<char, decltype(&std::free)> copy(strdup(keydef), &std::free);
  if (!copy) {
    report(KV_ERROR, "KVAL error: %s(%s) out of memory", add_op_name(type), keydef);
    return nullptr;
  }
  uint32_t id = 0;
  char* name = nullptr;
  char* value = nullptr;
  if (!parse_keydef(copy.get(), &id, &name, &value)) {
    return nullptr;
  }
  switch (type) {
  case KV_STR:
  case KV_S32:
  case KV_HEX:
  case KV_DBL:
  case KV_S64:
  case KV_BLN: {
    KVAL* entry = add_entry(type, name, nullptr, 0, value, id, flags);
    if (entry != nullptr) {
      entry->default_ptr = nullptr;  // the default text lived in the keydef's copy, freed here
    }
    return entry;
  }
  default:
    return nullptr;
  }
}

KVAL* KVSTORE_CORE::addcolor(const char* name, uint32_t* var, const uint32_t* default_color, const char* label)
{
  if (find_entry(name) != nullptr) {
    report(KV_ERROR, "KVAL error: addcolor(%s) already present", name);
    return nullptr;
  }
  auto* entry = static_cast<KVAL*>(add_node(name));
  if (entry == nullptr) {
    report(KV_ERROR, "KVAL error: addcolor(%s) out of memory", name);
    return nullptr;
  }
  entry->type = KV_RGB;
  entry->bind(var);
  entry->default_ptr = default_color;
  const uint32_t color = default_color != nullptr ? *default_color : (var != nullptr ? *var : 0xFF000000u);
  if (!entry->set_rgb(color)) {
    remove_node(entry);
    report(KV_ERROR, "KVAL error: addcolor(%s) out of memory", name);
    return nullptr;
  }
  entry->label = label;
  return entry;
}

bool KVSTORE_CORE::put(const char* name, const char* text, bool* changed)
{
  KVAL* entry = find_entry(name);
  if (entry != nullptr && (entry->flags & KVF_REPEATABLE) == 0) {
    return update(entry, text, changed, nullptr);
  }
  if (changed != nullptr) {
    *changed = true;
  }
  entry = static_cast<KVAL*>(add_node(name));
  if (entry == nullptr || !entry->set_text(text)) {
    remove_node(entry);
    report(KV_ERROR, "KVAL error: addstr(%s) out of memory", name);
    return false;
  }
  entry->type = KV_STR;
  entry->flags = KVF_REPEATABLE;
  return true;
}

bool KVSTORE_CORE::update(KVAL* entry, const char* text, bool* changed, bool* parsed)
{
  if ((entry->flags & KVF_READ_ONLY) != 0) {
    report(KV_ERROR, "KVAL error: can't update read-only value %s", entry->name);
    return false;
  }
  if (changed != nullptr && std::strcmp(entry->str(), text != nullptr ? text : "") != 0) {
    *changed = true;
  }
  if (!entry->set_text(text, parsed)) {
    report(KV_ERROR, "KVAL error: update() out of memory, key %s", entry->name);
    return false;
  }
  return true;
}

KVAL* KVSTORE_CORE::add_like(const KVAL* source, bool copy_binding)
{
  auto* entry = static_cast<KVAL*>(add_node(source->name));
  if (entry == nullptr) {
    report(KV_ERROR, "Out of memory");
    return nullptr;
  }
  entry->type = source->type;
  entry->id = source->id;
  entry->label = source->label;
  entry->flags = source->flags;
  if (copy_binding) {
    entry->varaddr = source->varaddr;
    entry->varsize = source->varsize;
  }
  return entry;
}

KVAL* KVSTORE_CORE::append_copy(const KVAL* source, bool copy_binding)
{
  KVAL* entry = add_like(source, copy_binding);
  if (entry != nullptr && !entry->set_text(source->str())) {
    remove_node(entry);
    report(KV_ERROR, "Out of memory");
    return nullptr;
  }
  return entry;
}

KVAL* KVSTORE_CORE::merge_entry(const KVAL* source, bool copy_binding, bool verbose)
{
  KVAL* entry = find_entry(source->name);
  if (entry == nullptr && (entry = add_like(source, copy_binding)) == nullptr) {
    return nullptr;
  }
  if (verbose && entry->value_string != nullptr && std::strcmp(entry->value_string, source->str()) != 0) {
    if (entry->value_string[0] != '\0') {
      std::printf("Replacing %s: Was %s, now %s\n", entry->name, entry->value_string, source->str());
    } else {
      std::printf("Setting %s = %s\n", entry->name, source->str());
    }
  }
  if (!entry->set_text(source->str())) {
    report(KV_ERROR, "Out of memory");
    return nullptr;
  }
  return entry;
}

bool KVSTORE_CORE::has_fixed_entry(const char* name) const
{
  for (const KVAL* e = first_entry(); e != nullptr; e = next_entry(e)) {
    if ((e->flags & KVF_REPEATABLE) == 0 && names_equal(e->name, name)) {
      return true;
    }
  }
  return false;
}

bool KVSTORE_CORE::merge_into(KVSTORE_CORE& target, bool copy_binding, bool verbose) const
{
  auto is_list = [&target](const KVAL* e) {
    return (e->flags & KVF_REPEATABLE) != 0 && !target.has_fixed_entry(e->name);
  };
  for (const KVAL* e = first_entry(); e != nullptr; e = next_entry(e)) {
    if (is_list(e)) {
      for (KVAL* t = target.first_entry(); t != nullptr;) {
        KVAL* next = next_entry(t);
        if (names_equal(t->name, e->name)) {
          target.remove_node(t);
        }
        t = next;
      }
    }
  }
  for (const KVAL* e = first_entry(); e != nullptr; e = next_entry(e)) {
    if (is_list(e)) {
      target.append_copy(e, copy_binding);
    } else {
      target.merge_entry(e, copy_binding, verbose);
    }
  }
  return true;
}

void KVSTORE_CORE::assign(const KVSTORE_CORE& other)
{
  if (&other == this) {
    return;
  }
  clear();
  for (const KVAL* e = other.first_entry(); e != nullptr; e = next_entry(e)) {
    append_copy(e, false);
  }
}

int KVSTORE_CORE::count_named(const char* name) const
{
  int n = 0;
  for (const KVAL* e = first_entry(); e != nullptr; e = next_entry(e)) {
    n += names_equal(e->name, name) ? 1 : 0;
  }
  return n;
}

void KVSTORE_CORE::sort(int order)
{
  const int n = count();
  if (n < 2) {
    return;
  }
  std::vector<HASHLIST_NODE*> nodes;
  nodes.reserve(static_cast<size_t>(n));
  for (KVAL* e = first_entry(); e != nullptr; e = next_entry(e)) {
    nodes.push_back(e);
  }
  const bool by_name_only = sort_by_name_only;
  std::stable_sort(nodes.begin(), nodes.end(), [order, by_name_only](HASHLIST_NODE* a, HASHLIST_NODE* b) {
    const auto* x = static_cast<const KVAL*>(order >= 0 ? a : b);
    const auto* y = static_cast<const KVAL*>(order >= 0 ? b : a);
    if (!by_name_only && (x->id >> 24) != (y->id >> 24)) {
      return (x->id >> 24) < (y->id >> 24);
    }
    return compare_names(x->name, y->name) < 0;
  });
  relink(nodes.data(), n);
}
