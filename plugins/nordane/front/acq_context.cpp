#include "nordane/front/acq_context.h"

#include "common/in_use_marks.h"
#include "common/unit_look.h"
#include "common/setup_refusal.h"
#include "core/text_helpers.h"
#include "nordane/host/host_binding.h"
#include "nordane/device/usb_device.h"
#include "platform/sys/thread_info.h"

#include <algorithm>
#include <cstdarg>
#include <new>

std::vector<DEVICE_LIST_ENTRY> scan_nordane_units(const char* guid, const char* model)
{
    std::vector<DEVICE_LIST_ENTRY> found;
    USBDEVICE unit;
    unit.device = std::make_unique<CCyDevice>(nullptr, guid, false);
    const int count = unit.device->device_count();
    for (int i = 0; i < count && static_cast<int>(found.size()) < DEVICE_LIST_SIZE; ++i) {
        if (!unit.device->open_unclaimed(static_cast<uint8_t>(i)))
            continue;
        char text[128];
        unit.serial_text(text, sizeof text);
        const std::string all = text;
        const size_t blank = all.find(' ');
        const std::string serial = all.substr(0, blank);
        bool in_use = false;
        {
            const UNIT_LOOK look(*unit.device, serial);
            in_use = look.state() == UNIT_LOOK::IN_USE;
            const bool answers =
                look.state() == UNIT_LOOK::CLAIMED && unit.device->set_alt_interface(1) && unit.is_open();
            const bool unasked = look.state() == UNIT_LOOK::FREE_UNASKED || look.state() == UNIT_LOOK::REFUSED;
            if (serial.empty() || !(in_use || answers || unasked))
                continue;
        }
        DEVICE_LIST_ENTRY& entry = found.emplace_back();
        const std::string name = device_entry(model, serial, blank == std::string::npos ? "" : all.substr(blank + 1));
        safe_sprintf(entry.name, sizeof entry.name, "%s", name.c_str());
        entry.in_use = in_use;
    }
    return found;
}

ACQ_CONTEXT::ACQ_CONTEXT(uint32_t request_flags) : flags(request_flags), yes_default((request_flags & 0x10) != 0)
{
    // Every change goes through the entries, so the option file keeps the texts as set.
    option_store.write_from_variables = false;
    if (flags & 0x1)
        option_store.report_errors_to(nordane_host.failure_printf);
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

namespace {

void report_list_change(const char* line) { nordane_host.debug_printf("%s", line); }

}  // namespace

void ACQ_CONTEXT::enumerate_devices(const char* guid, const char* model)
{
    const std::vector<DEVICE_LIST_ENTRY> found = scan_nordane_units(guid, model);
    DEVICE_LIST_ENTRY fresh[DEVICE_LIST_SIZE];
    std::copy(found.begin(), found.end(), fresh);
    note_unseen_holders(fresh);
    std::lock_guard hold(device_lock);
    if (merge_device_scan(device_list, fresh, true, report_list_change))
        list_changed = true;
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
    std::vector<std::string> list;
    for (const DEVICE_LIST_ENTRY& entry : device_list)
        list.push_back(device_list_text(entry));
    return list;
}

bool ACQ_CONTEXT::refresh_in_use_marks()
{
    return refresh_listed_marks(
        {device_lock, device_list, true, report_list_change, list_changed, [this] { return live_thread_active > 0; }});
}

void ACQ_CONTEXT::select_device(const char* entry_text)
{
    safe_sprintf(selected_device, sizeof selected_device, "%s", entry_text);
    const std::optional<DEVICE_ENTRY_PARTS> parts = split_device_entry(entry_text);
    if (!parts || !settings)
        return;
    const std::string& options = parts->options;
    option_store.put("Instrument", parts->model.c_str());
    option_store.put("Device ID", parts->serial.c_str());
    option_store.put("Options", options.c_str());
    if (options.find("JL1") != std::string::npos)
        option_store.put("ADC Clock", "78.050040E6");
    else if (options.find("W76") != std::string::npos)
        option_store.put("ADC Clock", "76.050E6");
}

void ACQ_CONTEXT::report_error(uint32_t report_flags, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    report_setup_refusal(report_flags, nordane_host.failure_printf, dialog, fmt, args);
    va_end(args);
}
