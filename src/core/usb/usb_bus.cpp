#include "core/usb/usb_bus.h"

#include "core/reporting.h"
#include "core/usb/usb_device_table.h"
#include "platform/usb/usb_backend_select.h"

const USB_BACKEND* usb_bus()
{
    static const USB_BACKEND* const backend = [] {
        std::vector<USB_CLASS_IDS> classes;
        for (const USB_TABLE_ENTRY& e : usb_device_table())
            classes.push_back({e.name.c_str(), e.vendor_id, e.product_id});
        std::string failure;
        const USB_BACKEND* started = usb_backend_start(classes, failure);
        if (!failure.empty())
            VX_failure_printf("%s", failure.c_str());
        return started;
    }();
    return backend;
}

bool usb_stream_waits_for_reader()
{
    return usb_bus() != nullptr && usb_simulator_control() != nullptr;
}

std::string usb_simulator_note(const char* path)
{
    const USB_SIM_CONTROL* control = usb_bus() ? usb_simulator_control() : nullptr;
    if (!control || !path)
        return {};
    char text[1024];
    const int length = control->take_note(path, text, sizeof text);
    return length > 0 ? text : "";
}

std::vector<USB_ID> usb_class_ids(const std::string& guid, std::string* name)
{
    std::vector<USB_ID> ids;
    if (name)
        name->clear();
    for (const USB_TABLE_ENTRY& e : usb_device_table()) {
        if (!same_guid(e.guid, guid))
            continue;
        ids.push_back({e.vendor_id, e.product_id});
        if (name && name->empty())
            *name = e.name;
    }
    return ids;
}
