#include "model/host/plugin_loader.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/reporting.h"
#include "model/host/driver_registry.h"
#include "model/host/host_hooks.h"
#include "model/host/service_table.h"
#include "model/source.h"
#include "platform/sys/shared_library.h"

namespace {

std::vector<void*> loaded_modules;

VXL_MODULE as_module(void* library) { return static_cast<VXL_MODULE>(library); }

// Frees the records a module registered (its start-up refused, or it failed): menus must never
// call into a closed module.
void drop_records_of(void* library) {
  for (DRIVER_RECORD& r : driver_table) {
    if (r.in_use && r.module == as_module(library)) r.in_use = 0;
  }
}

std::vector<std::string> plugin_files(const char* folder) {
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".vxl") == 0 && entry.is_regular_file(ec)) {
      files.push_back(entry.path().string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

void load_plugin(const std::string& path, const APP_FOLDERS* app_folders, VXL_USTIMER* timer) {
  // Files of another class or machine, and anything that is no shared object, pass in silence.
  if (!is_compatible_shared_object(path.c_str())) return;
  std::string error_text;
  void* library = open_shared_library(path.c_str(), error_text);
  if (library == nullptr) {
    VX_failure_printf("Failed to load %s: %s\n", path.c_str(), error_text.c_str());
    return;
  }
  auto startup = reinterpret_cast<VXL_STARTUP_ENTRY>(shared_library_symbol(library, "VXL_startup"));
  if (startup == nullptr) {
    VX_warning_printf("Incompatible driver file %s\n", path.c_str());
    close_shared_library(library);
    return;
  }
  set_registering_module(as_module(library));
  const int keep = startup(lookup_service, app_folders, timer);
  set_registering_module(nullptr);
  if (keep == 0) {
    drop_records_of(library);
    close_shared_library(library);
    return;
  }
  loaded_modules.push_back(library);
}

bool any_worker_lingering() {
  for (SOURCE& s : sources) {
    if (s.worker_lingering()) return true;
  }
  return false;
}

// How long the exit waits for threads the host gave up on: they see their stop, so they end
// within a second unless they hang.
constexpr uint32_t LINGERING_EXIT_WAIT_MS = 3000;
constexpr int LINGERING_POLL_MS = 10;

// Waits, bounded, for detached run threads to end and let go of their devices and contexts,
// before their plug-ins and the device layer go away. True when none is left.
bool wait_for_lingering_workers() {
  const uint32_t start = host_clock.tick_ms();
  while (any_worker_lingering()) {
    if (host_clock.tick_ms() - start >= LINGERING_EXIT_WAIT_MS) return false;
    host_clock.sleep_ms(LINGERING_POLL_MS);
  }
  return true;
}

}  // namespace

void load_drivers_from(const char* const* folders, int n_folders, const APP_FOLDERS* app_folders,
                       VXL_USTIMER* timer) {
  reset_driver_registry();
  for (int i = 0; i < n_folders; i++) {
    if (folders[i] == nullptr) continue;
    for (const std::string& path : plugin_files(folders[i])) load_plugin(path, app_folders, timer);
  }
  order_driver_list();
}

bool unload_plugin_modules() {
  if (!wait_for_lingering_workers()) return false;
  for (void* library : loaded_modules) {
    auto shutdown = reinterpret_cast<VXL_SHUTDOWN_ENTRY>(shared_library_symbol(library, "VXL_shutdown"));
    if (shutdown != nullptr) shutdown();
    drop_records_of(library);
    close_shared_library(library);
  }
  loaded_modules.clear();
  return true;
}
