// Starting a driver: the one host call that creates a request, hands it to the driver's acquire
// entry and, when no run took the request over, cancels what was left initialised and deletes
// it. Main thread.
#pragma once

#include "vxl/vxl.h"

struct SCRIPT_SLOT;

// The flags the host adds to every acquire call.
unsigned host_acquire_flags();

// Calls the driver's acquire entry with a new request; the result of the entry. "Out of memory"
// when no request can be made.
bool call_acquire_entry(DRIVER_RECORD* driver, const VXL_STORE* preset, unsigned flags, SCRIPT_SLOT* script,
                        int script_value);

// Starts the driver from a menu or hot key (nothing for null).
void invoke_driver(DRIVER_RECORD* driver, unsigned low_flags);
