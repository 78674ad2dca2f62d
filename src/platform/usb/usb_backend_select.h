// The process's USB back-end, chosen once: the simulator module when VARNEX_SIMULATE names
// devices, else libusb.
#pragma once

#include "platform/usb/usb_backend.h"
#include "platform/usb/usb_simulator.h"

#include <string>
#include <vector>

// Starts the back-end on the first call and returns it on every call. The classes give the
// simulator its devices' IDs. Null when no back-end could start (then no device is listed);
// `failure` receives the reason on the first call only.
const USB_BACKEND* usb_backend_start(const std::vector<USB_CLASS_IDS>& classes, std::string& failure);

// The simulator's control table while the simulator is the back-end, else null.
const USB_SIM_CONTROL* usb_simulator_control();

// Where the simulator module is loaded from; by default beside the running program.
void set_usb_simulator_path(const std::string& path);
