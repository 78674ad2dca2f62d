#include "model/host/driver_calls.h"

#include <new>

#include "core/reporting.h"
#include "model/development_mode.h"
#include "model/host/acquisition_request.h"
#include "model/host/driver_registry.h"
#include "model/host/host_hooks.h"
#include "model/host/run_services.h"
#include "settings/settings.h"

unsigned host_acquire_flags() {
  unsigned flags = VXL_ALWAYS;
  if (INI_confirm_defaults) flags |= VXL_YES_DEFAULT;
  if (dev_mode) flags |= VXL_DEV_MODE;
  if (INI_debug_mode) flags |= VXL_DEBUG_MODE;
  return flags;
}

bool call_acquire_entry(DRIVER_RECORD* driver, const VXL_STORE* preset, unsigned flags, SCRIPT_SLOT* script,
                        int script_value) {
  if (driver == nullptr || driver->acquire == nullptr) return false;
  VXL_ACQ* request = new (std::nothrow) VXL_ACQ;
  if (request == nullptr) {
    VX_failure_printf("Out of memory");
    return false;
  }
  request->start_mjd = host_clock.mjd_now();
  request->script = script;
  request->script_value = script_value;
  request->in_acquire_entry = true;
  const bool accepted = driver->acquire(request, host_hooks.main_window, preset, flags | host_acquire_flags());
  request->in_acquire_entry = false;
  SOURCE* owner = request->channel_plots[0];
  if (owner != nullptr && owner->acq == request) {
    if (request->started) return accepted;   // the run owns the request now
    // Initialised but never started: the run is cancelled, which deletes the request.
    VX_cancel_acquisition(request);
    return false;
  }
  delete_request(request);
  return false;
}

void invoke_driver(DRIVER_RECORD* driver, unsigned low_flags) {
  if (driver == nullptr) return;
  call_acquire_entry(driver, nullptr, low_flags, nullptr, -1);
}
