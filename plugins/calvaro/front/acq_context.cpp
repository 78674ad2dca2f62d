#include "calvaro/front/acq_context.h"

#include "calvaro/device/device_scan.h"
#include "calvaro/host/host_binding.h"
#include "calvaro/front/intref_link.h"
#include "calvaro/intref/intref_module.h"
#include "common/in_use_marks.h"
#include "common/setup_refusal.h"
#include "core/text_helpers.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <new>
#include <thread>

#include <strings.h>

namespace {

void report_list_change(const char* line) { calvaro_host.debug_printf("%s", line); }

}  // namespace

ACQ_CONTEXT::ACQ_CONTEXT(uint32_t request_flags)
    : flags(request_flags), yes_default((request_flags & 0x10) != 0),
      intref(std::make_unique<INTREF_MODULE>(settings, [this] { return intref_link_running(this); }))
{
    // Every change goes through the entries, so the option file keeps the texts as set.
    option_store.write_from_variables = false;
    if (flags & 0x1)
        option_store.report_errors_to(calvaro_host.failure_printf);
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
    note_unseen_holders(fresh);
    {
        std::lock_guard<std::mutex> hold(device_lock);
        if (merge_device_scan(device_list, fresh, false, report_list_change))
            device_list_changed = true;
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

bool ACQ_CONTEXT::refresh_in_use_marks()
{
    return refresh_listed_marks({device_lock, device_list, false, report_list_change, device_list_changed,
                                 [this] { return live_thread_active.load() > 0; }});
}

void ACQ_CONTEXT::select_device(const char* entry_text)
{
    safe_sprintf(selected_device, sizeof selected_device, "%s", entry_text);
    const std::optional<DEVICE_ENTRY_PARTS> parts = split_device_entry(entry_text);
    if (!parts || !settings)
        return;
    const char* model = parts->model.c_str();
    option_store.put("Device ID", parts->serial.c_str());
    option_store.put("Options", parts->options.c_str());
    option_store.put("Instrument", strcasecmp(model, PRODUCT_MODEL) == 0 ? INSTRUMENT_NAME : model);
}

void ACQ_CONTEXT::report_error(uint32_t report_flags, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    report_setup_refusal(report_flags, calvaro_host.failure_printf, acq_dialog, fmt, args);
    va_end(args);
}
