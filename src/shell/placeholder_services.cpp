// Stand-ins for the services of the plug-in host and the output commands until those are part
// of the program. A command chosen from a menu or key says that it is not
// available; services that start-up and the main loop call do the least that keeps the
// program's state sound.
#include "core/reporting.h"
#include "core/time_text.h"
#include "shell/output_services.h"
#include "shell/plugin_host_services.h"
#include "settings/settings.h"

namespace {

void not_available(const char* command)
{
    VX_user_error_printf("%s is not available in this version", command);
}

}  // namespace

void load_drivers() { VX_debug_printf("No acquisition plug-ins\n"); }
void unload_drivers() {}
void invoke_driver(DRIVER_RECORD* driver, unsigned)
{
    if (driver)
        not_available("Starting an acquisition");
}
void retrigger_acquisition(int, bool) { not_available("Retriggering an acquisition"); }
void acquisition_options_dialog() { not_available("The acquisition options dialog"); }

bool save_image_or_vxm(int, const char*)
{
    not_available("Saving images and measurement files");
    return false;
}
void copy_window() { not_available("Copying the image to the clipboard"); }
void print_window() { not_available("Printing"); }
void export_to_stable32(int) { not_available("The Stable32 export"); }
void export_phase_text(int, bool, bool) { not_available("Exporting phase data"); }
void export_xdev_command() { not_available("Exporting xDEV traces"); }
void export_noise_trace_command() { not_available("Exporting noise traces"); }
void export_spur_table_command() { not_available("Exporting spur tables"); }
void export_integrated_noise_command() { not_available("Exporting integrated PN data"); }
int choose_color_async(uint32_t*)
{
    not_available("The colour chooser");
    return 0;
}
void edit_selected_trace_color() { not_available("The colour chooser"); }
void check_for_updates(bool manual, bool)
{
    if (manual)
        not_available("The update check");
    INI_last_update_check = mjd_now(nullptr);
}
