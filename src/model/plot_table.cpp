#include "model/plot_table.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "settings/settings.h"

int display_order[MAX_SOURCES] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
char custom_window_title[WINDOW_TITLE_SIZE];

int count_loaded_sources()
{
  int loaded = 0;
  for (const SOURCE& s : sources) {
    if (s.in_use) {
      loaded++;
    }
  }
  return loaded;
}

int first_free_source_slot()
{
  for (int i = 0; i < MAX_SOURCES; i++) {
    if (!sources[i].in_use && !sources[i].worker_lingering()) {
      return i;
    }
  }
  return -1;
}

int display_position_of_source(const SOURCE* plot)
{
  if (plot == nullptr) {
    return -1;
  }
  for (int p = 0; p < MAX_SOURCES; p++) {
    if (display_order[p] == slot_index(*plot)) {
      return p;
    }
  }
  return -1;
}

SOURCE* source_at_display_position(int position, int* slot)
{
  if (position < 0 || position >= count_loaded_sources()) {
    return nullptr;
  }
  const int index = display_order[position];
  if (index < 0 || index >= MAX_SOURCES) {
    return nullptr;
  }
  if (slot != nullptr) {
    *slot = index;
  }
  return &sources[index];
}

SOURCE* visible_source_at_display_position(int position, int* slot)
{
  SOURCE* plot = source_at_display_position(position, slot);
  if (plot == nullptr) {
    return nullptr;
  }
  if (INI_view_mode == 1 && position != INI_selected_source) {
    return nullptr;
  }
  if (INI_view_mode == 0 && !plot->visible) {
    return nullptr;
  }
  return plot;
}

SOURCE* selected_source(int* slot)
{
  return source_at_display_position(INI_selected_source, slot);
}

void select_source_position(int position)
{
  const int loaded = count_loaded_sources();
  if (position >= loaded) {
    position = loaded - 1;
  }
  INI_selected_source = position < 0 ? 0 : position;
}

bool close_plot_in_order(SOURCE* plot)
{
  const int position = display_position_of_source(plot);
  if (position < 0) {
    return false;
  }
  plot->close();
  std::copy(display_order + position + 1, display_order + MAX_SOURCES, display_order + position);
  select_source_position(INI_selected_source);
  return true;
}

int tell_threads_to_stop()
{
  int told = 0;
  for (SOURCE& s : sources) {
    if (s.owner == &s && s.hSourceThread != nullptr && s.hSourceThread->started() && !s.hSourceThread->ended()) {
      s.command = CMD_STOP;
      told++;
    }
  }
  return told;
}

namespace {

// Tells every run to stop, then stops each run that still has a thread.
template <typename Stop>
void stop_told_runs(Stop stop)
{
  tell_threads_to_stop();
  for (SOURCE& s : sources) {
    if (s.owner == &s && s.hSourceThread != nullptr) {
      stop(s);
    }
  }
}

}  // namespace

void stop_all_runs()
{
  stop_told_runs([](SOURCE& s) { s.stop_thread(); });
}

void stop_all_runs_within(uint32_t wait_ms)
{
  using namespace std::chrono;
  const auto end = steady_clock::now() + milliseconds(wait_ms);
  stop_told_runs([end](SOURCE& s) {
    const auto left = duration_cast<milliseconds>(end - steady_clock::now()).count();
    s.stop_thread_within(static_cast<uint32_t>(std::max<int64_t>(left, 0)));
  });
}

void place_new_plot(const SOURCE& plot)
{
  int position = 0;
  for (const SOURCE& s : sources) {
    if (s.in_use && &s != &plot) {
      position++;
    }
  }
  if (position >= MAX_SOURCES) {
    return;
  }
  display_order[position] = slot_index(plot);
  INI_selected_source = position;
}
