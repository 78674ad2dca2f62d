// The instruments attached over USB: each with its list text and whether someone holds it.
#pragma once

#include "calvaro/acq_context.h"

#include <vector>

std::vector<FOUND_DEVICE> scan_usb_devices();
