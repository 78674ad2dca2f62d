#include "core/store_view.h"

namespace {

const KVAL* at(const VXL_STORE* view, int n) { return static_cast<const STORE_VIEW*>(view)->entry(n); }

}  // namespace

void STORE_VIEW::bind_operations() {
  store = this;
  count = [](const VXL_STORE* v) { return static_cast<int>(static_cast<const STORE_VIEW*>(v)->entries.size()); };
  name = [](const VXL_STORE* v, int n) {
    const KVAL* e = at(v, n);
    return e != nullptr && e->name != nullptr ? static_cast<const char*>(e->name) : "";
  };
  value = [](const VXL_STORE* v, int n) {
    const KVAL* e = at(v, n);
    return e != nullptr ? e->str() : "";
  };
  label = [](const VXL_STORE* v, int n) {
    const KVAL* e = at(v, n);
    return e != nullptr && e->label != nullptr ? e->label : "";
  };
  type = [](const VXL_STORE* v, int n) {
    const KVAL* e = at(v, n);
    return e != nullptr ? static_cast<int>(e->type) : 0;
  };
  id = [](const VXL_STORE* v, int n) {
    const KVAL* e = at(v, n);
    return e != nullptr ? e->id : 0u;
  };
  flags = [](const VXL_STORE* v, int n) {
    const KVAL* e = at(v, n);
    return e != nullptr ? e->flags : 0;
  };
}

const KVAL* STORE_VIEW::entry(int n) const {
  return n >= 0 && n < static_cast<int>(entries.size()) ? entries[n] : nullptr;
}
