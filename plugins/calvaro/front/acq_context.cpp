#include "calvaro/front/acq_context.h"

#include "calvaro/device/device_scan.h"
#include "calvaro/host/host_binding.h"
#include "calvaro/front/intref_link.h"
#include "calvaro/intref/intref_module.h"
#include "core/message_boxes.h"
#include "core/text_helpers.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>

#include <strings.h>

ACQ_CONTEXT::ACQ_CONTEXT(uint32_t request_flags)
    : flags(request_flags), yes_default((request_flags & 0x10) != 0),
      intref(std::make_unique<INTREF_MODULE>(settings, [this] { return intref_link_running(this); }))
{
    // Every change goes through the entries, so the option file keeps the texts as set.
    option_store.write_from_variables = false;
    create_settings();
    calvaro_host.debug_printf("   Acq context %p created\n", static_cast<void*>(this));
}

ACQ_CONTEXT::~ACQ_CONTEXT()
{
    intref.reset();
    free_settings();
    calvaro_host.debug_printf("   Acq context %p destroyed\n", static_cast<void*>(this));
}

bool ACQ_CONTEXT::create_settings()
{
    settings.reset(new (std::nothrow) ACQ_SETTINGS(option_store));
    return settings != nullptr;
}

void ACQ_CONTEXT::free_settings()
{
    settings.reset();
}

bool ACQ_CONTEXT::find_device(const DEVICE_LIST_ENTRY* list, const char* name,
                              const DEVICE_LIST_ENTRY** free_entry) const
{
    for (int i = 0; i < DEVICE_LIST_SIZE; ++i) {
        if (list[i].name[0] == '\0') {
            if (free_entry && !*free_entry)
                *free_entry = &list[i];
            continue;
        }
        if (std::strcmp(list[i].name, name) == 0)
            return true;
    }
    return false;
}

void ACQ_CONTEXT::enumerate_devices()
{
    std::vector<FOUND_DEVICE> found = calvaro_device_scan();
    if (found.size() > DEVICE_LIST_SIZE)
        found.resize(DEVICE_LIST_SIZE);
    DEVICE_LIST_ENTRY fresh[DEVICE_LIST_SIZE];
    for (size_t i = 0; i < found.size(); ++i) {
        safe_sprintf(fresh[i].name, sizeof fresh[i].name, "%s", found[i].entry.c_str());
        fresh[i].in_use = found[i].in_use;
    }
    {
        std::lock_guard<std::mutex> hold(device_lock);
        for (DEVICE_LIST_ENTRY& old : device_list) {
            if (old.name[0] != '\0' && !find_device(fresh, old.name, nullptr)) {
                calvaro_host.debug_printf("   Removed %s from device list\n", old.name);
                old = DEVICE_LIST_ENTRY{};
                device_list_changed = true;
            }
        }
        for (const DEVICE_LIST_ENTRY& entry : fresh) {
            const DEVICE_LIST_ENTRY* free_entry = nullptr;
            if (entry.name[0] == '\0' || find_device(device_list, entry.name, &free_entry) || !free_entry)
                continue;
            *const_cast<DEVICE_LIST_ENTRY*>(free_entry) = entry;
            calvaro_host.debug_printf("   Added %s to device list\n", entry.name);
            device_list_changed = true;
        }
    }
    --live_thread_active;
}

void ACQ_CONTEXT::enumerate_or_wait()
{
    int idle = 0;
    if (live_thread_active.compare_exchange_strong(idle, 1)) {
        enumerate_devices();
        return;
    }
    while (live_thread_active.load() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

std::vector<DEVICE_LIST_ENTRY> ACQ_CONTEXT::device_list_copy(bool* changed)
{
    std::lock_guard<std::mutex> hold(device_lock);
    if (changed) {
        *changed = device_list_changed;
        device_list_changed = false;
    }
    return std::vector<DEVICE_LIST_ENTRY>(device_list, device_list + DEVICE_LIST_SIZE);
}

void ACQ_CONTEXT::select_device(const char* entry_text)
{
    safe_sprintf(selected_device, sizeof selected_device, "%s", entry_text);
    const std::string text = entry_text;
    const size_t open = text.find(" (");
    if (open == std::string::npos || !settings)
        return;
    const std::string model = text.substr(0, open);
    const size_t close = text.rfind(')');
    std::string inside = text.substr(open + 2, close == std::string::npos || close < open + 2
                                                   ? std::string::npos
                                                   : close - open - 2);
    const size_t blank = inside.find(' ');
    const std::string serial = inside.substr(0, blank);
    const std::string options = blank == std::string::npos ? "" : inside.substr(blank + 1);
    option_store.put("Device ID", serial.c_str());
    option_store.put("Options", options.c_str());
    option_store.put("Instrument", strcasecmp(model.c_str(), PRODUCT_MODEL) == 0 ? INSTRUMENT_NAME : model.c_str());
}

void ACQ_CONTEXT::report_error(uint32_t report_flags, const char* fmt, ...)
{
    char text[256];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    if (report_flags & 0x1)
        calvaro_host.failure_printf("Error: %s", text);
    else
        owned_message_box_printf(acq_dialog, "Error", "%s", text);
}
