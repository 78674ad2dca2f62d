#include "nordane/front/plugin_binding.h"

#include "core/dialog_store.h"
#include "core/store_view.h"
#include "nordane/front/acq_dialog.h"
#include "nordane/front/acquire_entry.h"
#include "nordane/host/host_binding.h"

namespace {

// The bound host's side of the acquire entry's and the dialog's seams.
const NORDANE_SERVICES& vx() { return nordane_binding.services; }
VXL_ACQ* acq(void* request) { return static_cast<VXL_ACQ*>(request); }

bool host_init(void* request, const char* driver, int channels, VXL_THREAD_PROC proc, void* context,
               VXL_DESTROY_CALLBACK destroy, uint32_t flags)
{
    return vx().init_acquisition(acq(request), driver, channels, proc, context, destroy, static_cast<int>(flags));
}
bool host_update(void* request, KVBASE& options)
{
    const STORE_VIEW view(options);
    return vx().update_acquisition_parameters(acq(request), &view);
}
bool host_save_script(UiWindow* owner, const char* driver, KVBASE& options)
{
    const STORE_VIEW view(options);
    return vx().save_acquisition_parameters(reinterpret_cast<VXL_WINDOW>(owner), driver, &view);
}
void host_start(void* request) { vx().start_acquisition(acq(request)); }
void host_cancel(void* request) { vx().cancel_acquisition(acq(request)); }

}  // namespace

bool bind_nordane_host(VXL_LOOKUP_SERVICE lookup, const APP_FOLDERS* folders, VXL_USTIMER* timer)
{
    if (!bind_nordane_services(lookup, folders, timer))
        return false;
    nordane_acquire_host.available_slots = vx().available_slots;
    nordane_acquire_host.init_acquisition = host_init;
    nordane_acquire_host.update_acquisition_parameters = host_update;
    nordane_acquire_host.start_acquisition = host_start;
    nordane_acquire_host.cancel_acquisition = host_cancel;
    nordane_acquire_host.option_folder = nordane_binding.local_data;
    nordane_dialog_host.common_folder = nordane_binding.common_data;
    nordane_dialog_host.save_acquisition_parameters = host_save_script;
    return true;
}
