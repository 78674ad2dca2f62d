// A key/value store seen through the plug-in interface's read-only view, and a store rebuilt
// from such a view.
#pragma once

#include <vector>

#include "core/kv_store.h"
#include "vxl/vxl.h"

class STORE_VIEW : public VXL_STORE {
 public:
  template <class T>
  explicit STORE_VIEW(const KVSTORE<T>& source) : VXL_STORE{} {
    for (const T* e = source.first(); e != nullptr; e = KVSTORE<T>::next(e)) entries.push_back(e);
    bind_operations();
  }
  const KVAL* entry(int n) const;

 private:
  void bind_operations();
  std::vector<const KVAL*> entries;
};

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
