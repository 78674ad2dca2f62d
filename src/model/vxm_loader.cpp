#include "model/vxm_loader.h"

#include <cstring>
#include <dirent.h>
#include <fnmatch.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/reporting.h"
#include "model/plot_table.h"
#include "model/source.h"
#include "model/vxm_reader.h"
#include "platform/sys/thread_info.h"

namespace {

void end_load(SOURCE& plot, VXM_READER& reader, int state, const char* status)
{
  reader.close();
  if (status != nullptr) {
    VX_status_printf("%s", status);
  }
  plot.owner->state = state;
}

}  // namespace

int vxm_loader_thread(SOURCE* plot)
{
  SOURCE& s = *plot;
  set_thread_name(".VXM loader thread", CALLING_THREAD);
  s.owner->state = STATE_WORKING;
  // Opened before the slot's lock is taken, so a frame that waits for the lock never waits on the
  // file system.
  VXM_READER reader(s);
  if (!reader.open()) {
    s.owner->state = STATE_FAILED;
    return 1;
  }
  SOURCE_LOCK hold(s);
  if (s.owner->command == CMD_STOP) {
    end_load(s, reader, STATE_FAILED, "Load aborted");
    return 1;
  }
  switch (reader.read_lines()) {
  case VXM_READ::ABORTED:
    end_load(s, reader, STATE_FAILED, "Load aborted");
    return 1;
  case VXM_READ::FAILED:
    end_load(s, reader, STATE_FAILED, nullptr);
    return 1;
  case VXM_READ::TRUNCATED:
    end_load(s, reader, STATE_DRIVER_ERRORS, nullptr);
    return 1;
  case VXM_READ::END_OF_FILE:
    break;
  }
  if (!reader.finish()) {
    s.owner->state = STATE_FAILED;
    return 1;
  }
  s.owner->command = CMD_REFRESH;
  s.sync_legend_flags();
  s.run_deviation_steps();
  s.update_extents();
  s.owner->state = STATE_COMPLETE;
  if (s.announce_load) {
    VX_status_printf("Loaded %s", s.path);
  }
  return 1;
}

bool load_vxm_into(SOURCE& plot, const char* path, bool announce, const LOAD_REPORTS& reports)
{
  if (std::strlen(path) >= sizeof(plot.path)) {
    VX_warning_printf("Could not load %s", path);
    return false;
  }
  plot.close();
  {
    SOURCE_LOCK hold(plot);
    plot.reset();
    std::snprintf(plot.path, sizeof(plot.path), "%s", path);
    plot.announce_load = announce ? 1 : 0;
    plot.command = CMD_LOAD;
    plot.state = STATE_IDLE;
  }
  auto worker = std::make_unique<WORKER_THREAD>();
  std::string error_text;
  if (!worker->create(
          [&plot, group = reports]() mutable {
            vxm_loader_thread(&plot);
            group.reset();   // the load's reports are done
          },
          error_text)) {
    plot.command = CMD_IDLE;
    VX_failure_printf("Couldn't allocate thread handle: %.511s", error_text.empty() ? "Hosed" : error_text.c_str());
    return false;
  }
  plot.hSourceThread = std::move(worker);
  plot.hSourceThread->start();
  plot.in_use = 1;
  return true;
}

SOURCE* first_free_plot_slot()
{
  for (SOURCE& s : sources) {
    if (!s.in_use && !s.worker_lingering()) {
      return &s;
    }
  }
  return nullptr;
}

SOURCE* free_plot_slot()
{
  SOURCE* s = first_free_plot_slot();
  if (s == nullptr) {
    VX_warning_printf("Too many plots -- you must close or delete at least one before loading or acquiring new plots");
  }
  return s;
}

bool start_vxm_loader(const char* path, bool announce, SOURCE** plot, const LOAD_REPORTS& reports)
{
  SOURCE* s = free_plot_slot();
  if (s == nullptr || !load_vxm_into(*s, path, announce, reports)) {
    return false;
  }
  place_new_plot(*s);
  if (plot != nullptr) {
    *plot = s;
  }
  return true;
}

void load_matching_files(const char* folder, const char* pattern, int mode, const LOAD_REPORTS& reports)
{
  const LOAD_REPORTS group = reports != nullptr || mode != 0 ? reports : std::make_shared<REPORT_GROUP>();
  std::string base = folder != nullptr && folder[0] != '\0' ? folder : ".";
  if (base.back() != '/') {
    base += '/';
  }
  if (DIR* dir = ::opendir(base.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      if (::fnmatch(pattern, entry->d_name, FNM_CASEFOLD) != 0) {
        continue;
      }
      const std::string file = base + entry->d_name;
      struct stat st {};
      if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        continue;
      }
      if (mode == 0) {
        if (!start_vxm_loader(file.c_str(), false, nullptr, group)) {
          break;
        }
      } else if (mode == 1) {
        VX_debug_printf("Deleting %s\n", file.c_str());
        if (::unlink(file.c_str()) != 0) {
          VX_warning_printf("Could not delete %s", file.c_str());
        }
      }
    }
    ::closedir(dir);
  }
  redraw_request = 1;
}
