// Stand-ins for the services of the plug-in host and the output commands until those are part
// of the program. A command chosen from a menu or key says that it is not
// available; services that start-up and the main loop call do the least that keeps the
// program's state sound.
#include "core/reporting.h"
#include "shell/output_services.h"
#include "shell/plugin_host_services.h"

namespace {

void not_available(const char* command)
{
    VX_user_error_printf("%s is not available in this version", command);
}

}  // namespace

void acquisition_options_dialog() { not_available("The acquisition options dialog"); }

bool save_image_or_vxm(int, const char*)
{
    not_available("Saving images and measurement files");
    return false;
}
void copy_window() { not_available("Copying the image to the clipboard"); }
void print_window() { not_available("Printing"); }
int choose_color_async(uint32_t*)
{
    not_available("The colour chooser");
    return 0;
}
void edit_selected_trace_color() { not_available("The colour chooser"); }
