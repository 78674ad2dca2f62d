// The USB back-end over libusb-1.0: asynchronous transfers completed by one event thread, which
// is joined before the module holding it unloads.
#pragma once

#include "platform/usb/usb_backend.h"

#include <string>

// Starts libusb and its event thread; null with the reason when libusb cannot start.
const USB_BACKEND* libusb_backend_start(std::string& failure);
