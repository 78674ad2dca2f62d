// A key/value store seen through the plug-in interface's read-only view: the host hands its
// option stores to plug-ins this way, and plug-ins hand theirs to the host.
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
