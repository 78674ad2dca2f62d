#include "shell/plugin_host_services.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/microsecond_timer.h"
#include "core/file_choosers.h"
#include "core/message_boxes.h"
#include "core/reporting.h"
#include "model/host/driver_calls.h"
#include "model/host/driver_registry.h"
#include "model/host/host_hooks.h"
#include "model/host/plugin_loader.h"
#include "model/host/store_view.h"
#include "model/plot_table.h"
#include "platform/ui/top_window.h"
#include "platform/ui/virtual_keys.h"
#include "render/window_layer.h"
#include "shell/file_dialogs.h"
#include "shell/plot_management.h"
#include "settings/settings.h"
#include "shell/shell_flags.h"

namespace {

void draw_frame_now() { redraw_now(FULL_FRAME); }

bool window_quitting() { return kwl_quitting != 0; }

// The data-file chooser plug-ins open: it starts in the last import folder (else the working
// folder), and a choice becomes the new import folder.
bool choose_import_file(char* path, const char* title) {
  static const char FILTER[] =
      "Unformatted data files (*.TXT)\0*.TXT\0Unformatted data files (*.DAT)\0*.DAT\0All files (*.*)\0*.*\0";
  const char* folder = INI_import_directory[0] != '\0' ? INI_import_directory : app_folders.DocsCWD;
  if (open_file_dialog(kwl_main_window(), path, title, FILTER, folder, nullptr) == 0) return false;
  const char* slash = std::strrchr(path, '/');
  if (slash != nullptr) {
    std::snprintf(INI_import_directory, sizeof INI_import_directory, "%.*s", static_cast<int>(slash - path + 1), path);
  }
  return true;
}

bool choose_script_path(char* path, int size, const char* title) {
  std::string chosen;
  if (!choose_script_save_path(kwl_main_window(), chosen, title)) return false;
  std::snprintf(path, static_cast<size_t>(size), "%s", chosen.c_str());
  return true;
}

// The preset of a retrigger with Shift held: the plot's attributes, with the duration the run
// was started with.
bool fill_retrigger_preset(SOURCE& plot, KVSTORE<KVAL>& preset) {
  SOURCE_LOCK hold(plot);
  if (!plot.attributes.merge_into(preset, false, false)) return false;
  const KVAL* type = plot.attributes.find("$orig_duration_type");
  const KVAL* duration = plot.attributes.find("$orig_duration");
  KVAL* preset_type = preset.find("Duration Type");
  KVAL* preset_duration = preset.find("Duration");
  if (type != nullptr && duration != nullptr && preset_type != nullptr && preset_duration != nullptr) {
    preset_type->printf("%d", std::atoi(type->str()));
    preset_duration->printf("%.16lG", std::atof(duration->str()));
  }
  return true;
}

}  // namespace

void install_host_hooks() {
  host_hooks.draw_frame_now = draw_frame_now;
  host_hooks.pump_messages = kwl_pump_messages;
  host_hooks.quitting = window_quitting;
  host_hooks.choose_script_save_path = choose_script_path;
  host_hooks.choose_import_file = choose_import_file;
  host_hooks.main_window = reinterpret_cast<VXL_WINDOW>(kwl_main_window());
  host_hooks.set_cursor = [](VXL_CURSOR cursor) { ui::hold_cursor(reinterpret_cast<const ui::Cursor*>(cursor)); };
}

void load_drivers() {
  install_host_hooks();
  const std::string sim_folder = std::string(app_folders.AppExe) + "sim/";
  const char* folders[] = {app_folders.AppExe, std::getenv("VARNEX_SIM_DRIVER") != nullptr ? sim_folder.c_str() : nullptr};
  load_drivers_from(folders, 2, &app_folders, &host_timer);
}

bool unload_drivers() { return unload_plugin_modules(); }

void retrigger_acquisition(int position, bool keep) {
  const int loaded = count_loaded_sources();
  SOURCE* plot = position >= 0 && position < loaded ? source_at_display_position(position) : nullptr;
  if (plot == nullptr) {
    DRIVER_RECORD* last = find_driver(INI_last_driver);
    if (last == nullptr) {
      VX_user_error_printf("No previous acquisition");
      return;
    }
    invoke_driver(last, INI_debug_mode && INI_monkey_lives ? VXL_NO_DIALOG : 0);
    return;
  }
  if (plot->n_children > 0 || plot->owner != plot || plot->primary != plot) {
    VX_user_error_printf("Can't retrigger multichannel acquisition -- you must restart the measurement manually");
    return;
  }
  const KVAL* driver_attribute = plot->attributes.find("Driver");
  DRIVER_RECORD* driver = driver_attribute != nullptr ? find_driver(driver_attribute->str()) : nullptr;
  if (driver == nullptr) {
    VX_user_error_printf("Original acquisition driver not available");
    return;
  }
  unsigned flags = 0;
  KVSTORE<KVAL> preset;
  const bool with_preset = kwl_key_held(vk::shift);
  if (with_preset) {
    if (!fill_retrigger_preset(*plot, preset)) {
      VX_failure_printf("Out of memory");
      return;
    }
    flags = VXL_PRESET_GIVEN;
  }
  if (plot->command == CMD_ACQUIRE) {
    if (INI_warn_retrigger &&
        !confirm_yes_no(kwl_main_window(), "Warning",
                        "Acquisition will be aborted.  Are you sure you want to restart this measurement?")) {
      return;
    }
    const int state = query_acquisition_state(*plot, true);
    if (state == STATE_FAILED || keep) {
      flags |= VXL_NO_DIALOG;
    } else {
      plot->close();
      flags |= VXL_NO_DIALOG | VXL_INTO_SELECTED_PLOT;
    }
  } else if (!keep && !close_source(plot, "close this plot")) {
    return;
  }
  const STORE_VIEW view(preset);
  call_acquire_entry(driver, with_preset ? &view : nullptr, flags, nullptr, -1);
}
