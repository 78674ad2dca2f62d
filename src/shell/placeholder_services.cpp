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

