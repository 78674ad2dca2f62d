#include "sim_options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

enum { TEXT = 1, INTEGER = 2, DOUBLE = 4, FLAG = 6 };
constexpr unsigned PARAM = 0x2;

const SIM_OPTION DEFAULTS[] = {
    {"Stability Channel Count", INTEGER, PARAM, "1"},
    {"Cross Stability Metrics", FLAG, PARAM, "False"},
    {"Secondary Stability Plots", FLAG, PARAM, "False"},
    {"Sample Interval", DOUBLE, 0x28000042, "0.1"},
    {"Duration Type", INTEGER, PARAM, "1"},
    {"Duration", DOUBLE, 0x3C001003, "3000"},
    {"Stop Condition", INTEGER, PARAM, "0"},
    {"Trace History", INTEGER, 0, "1"},
    {"Bin Density", INTEGER, 0x5A000000, "29"},
    {"Input Freq", DOUBLE, 0x14200081, "10000000"},
    {"Frequency Offset", DOUBLE, PARAM, "0"},
    {"White Phase Sigma", DOUBLE, PARAM, "1e-12"},
    {"Shared Phase Sigma", DOUBLE, PARAM, "0"},
    {"Seed", INTEGER, PARAM, "1"},
    {"Paced", FLAG, PARAM, "True"},
    {"Points Delivered", INTEGER, PARAM, "-1"},
    {"Noise Run", FLAG, PARAM, "False"},
    {"Noise Level", DOUBLE, PARAM, "-100"},
    {"Noise Floor", DOUBLE, PARAM, "-160"},
    {"Spur Level", DOUBLE, PARAM, "-80"},
    {"Spur Offset", DOUBLE, PARAM, "5000"},
    {"Setup Phase", FLAG, PARAM, "False"},
    {"Setup Delays", TEXT, PARAM, ""},
    {"Setup Failures", TEXT, PARAM, ""},
    {"Finish Code", INTEGER, PARAM, "5"},
    {"Deaf", FLAG, 0, "False"},
};

}  // namespace

SIM_OPTIONS::SIM_OPTIONS() : store_view{} {
  for (const SIM_OPTION& d : DEFAULTS) options[count++] = d;
  store_view.store = this;
  store_view.count = [](const VXL_STORE* v) { return static_cast<const SIM_OPTIONS*>(v->store)->count; };
  store_view.name = [](const VXL_STORE* v, int n) { return static_cast<const SIM_OPTIONS*>(v->store)->options[n].name; };
  store_view.value = [](const VXL_STORE* v, int n) {
    return static_cast<const SIM_OPTIONS*>(v->store)->options[n].value.c_str();
  };
  store_view.label = [](const VXL_STORE*, int) { return ""; };
  store_view.type = [](const VXL_STORE* v, int n) { return static_cast<const SIM_OPTIONS*>(v->store)->options[n].type; };
  store_view.id = [](const VXL_STORE* v, int n) { return static_cast<const SIM_OPTIONS*>(v->store)->options[n].id; };
  store_view.flags = [](const VXL_STORE*, int) { return 0; };
}

SIM_OPTION* SIM_OPTIONS::find(const char* name) {
  for (int i = 0; i < count; i++) {
    if (strcasecmp(options[i].name, name) == 0) return &options[i];
  }
  return nullptr;
}

const SIM_OPTION* SIM_OPTIONS::find(const char* name) const { return const_cast<SIM_OPTIONS*>(this)->find(name); }

double SIM_OPTIONS::number(const char* name) const {
  const SIM_OPTION* o = find(name);
  return o != nullptr ? std::atof(o->value.c_str()) : 0;
}

const char* SIM_OPTIONS::text(const char* name) const {
  const SIM_OPTION* o = find(name);
  return o != nullptr ? o->value.c_str() : nullptr;
}

bool SIM_OPTIONS::flag(const char* name) const {
  const SIM_OPTION* o = find(name);
  if (o == nullptr || o->value.empty()) return false;
  const char c = o->value[0];
  return c == 't' || c == 'T' || (c >= '1' && c <= '9');
}

void SIM_OPTIONS::set(const char* name, const char* value) {
  if (SIM_OPTION* o = find(name)) o->value = value != nullptr ? value : "";
}

void SIM_OPTIONS::merge(const VXL_STORE& preset) {
  const int n = preset.count(&preset);
  for (int i = 0; i < n; i++) set(preset.name(&preset, i), preset.value(&preset, i));
}

void SIM_OPTIONS::load(const char* path) {
  FILE* f = std::fopen(path, "r");
  if (f == nullptr) return;
  char line[1024];
  while (std::fgets(line, sizeof line, f) != nullptr) {
    char* open = std::strchr(line, '"');
    char* close = open != nullptr ? std::strchr(open + 1, '"') : nullptr;
    if (close == nullptr) continue;
    *close = '\0';
    char* value = close + 1;
    while (*value == ' ') value++;
    value[std::strcspn(value, "\r\n")] = '\0';
    set(open + 1, value);
  }
  std::fclose(f);
}

bool SIM_OPTIONS::save(const char* path) const {
  const std::string temp = std::string(path) + ".tmp";
  FILE* f = std::fopen(temp.c_str(), "w");
  if (f == nullptr) return false;
  for (int i = 0; i < count; i++) std::fprintf(f, "\"%s\" %s\n", options[i].name, options[i].value.c_str());
  const bool ok = std::ferror(f) == 0;
  if (std::fclose(f) != 0 || !ok) {
    std::remove(temp.c_str());
    return false;
  }
  return std::rename(temp.c_str(), path) == 0;
}
