#include "render/plot/plot_slots.h"

#include "shell/settings/settings.h"

int display_order[MAX_SOURCES] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
char custom_window_title[WINDOW_TITLE_SIZE] = {};
uint8_t dev_mode = 0;

int count_loaded_sources()
{
  int loaded = 0;
  for (const SOURCE& s : sources) {
    loaded += s.in_use != 0;
  }
  return loaded;
}

SOURCE* source_at_display_position(int position, int* slot_index)
{
  const int loaded = count_loaded_sources();
  if (loaded == 0 || position < 0 || position >= loaded) {
    return nullptr;
  }
  const int slot = display_order[position];
  if (slot < 0 || slot >= MAX_SOURCES) {
    return nullptr;
  }
  if (slot_index != nullptr) {
    *slot_index = slot;
  }
  return &sources[slot];
}

SOURCE* visible_source_at_display_position(int position, int* slot_index)
{
  SOURCE* s = source_at_display_position(position, slot_index);
  if (s == nullptr) {
    return nullptr;
  }
  if (INI_view_mode == 1 && position != INI_selected_source) {
    return nullptr;
  }
  if (INI_view_mode == 0 && s->visible == 0) {
    return nullptr;
  }
  return s;
}

SOURCE* selected_source(int* slot_index) { return source_at_display_position(INI_selected_source, slot_index); }
