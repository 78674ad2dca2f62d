// The module's exported entry points: the bus as a USB_BACKEND table, and its control table.
#include "model_registry.h"
#include "sim/usb/sim_bus.h"

#include <cstdio>

namespace {

using usbsim::the_bus;

int sim_list(const USB_ID* ids, int id_count, USB_DEVICE_ENTRY* out, int max)
{
    return the_bus().list(ids, id_count, out, max);
}

USB_HANDLE* sim_open(const char* path) { return the_bus().open(path); }
int sim_claim(USB_HANDLE* handle, char* refusal, size_t refusal_size)
{
    std::string why;
    const int claim = the_bus().claim(handle, &why);
    if (refusal_size > 0)
        std::snprintf(refusal, refusal_size, "%s", why.c_str());
    return claim;
}

void sim_close(USB_HANDLE* handle) { the_bus().close(handle); }

int sim_get_descriptor(USB_HANDLE* handle, uint8_t type, uint8_t index, uint16_t, uint8_t* buffer, int length, unsigned)
{
    return the_bus().get_descriptor(handle, type, index, buffer, length);
}

int sim_get_alt_setting(USB_HANDLE* handle, uint8_t) { return the_bus().get_alt_setting(handle); }

int sim_set_alt_setting(USB_HANDLE* handle, uint8_t, uint8_t alt_setting)
{
    return the_bus().set_alt_setting(handle, alt_setting);
}

int sim_submit(USB_TRANSFER* t) { return the_bus().submit(t); }
void sim_cancel(USB_TRANSFER* t) { the_bus().cancel(t); }
int sim_abort_endpoint(USB_HANDLE* handle, uint8_t endpoint) { return the_bus().abort_endpoint(handle, endpoint); }
int sim_wait(USB_TRANSFER* t, int64_t timeout_ms) { return the_bus().wait(t, timeout_ms); }
int sim_clear_halt(USB_HANDLE* handle, uint8_t endpoint) { return the_bus().clear_halt(handle, endpoint); }
int sim_reset_port(USB_HANDLE* handle) { return the_bus().reset_port(handle); }
int sim_speed(USB_HANDLE*) { return 2; }

void sim_versions(uint32_t* driver, uint32_t* stack)
{
    *driver = 0x00010000;
    *stack = 0;
}

int sim_add_hotplug(USB_HOTPLUG_FN fn, void* user) { return the_bus().add_hotplug(fn, user); }
void sim_remove_hotplug(int id) { the_bus().remove_hotplug(id); }

const USB_BACKEND SIM_BACKEND = {
    "simulator",     sim_list,          sim_open,  sim_claim,          sim_close,          sim_get_descriptor, sim_get_alt_setting,
    sim_set_alt_setting, sim_submit,    sim_cancel, sim_abort_endpoint, sim_wait,           sim_clear_halt,
    sim_reset_port,  sim_speed,         sim_versions, sim_add_hotplug,  sim_remove_hotplug,
};

int control_plug(const char* model, const char* serial, int descriptors)
{
    return the_bus().plug(model ? model : "", serial ? serial : "", descriptors).empty() ? 0 : -1;
}

int control_unplug(const char* serial) { return the_bus().unplug(serial ? serial : "") ? 0 : -1; }

int control_arm_fault(const char* serial, uint8_t endpoint, int fault, int count)
{
    return the_bus().arm_fault(serial ? serial : "", endpoint, fault, count) ? 0 : -1;
}

int64_t control_now_us() { return the_bus().now_us(); }

int control_traffic(const char* serial, USB_SIM_TRAFFIC* out)
{
    return out && the_bus().traffic(serial ? serial : "", out) ? 0 : -1;
}

int control_take_note(const char* path, char* text, size_t size)
{
    const std::string note = the_bus().take_note(path ? path : "");
    if (size > 0)
        std::snprintf(text, size, "%s", note.c_str());
    return static_cast<int>(note.size());
}

const USB_SIM_CONTROL SIM_CONTROL = {control_plug,   control_unplug,  control_arm_fault,
                                     control_now_us, control_traffic, control_take_note};

}  // namespace

extern "C" __attribute__((visibility("default"))) const USB_BACKEND* varnex_usbsim_start(
    const char* simulate, const USB_CLASS_IDS* classes, int class_count, char* failure, size_t failure_size)
{
    const std::string text = the_bus().start(simulate ? simulate : "", classes, class_count, usbsim::make_model);
    if (failure && failure_size)
        std::snprintf(failure, failure_size, "%s", text.c_str());
    return &SIM_BACKEND;
}

extern "C" __attribute__((visibility("default"))) const USB_SIM_CONTROL* varnex_usbsim_control() { return &SIM_CONTROL; }
