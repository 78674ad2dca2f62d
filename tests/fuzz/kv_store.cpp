// The key/value store's two text formats over arbitrary bytes: the bytes as a settings file read
// over the program's settings (every value converted into its bound variable), and every line that
// starts with a type tag as a typed attribute line added to a measurement's attributes. Each entry
// must then print within its buffer, and every text variable must stay within its capacity.
#include "fuzz/fuzz_input.h"
#include "settings/settings_store.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Every settings entry as a settings file would hold it: read back after each input, with the
// entries the input added removed, so that each input starts from the same settings.
std::string settings_snapshot()
{
  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  FUZZ_CHECK(out != nullptr);
  for (KVAL* e = app_settings.first(); e != nullptr; e = KVSTORE<KVAL>::next(e)) {
    app_settings.write_entry(out, e, "snapshot");
  }
  std::fclose(out);
  std::string snapshot(text, size);
  std::free(text);
  return snapshot;
}

void load_settings_text(const char* text, size_t size)
{
  FILE* in = fmemopen(const_cast<char*>(text), size, "r");
  if (in != nullptr) {
    app_settings.load(in, 0, "input");
  }
}

void check_entries(KVSTORE<KVAL>& store)
{
  char line[KV_LINE_MAX + 64];
  for (KVAL* e = store.first(); e != nullptr; e = KVSTORE<KVAL>::next(e)) {
    e->print(line, sizeof line, "");
    FUZZ_CHECK(std::strlen(line) < sizeof line);
    if (e->type == KV_STR && e->varaddr != nullptr) {
      FUZZ_CHECK(std::memchr(e->varaddr, '\0', e->varsize) != nullptr);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static const std::string defaults = [] {
    silence_console();
    return settings_snapshot();
  }();
  static const int default_count = app_settings.count();
  if (size > 0) {
    load_settings_text(reinterpret_cast<const char*>(data), size);
    check_entries(app_settings);
    while (app_settings.count() > default_count) {
      app_settings.remove(app_settings.nth(default_count));
    }
    load_settings_text(defaults.data(), defaults.size());
  }

  static KVSTORE<KVAL> attributes;
  attributes.clear();
  std::string text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.size() < 4 || line[3] != ' ') continue;
    const int type = kv_type_from_tag(line.substr(0, 3).c_str());
    if (type >= KV_STR && type <= KV_BLN) {
      attributes.add_keydef(type, line.c_str() + 4, 0);
    }
  }
  check_entries(attributes);
  return 0;
}
