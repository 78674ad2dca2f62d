// The simulated driver's options: a small fixed table of named values, kept in its option file
// and shown to the host through the store view of the plug-in interface.
#pragma once

#include <string>

#include "vxl/vxl.h"

struct SIM_OPTION {
  const char* name;
  int type;        // store type: 1 text, 2 integer, 4 double, 6 flag
  unsigned id;     // attribute id the host copies (bit 1: script parameter)
  std::string value;
};

class SIM_OPTIONS {
 public:
  SIM_OPTIONS();
  double number(const char* name) const;
  int integer(const char* name) const { return static_cast<int>(number(name)); }
  bool flag(const char* name) const;
  // The option's text; null when the table has no such name.
  const char* text(const char* name) const;
  void set(const char* name, const char* value);
  // Takes every entry of a preset whose name the table holds.
  void merge(const VXL_STORE& preset);
  // "name" value lines; names the table does not hold are passed over. A missing file is no error.
  void load(const char* path);
  bool save(const char* path) const;
  const VXL_STORE* view() const { return &store_view; }

 private:
  SIM_OPTION* find(const char* name);
  const SIM_OPTION* find(const char* name) const;
  SIM_OPTION options[32];
  int count = 0;
  VXL_STORE store_view;
};
