#include "platform/serial/serial_port_list.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

std::string serial_sysfs_root = "/sys";

namespace {

// The first line of a sysfs attribute file; empty when there is none.
std::string attribute(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

int hex_attribute(const fs::path& file)
{
    const std::string text = attribute(file);
    return text.empty() ? 0 : static_cast<int>(std::strtol(text.c_str(), nullptr, 16));
}

// The USB device above a device folder: the nearest parent that holds idVendor, not above root.
fs::path usb_device_of(fs::path device, const fs::path& root)
{
    std::error_code error;
    for (; !device.empty() && device != device.root_path(); device = device.parent_path()) {
        if (fs::exists(device / "idVendor", error) && fs::exists(device / "idProduct", error))
            return device;
        if (device == root)
            break;
    }
    return {};
}

}  // namespace

std::vector<SERIAL_PORT_INFO> list_serial_ports()
{
    std::vector<SERIAL_PORT_INFO> ports;
    std::error_code error;
    const fs::path root = fs::weakly_canonical(serial_sysfs_root, error);
    for (const fs::directory_entry& entry : fs::directory_iterator(root / "class" / "tty", error)) {
        std::error_code ignored;
        const fs::path link = entry.path() / "device";
        if (!fs::exists(link, ignored))
            continue;   // virtual terminals and pseudo-terminals have no device
        const fs::path device = fs::canonical(link, ignored);
        if (ignored)
            continue;
        const fs::path type_file = entry.path() / "type";
        if (fs::exists(type_file, ignored) && attribute(type_file) == "0")
            continue;
        SERIAL_PORT_INFO port;
        port.device = "/dev/" + entry.path().filename().string();
        const fs::path driver = fs::canonical(device / "driver", ignored);
        if (const fs::path usb = usb_device_of(device, root); !usb.empty()) {
            port.vendor_id = hex_attribute(usb / "idVendor");
            port.product_id = hex_attribute(usb / "idProduct");
            port.description = attribute(usb / "product");
        }
        if (port.description.empty() && !driver.empty())
            port.description = driver.filename().string();
        ports.push_back(port);
    }
    std::sort(ports.begin(), ports.end(),
              [](const SERIAL_PORT_INFO& a, const SERIAL_PORT_INFO& b) { return a.device < b.device; });
    return ports;
}
