// The serial ports the system has, from sysfs: every entry of <root>/class/tty that belongs to a
// device, with the USB vendor and product of the device it hangs off (0 when it is no USB device)
// and a description (the USB product text, else the driver's name). Legacy UARTs that report no
// port type are left out: they name hardware that is not there.
#pragma once

#include <string>
#include <vector>

struct SERIAL_PORT_INFO {
    std::string device;        // "/dev/ttyUSB0"
    std::string description;
    int vendor_id = 0;
    int product_id = 0;
};

// The sysfs root, "/sys" unless tests set another.
extern std::string serial_sysfs_root;

// Sorted by device path.
std::vector<SERIAL_PORT_INFO> list_serial_ports();
