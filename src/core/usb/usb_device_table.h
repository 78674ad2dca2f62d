// The table of USB device classes: each interface class GUID with the vendor:product IDs of its
// devices and a name. The program ships data/usb_devices.txt; the user's
// ~/.config/varnex/usb_devices.txt may list a class again, and then its lines replace the shipped
// ones for that class.
//
// A line: "{GUID} VVVV:PPPP Name"; IDs in hexadecimal, the name the rest of the line. Blank lines
// and lines starting with '#' are skipped; a line that does not read is reported and skipped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct USB_TABLE_ENTRY {
    std::string guid;   // as written, braces included
    uint16_t vendor_id = 0;
    uint16_t product_id = 0;
    std::string name;
};

// Reads one line; false with the reason when it does not read. Blank and comment lines are
// not entries: they answer false with an empty reason.
bool parse_usb_table_line(const std::string& line, USB_TABLE_ENTRY& entry, std::string& reason);

// The entries of the shipped file, with the user's classes replacing the shipped ones. A missing
// file is no error; each bad line is reported as a warning and skipped.
std::vector<USB_TABLE_ENTRY> load_usb_device_table(const std::string& shipped_path, const std::string& user_path);

// The process's table, read once from the shipped data folder and the user's config folder.
const std::vector<USB_TABLE_ENTRY>& usb_device_table();

// Whether two GUID texts name the same class (braces optional, case ignored).
bool same_guid(const std::string& a, const std::string& b);
