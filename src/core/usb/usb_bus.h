// The USB back-end that the device layer of this module runs on: started on first use with the
// device table's classes (the simulator takes its devices' IDs from them). A back-end that cannot
// start is reported once as a failure, and then no device is listed.
#pragma once

#include "platform/usb/usb_backend.h"

#include <string>
#include <vector>

// The back-end, or null when none could start.
const USB_BACKEND* usb_bus();

// Whether a device's stream waits for its reader: true on the simulator, whose units make their
// data when it is asked for, false on real hardware, whose FIFO fills on while the host is late.
// A reader that hands a stream on to other threads may then wait for them rather than drop data.
bool usb_stream_waits_for_reader();

// What the simulated device at a bus-port path (CCyDevice::device_name) has to say about its
// stream that just ended (how much slower than real time the simulator was let make it), once;
// empty on real hardware.
std::string usb_simulator_note(const char* path);

// The IDs the device table lists for an interface class GUID, and the class's name ("" when the
// table does not know the GUID).
std::vector<USB_ID> usb_class_ids(const std::string& guid, std::string* name = nullptr);
