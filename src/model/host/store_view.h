// A key/value store seen through the plug-in interface's read-only view, and an entry read back
// through such a view.
#pragma once

#include "core/store_view.h"

// The entry's texts through a view, never null; an index outside the view reads as empty.
struct STORE_ENTRY {
  const char* name;
  const char* value;
  const char* label;
  int type;
  uint32_t id;
  int32_t flags;
};
STORE_ENTRY store_entry(const VXL_STORE& view, int n);
