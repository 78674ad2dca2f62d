#include "model/host/store_view.h"

STORE_ENTRY store_entry(const VXL_STORE& view, int n) {
  auto text = [](const char* t) { return t != nullptr ? t : ""; };
  return {text(view.name(&view, n)),   text(view.value(&view, n)), text(view.label(&view, n)),
          view.type(&view, n),         view.id(&view, n),          view.flags(&view, n)};
}
