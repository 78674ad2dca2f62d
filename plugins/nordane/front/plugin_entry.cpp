// The plug-in's four exports: start-up binds the host's services and registers the driver,
// shut-down undoes it, and the acquire entry and the destroy callback run the requests.
#include "common/plugin_driver.h"
#include "nordane/front/acquire_entry.h"
#include "nordane/front/plugin_binding.h"
#include "nordane/host/host_binding.h"

namespace {

constexpr int INTERFACE_VERSION = 113;
constexpr int MENU_GROUP = 2;

PLUGIN_DRIVER driver;

}  // namespace

VXL_EXPORT bool VXL_CMD_acquire(VXL_ACQ* request, VXL_WINDOW parent, const VXL_STORE* preset, unsigned flags)
{
    return nordane_acquire(request, reinterpret_cast<UiWindow*>(parent), preset, flags);
}

VXL_EXPORT void VXL_destroy_thread_context(void* context)
{
    destroy_thread_context(context);
}

VXL_EXPORT int VXL_startup(VXL_LOOKUP_SERVICE lookup, const APP_FOLDERS* folders, VXL_USTIMER* timer)
{
    // A host that lacks a service is refused, not allowed to stop the program.
    if (!bind_nordane_host(lookup, folders, timer))
        return 0;
    return driver.start(nordane_binding.services.register_driver(nullptr, NORDANE_DRIVER_NAME, INTERFACE_VERSION,
                                                                 MENU_GROUP, 0, VXL_CMD_acquire))
               ? 1
               : 0;
}

VXL_EXPORT void VXL_shutdown()
{
    driver.stop(nordane_binding.services.unregister_driver);
}
