#include "model/import_attributes.h"

#include <algorithm>
#include <cmath>

#include "core/c_locale.h"

void set_or_add_text(KVSTORE<KVAL>& a, const char* name, const char* text, uint32_t id)
{
  if (KVAL* e = a.find(name)) {
    a.update(e, text);
  } else {
    a.addstr(name, nullptr, text, id, 0);
  }
}

void set_or_add_number(KVSTORE<KVAL>& a, const char* name, double value, uint32_t id)
{
  if (KVAL* e = a.find(name)) {
    e->set_dbl(value);
  } else {
    a.adddbl(name, value, id, 0);
  }
}

void remove_attribute(KVSTORE<KVAL>& a, const char* name)
{
  if (KVAL* e = a.find(name)) {
    a.remove(e);
  }
}

void set_import_origin(KVSTORE<KVAL>& a, const char* title, const char* path, const char* instrument)
{
  set_or_add_text(a, "Trace", title, ATTR_ID_TRACE);
  if (a.find("Notes") == nullptr) {
    a.addstr("Notes", nullptr, "", ATTR_ID_NOTES, 0);
  }
  set_or_add_text(a, "Imported From", path, ATTR_ID_IMPORTED_FROM);
  set_or_add_text(a, "Instrument", instrument, ATTR_ID_INSTRUMENT);
  if (a.find("Driver") == nullptr) {
    a.addstr("Driver", nullptr, "", 0, 0);
  }
}

namespace {

void set_or_add_dbl_text(KVSTORE<KVAL>& a, const char* name, const char* text)
{
  if (KVAL* e = a.find(name)) {
    a.update(e, text);
  } else {
    a.adddbl(name, nullptr, text, 0, 0);
  }
}

}  // namespace

void set_noise_scales(KVSTORE<KVAL>& a, double min_level, double max_level, double min_offset,
                      double max_offset)
{
  char text[64];
  c_snprintf(text, sizeof text, "%d", static_cast<int>(std::ceil(max_level / 10) * 10));
  set_or_add_dbl_text(a, "L(f) Max Scale", text);
  c_snprintf(text, sizeof text, "%d", static_cast<int>(std::floor(min_level / 10) * 10));
  set_or_add_dbl_text(a, "L(f) Min Scale", text);
  c_snprintf(text, sizeof text, "%lG", max_offset);
  set_or_add_dbl_text(a, "PN Max Offset", text);
  c_snprintf(text, sizeof text, "%lG", min_offset);
  set_or_add_dbl_text(a, "PN Min Offset", text);
}

bool add_imported_spur(SPUR_TABLE& table, double dBc, double offset, double lower_width, double upper_width,
                       double lower_noise, double upper_noise)
{
  const double least = std::fabs(offset) / 30;
  return table.add(dBc, offset, std::max(lower_width, least), std::max(upper_width, least), lower_noise,
                   upper_noise, nullptr);
}
