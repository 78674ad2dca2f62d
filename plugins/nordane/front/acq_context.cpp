#include "nordane/front/acq_context.h"

#include "core/message_boxes.h"
#include "core/text_helpers.h"
#include "nordane/host/host_binding.h"
#include "nordane/device/usb_device.h"
#include "platform/sys/device_claim.h"
#include "platform/sys/thread_info.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include <strings.h>

std::vector<std::string> scan_nordane_units(const char* guid, const char* model)
{
    std::vector<std::string> found;
    USBDEVICE unit;
    unit.device = std::make_unique<CCyDevice>(nullptr, guid, false);
    const int count = unit.device->device_count();
    for (int i = 0; i < count && static_cast<int>(found.size()) < DEVICE_LIST_SIZE; ++i) {
        if (!unit.device->open(static_cast<uint8_t>(i)) || !unit.device->set_alt_interface(1) || !unit.is_open())
            continue;
        char text[128];
        unit.serial_text(text, sizeof text);
        const std::string all = text;
        const size_t blank = all.find(' ');
        const std::string serial = all.substr(0, blank);
        const std::string options = blank == std::string::npos ? "" : all.substr(blank + 1);
        if (serial.empty() || device_claimed(serial))
            continue;
        char entry[DEVICE_TEXT_SIZE];
        if (options.empty())
            safe_sprintf(entry, sizeof entry, "%s (%s)", model, serial.c_str());
        else
            safe_sprintf(entry, sizeof entry, "%s (%s %s)", model, serial.c_str(), options.c_str());
        found.emplace_back(entry);
    }
    return found;
}

ACQ_CONTEXT::ACQ_CONTEXT(uint32_t request_flags) : flags(request_flags), yes_default((request_flags & 0x10) != 0)
{
    // Every change goes through the entries, so the option file keeps the texts as set.
    option_store.write_from_variables = false;
    create_settings();
    nordane_host.debug_printf("   Acq context %p created\n", static_cast<void*>(this));
}

ACQ_CONTEXT::~ACQ_CONTEXT()
{
    wait_for_enumeration();
    if (enum_thread.joinable())
        enum_thread.join();
    free_settings();
    nordane_host.debug_printf("   Acq context %p destroyed\n", static_cast<void*>(this));
}

bool ACQ_CONTEXT::create_settings()
{
    settings.reset(new (std::nothrow) NORDANE_SETTINGS(option_store));
    return settings != nullptr;
}

void ACQ_CONTEXT::free_settings() { settings.reset(); }

bool ACQ_CONTEXT::find_device_entry(const char (*list)[DEVICE_TEXT_SIZE], const char* text, int* free_entry) const
{
    for (int i = 0; i < DEVICE_LIST_SIZE; ++i) {
        if (list[i][0] == '\0') {
            if (free_entry && *free_entry < 0)
                *free_entry = i;
            continue;
        }
        if (strcasecmp(list[i], text) == 0)
            return true;
    }
    return false;
}

void ACQ_CONTEXT::enumerate_devices(const char* guid, const char* model)
{
    const std::vector<std::string> found = scan_nordane_units(guid, model);
    char fresh[DEVICE_LIST_SIZE][DEVICE_TEXT_SIZE] = {};
    for (size_t i = 0; i < found.size(); ++i)
        safe_sprintf(fresh[i], DEVICE_TEXT_SIZE, "%s", found[i].c_str());
    std::lock_guard hold(device_lock);
    for (char* old : device_list) {
        if (old[0] != '\0' && !find_device_entry(fresh, old, nullptr)) {
            nordane_host.debug_printf("   Removed %s from device list\n", old);
            old[0] = '\0';
            list_changed = true;
        }
    }
    for (const char* entry : fresh) {
        int free_entry = -1;
        if (entry[0] == '\0' || find_device_entry(device_list, entry, &free_entry) || free_entry < 0)
            continue;
        safe_sprintf(device_list[free_entry], DEVICE_TEXT_SIZE, "%s", entry);
        nordane_host.debug_printf("   Added %s to device list\n", entry);
        list_changed = true;
    }
}

void ACQ_CONTEXT::enumeration_passes()
{
    set_thread_name("Device enum thread", CALLING_THREAD);
    for (;;) {
        enumerate_devices(NORDANE_GUID, NORDANE_MODEL);
        std::lock_guard hold(device_lock);
        if (!pass_queued) {
            --live_thread_active;
            enumeration_done.notify_all();
            return;
        }
        pass_queued = false;
    }
}

void ACQ_CONTEXT::start_device_enum()
{
    {
        std::lock_guard hold(device_lock);
        if (live_thread_active > 0) {
            pass_queued = true;
            return;
        }
        ++live_thread_active;
    }
    if (enum_thread.joinable())
        enum_thread.join();
    enum_thread = std::thread([this] { enumeration_passes(); });
}

bool ACQ_CONTEXT::enumeration_running()
{
    std::lock_guard hold(device_lock);
    return live_thread_active > 0;
}

void ACQ_CONTEXT::wait_for_enumeration()
{
    std::unique_lock hold(device_lock);
    enumeration_done.wait(hold, [this] { return live_thread_active == 0; });
}

void ACQ_CONTEXT::enumerate_or_wait()
{
    {
        std::unique_lock hold(device_lock);
        if (live_thread_active > 0) {
            enumeration_done.wait(hold, [this] { return live_thread_active == 0; });
            return;
        }
        ++live_thread_active;
    }
    enumerate_devices(NORDANE_GUID, NORDANE_MODEL);
    std::lock_guard hold(device_lock);
    --live_thread_active;
    enumeration_done.notify_all();
}

std::vector<std::string> ACQ_CONTEXT::device_list_copy(bool* changed)
{
    std::lock_guard hold(device_lock);
    if (changed) {
        *changed = list_changed;
        list_changed = false;
    }
    return std::vector<std::string>(std::begin(device_list), std::end(device_list));
}

void ACQ_CONTEXT::select_device(const char* entry_text)
{
    safe_sprintf(selected_device, sizeof selected_device, "%s", entry_text);
    const std::string text = entry_text;
    const size_t open = text.find(" (");
    if (open == std::string::npos || !settings)
        return;
    const size_t close = text.rfind(')');
    const std::string inside =
        text.substr(open + 2, close == std::string::npos || close < open + 2 ? std::string::npos : close - open - 2);
    const size_t blank = inside.find(' ');
    const std::string options = blank == std::string::npos ? "" : inside.substr(blank + 1);
    option_store.put("Instrument", text.substr(0, open).c_str());
    option_store.put("Device ID", inside.substr(0, blank).c_str());
    option_store.put("Options", options.c_str());
    if (options.find("JL1") != std::string::npos)
        option_store.put("ADC Clock", "78.050040E6");
    else if (options.find("W76") != std::string::npos)
        option_store.put("ADC Clock", "76.050E6");
}

void ACQ_CONTEXT::report_error(uint32_t report_flags, const char* fmt, ...)
{
    char text[256];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    if (report_flags & 0x1)
        nordane_host.failure_printf("Error: %s", text);
    else
        owned_message_box_printf(dialog, "Error", "%s", text);
}
