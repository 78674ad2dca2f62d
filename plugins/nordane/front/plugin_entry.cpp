// The plug-in's four exports: start-up binds the host's services and registers the driver,
// shut-down undoes it, and the acquire entry and the destroy callback run the requests.
#include "nordane/front/acquire_entry.h"
#include "nordane/front/plugin_binding.h"
#include "nordane/host/host_binding.h"
#include "platform/dsp/startup.h"

#define VXL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int INTERFACE_VERSION = 113;
constexpr int MENU_GROUP = 2;

DRIVER_RECORD* driver = nullptr;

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
    driver = nordane_binding.services.register_driver(nullptr, NORDANE_DRIVER_NAME, INTERFACE_VERSION, MENU_GROUP, 0,
                                                      VXL_CMD_acquire);
    if (!driver)
        return 0;
    DSP_startup();
    return 1;
}

VXL_EXPORT void VXL_shutdown()
{
    if (!driver)
        return;
    DSP_shutdown();
    nordane_binding.services.unregister_driver(driver);
    driver = nullptr;
}
