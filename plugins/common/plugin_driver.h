// The driver a plug-in registers with the host at start-up: while it is registered the process's
// DSP library is started for the plug-in, and shut-down undoes both.
#pragma once

#include "vxl/vxl.h"

// The export mark of a plug-in's entries: C names the host finds in the module.
#define VXL_EXPORT extern "C" __attribute__((visibility("default")))

class PLUGIN_DRIVER {
public:
    // Keeps the driver the host registered and starts the DSP library; false (nothing kept) when
    // the host registered none.
    bool start(DRIVER_RECORD* registered);
    // Stops the DSP library and unregisters the driver through the host; false when none is kept.
    bool stop(VX_unregister_driver_fn unregister);

private:
    DRIVER_RECORD* driver = nullptr;
};
