// The Nordane tests run the plug-in against the simulated 6640A on the simulator's bus with a
// virtual clock; the plug-in's waits read a virtual clock of their own, and the retries of a busy
// claim wait on none. Each test plugs the units
// it needs under serial numbers of its own, with a scenario written for it.
#pragma once

#include "nordane/device/usb_device.h"
#include "platform/sys/instance_lock.h"
#include "platform/usb/usb_simulator.h"

#include <memory>
#include <string>
#include <vector>

// The simulator's control table (the bus is started on first use).
const USB_SIM_CONTROL& nordane_sim();

// What another program's run holds of a unit: its claim by name and the unit's interface, which
// the run streams from. Without the name it is a program of another account, whose claims this
// program cannot see.
struct HELD_UNIT {
    std::unique_ptr<INSTANCE_LOCK> claim;
    USBDEVICE device;
};
std::unique_ptr<HELD_UNIT> held_by_another_run(const char* serial, bool name_seen = true);

// What reached a unit since the last call.
USB_SIM_TRAFFIC traffic_of(const char* serial);

// The host's messages while a HOST_RECORDER lives: "F:" failures, "W:" warnings, "S:" status,
// "D:" debug, and the virtual clock; the common data folder is the shipped data's.
class HOST_RECORDER {
public:
    HOST_RECORDER();
    ~HOST_RECORDER();
    HOST_RECORDER(const HOST_RECORDER&) = delete;
    HOST_RECORDER& operator=(const HOST_RECORDER&) = delete;

    // Whether a line of the kind ('F', 'W', 'S', 'D') contains the text.
    bool has(char kind, const std::string& text) const;
    std::string dump() const;
    int count(char kind) const;

    std::vector<std::string> lines;
};

// Plugs a unit ("60101.000123" or "60101.000123+W76") with a scenario (its lines) for the life
// of the object.
class PLUGGED_UNIT {
public:
    explicit PLUGGED_UNIT(std::string text, const std::string& scenario = "");
    ~PLUGGED_UNIT();
    PLUGGED_UNIT(const PLUGGED_UNIT&) = delete;
    PLUGGED_UNIT& operator=(const PLUGGED_UNIT&) = delete;
    const std::string text;
};

// A file of the given bytes in the test's temporary folder.
std::string write_temp_file(const std::string& name, const std::vector<uint8_t>& bytes);

// A configuration file as the instrument's design would come: header, dummy and sync words,
// the design's length and the design (named `design`) of `design_length` bytes.
std::vector<uint8_t> test_bitstream(const std::string& design, uint32_t design_length);
