// The plug-in's five exports: start-up binds the host's services and registers the driver,
// shut-down undoes it, the acquire entry and the destroy callback run the requests, and the
// self-test entry checks an instrument.
#include "calvaro/front/acquire_entry.h"
#include "calvaro/front/engine_binding.h"
#include "calvaro/host/host_binding.h"
#include "calvaro/front/options_dialog.h"
#include "common/plugin_driver.h"
#include "core/debug_console.h"

#include <memory>

namespace {

constexpr int INTERFACE_VERSION = 0x80;
constexpr int MENU_GROUP = 1;

PLUGIN_DRIVER driver;

// The plug-in's own debug console, asked for like the program's (DEBUG_UCON).
constexpr const char* CONSOLE_NAME = "Calvaro_64.vxl";
constexpr const char* CONSOLE_HOST = "localhost";
constexpr uint16_t CONSOLE_PORT = 45101;
std::unique_ptr<UCON> console;

}  // namespace

VXL_EXPORT bool VXL_CMD_acquire(VXL_ACQ* request, VXL_WINDOW parent, const VXL_STORE* preset, unsigned flags)
{
    return calvaro_acquire(request, parent, preset, flags);
}

VXL_EXPORT void VXL_destroy_thread_context(void* context)
{
    calvaro_destroy_context(context);
}

VXL_EXPORT uint32_t VXL_BIST(void* target, uint32_t flags)
{
    return calvaro_self_test(target, flags);
}

VXL_EXPORT int VXL_startup(VXL_LOOKUP_SERVICE lookup, const APP_FOLDERS* folders, VXL_USTIMER* timer)
{
    console = std::make_unique<UCON>(CONSOLE_NAME, CONSOLE_HOST, CONSOLE_PORT);
    // A host that lacks a service is refused, not allowed to stop the program.
    if (!bind_host_services(lookup)) {
        console.reset();
        return 0;
    }
    set_option_folder(folders ? folders->LOCDATA : "");
    set_documents_folder(folders ? folders->COMDOCS : "");
    set_engine_timer(timer);
    if (!driver.start(calvaro_host.register_driver_ex(nullptr, CALVARO_DRIVER_NAME, INTERFACE_VERSION, MENU_GROUP, 0,
                                                      VXL_CMD_acquire, reinterpret_cast<VXL_EXTRA_ENTRY>(VXL_BIST)))) {
        console.reset();
        return 0;
    }
    load_wait_cursor();
    return 1;
}

VXL_EXPORT void VXL_shutdown()
{
    if (driver.stop(calvaro_host.unregister_driver))
        console.reset();
}
