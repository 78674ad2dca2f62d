#include "core/usb/usb_device_table.h"

#include "core/reporting.h"
#include "platform/sys/app_folders.h"
#include "platform/sys/xdg_folders.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

namespace {

std::string bare_guid(const std::string& guid)
{
    std::string out;
    for (const char c : guid) {
        if (c != '{' && c != '}')
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

bool is_guid(const std::string& text)
{
    const std::string g = bare_guid(text);
    if (text.size() != 38 || text.front() != '{' || text.back() != '}' || g.size() != 36)
        return false;
    for (size_t i = 0; i < g.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? g[i] != '-' : !std::isxdigit(static_cast<unsigned char>(g[i])))
            return false;
    }
    return true;
}

bool read_id(const std::string& text, uint16_t& id)
{
    if (text.empty() || text.size() > 4)
        return false;
    unsigned value = 0;
    for (const char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
        value = value * 16 + static_cast<unsigned>(std::stoi(std::string(1, c), nullptr, 16));
    }
    id = static_cast<uint16_t>(value);
    return true;
}

std::vector<USB_TABLE_ENTRY> read_table(const std::string& path)
{
    std::vector<USB_TABLE_ENTRY> entries;
    std::ifstream in(path);
    std::string line, first_bad;
    int bad = 0;
    for (int number = 1; std::getline(in, line); ++number) {
        USB_TABLE_ENTRY entry;
        std::string reason;
        if (parse_usb_table_line(line, entry, reason)) {
            entries.push_back(entry);
        } else if (!reason.empty()) {
            VX_debug_printf("%s line %d skipped: %s", path.c_str(), number, reason.c_str());
            if (bad++ == 0)
                first_bad = "line " + std::to_string(number) + ": " + reason;
        }
    }
    // One warning per file: warnings that follow each other closely are dropped.
    if (bad)
        VX_warning_printf("%s: %d line(s) skipped, %s", path.c_str(), bad, first_bad.c_str());
    return entries;
}

}  // namespace

bool same_guid(const std::string& a, const std::string& b) { return bare_guid(a) == bare_guid(b); }

bool parse_usb_table_line(const std::string& line, USB_TABLE_ENTRY& entry, std::string& reason)
{
    reason.clear();
    std::istringstream words(line);
    std::string guid, ids;
    if (!(words >> guid) || guid[0] == '#')
        return false;
    if (!is_guid(guid)) {
        reason = "not a class GUID: " + guid;
        return false;
    }
    const size_t colon = (words >> ids) ? ids.find(':') : std::string::npos;
    if (colon == std::string::npos || !read_id(ids.substr(0, colon), entry.vendor_id) ||
        !read_id(ids.substr(colon + 1), entry.product_id)) {
        reason = "expected vendor:product IDs in hexadecimal after the GUID";
        return false;
    }
    std::getline(words >> std::ws, entry.name);
    while (!entry.name.empty() && std::isspace(static_cast<unsigned char>(entry.name.back())))
        entry.name.pop_back();
    if (entry.name.empty()) {
        reason = "the device's name is missing";
        return false;
    }
    entry.guid = guid;
    return true;
}

std::vector<USB_TABLE_ENTRY> load_usb_device_table(const std::string& shipped_path, const std::string& user_path)
{
    std::vector<USB_TABLE_ENTRY> table = read_table(shipped_path);
    const std::vector<USB_TABLE_ENTRY> user = read_table(user_path);
    for (const USB_TABLE_ENTRY& u : user) {
        table.erase(std::remove_if(table.begin(), table.end(),
                                   [&](const USB_TABLE_ENTRY& e) { return same_guid(e.guid, u.guid); }),
                    table.end());
    }
    table.insert(table.end(), user.begin(), user.end());
    return table;
}

const std::vector<USB_TABLE_ENTRY>& usb_device_table()
{
    static const std::vector<USB_TABLE_ENTRY> table = [] {
        const std::string config = xdg_config_home();
        return load_usb_device_table(shipped_data_folder("Varnex") + "usb_devices.txt",
                                     config.empty() ? std::string() : config + "varnex/usb_devices.txt");
    }();
    return table;
}
