#include "platform/usb/libusb_backend.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <libusb.h>
#include <sys/utsname.h>

struct USB_HANDLE {
    libusb_device_handle* device;
    bool claimed;
    std::vector<USB_TRANSFER*> in_flight;   // a vector, so that a running stream allocates nothing
};

namespace {

constexpr int CLAIM_RETRIES = 10;
constexpr auto CLAIM_RETRY_PAUSE = std::chrono::milliseconds(2);

// The module's libusb context and its event thread. The thread is joined when the module
// unloads (the object's destructor), before libusb is left.
class LIBUSB_HOST {
public:
    bool start(std::string& failure)
    {
        const int rc = libusb_init(&context);
        if (rc != 0) {
            failure = std::string("USB unavailable: ") + libusb_strerror(static_cast<libusb_error>(rc));
            context = nullptr;
            return false;
        }
        events = std::thread([this] {
            while (!stopping.load()) {
                timeval tv{0, 100000};
                libusb_handle_events_timeout_completed(context, &tv, nullptr);
            }
        });
        if (libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG)) {
            libusb_hotplug_register_callback(
                context, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT, LIBUSB_HOTPLUG_NO_FLAGS,
                LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY, on_hotplug, this,
                &hotplug_handle);
        }
        return true;
    }

    ~LIBUSB_HOST()
    {
        if (!context)
            return;
        stopping = true;
        libusb_interrupt_event_handler(context);
        if (events.joinable())
            events.join();
        for (libusb_transfer* t : spares)
            libusb_free_transfer(t);
        libusb_exit(context);
    }

    static int on_hotplug(libusb_context*, libusb_device* device, libusb_hotplug_event event, void* user)
    {
        auto* self = static_cast<LIBUSB_HOST*>(user);
        libusb_device_descriptor d{};
        libusb_get_device_descriptor(device, &d);
        std::lock_guard lock(self->hotplug_mutex);
        for (auto& [id, entry] : self->hotplugs)
            entry.first(entry.second, event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED, d.idVendor, d.idProduct);
        return 0;
    }

    libusb_context* context = nullptr;
    std::thread events;
    std::atomic<bool> stopping{false};
    libusb_hotplug_callback_handle hotplug_handle{};

    std::mutex mutex;                   // transfers' completion, the handles' in-flight sets, spares
    std::condition_variable completed;
    // Finished transfers without isochronous packets, kept for the next submit, so that a
    // running stream allocates nothing.
    std::vector<libusb_transfer*> spares;

    std::mutex hotplug_mutex;
    std::map<int, std::pair<USB_HOTPLUG_FN, void*>> hotplugs;
    int next_hotplug = 1;
};

LIBUSB_HOST& host()
{
    static LIBUSB_HOST h;
    return h;
}

int outcome_of(libusb_transfer_status status)
{
    switch (status) {
    case LIBUSB_TRANSFER_COMPLETED: return USB_DONE;
    case LIBUSB_TRANSFER_CANCELLED: return USB_CANCELLED;
    case LIBUSB_TRANSFER_TIMED_OUT: return USB_TIMED_OUT;
    case LIBUSB_TRANSFER_NO_DEVICE: return USB_GONE;
    case LIBUSB_TRANSFER_STALL: return USB_STALL;
    case LIBUSB_TRANSFER_OVERFLOW: return USB_OVERFLOW;
    default: return USB_ERROR;
    }
}

int refusal_of(int rc) { return rc == LIBUSB_ERROR_NO_DEVICE ? USB_GONE : USB_ERROR; }

std::string path_of(libusb_device* device)
{
    uint8_t ports[8];
    const int n = libusb_get_port_numbers(device, ports, 8);
    std::string path = std::to_string(libusb_get_bus_number(device)) + "-";
    for (int i = 0; i < n; ++i)
        path += (i ? "." : "") + std::to_string(ports[i]);
    return path;
}

void LIBUSB_CALL on_complete(libusb_transfer* lt)
{
    auto* t = static_cast<USB_TRANSFER*>(lt->user_data);
    LIBUSB_HOST& h = host();
    std::lock_guard lock(h.mutex);
    t->outcome = outcome_of(lt->status);
    t->actual = static_cast<uint32_t>(std::max(lt->actual_length, 0));
    if (t->kind == USB_KIND_CONTROL) {
        if ((t->setup[0] & 0x80) && t->actual)
            std::memcpy(t->data, lt->buffer + LIBUSB_CONTROL_SETUP_SIZE, std::min(t->actual, t->length));
        delete[] lt->buffer;
    }
    if (t->kind == USB_KIND_ISOCHRONOUS) {
        t->actual = 0;
        for (uint32_t i = 0; i < t->iso_count && i < static_cast<uint32_t>(lt->num_iso_packets); ++i) {
            t->iso[i].length = lt->iso_packet_desc[i].actual_length;
            t->iso[i].status = static_cast<uint32_t>(outcome_of(lt->iso_packet_desc[i].status));
            t->actual += t->iso[i].length;
        }
    }
    std::erase(t->handle->in_flight, t);
    if (lt->num_iso_packets == 0)
        h.spares.push_back(lt);
    else
        libusb_free_transfer(lt);
    t->backend_state = nullptr;
    t->completed = 1;
    h.completed.notify_all();
}

int lb_list(const USB_ID* ids, int id_count, USB_DEVICE_ENTRY* out, int max)
{
    libusb_device** devices = nullptr;
    const ssize_t count = libusb_get_device_list(host().context, &devices);
    std::vector<std::pair<std::string, USB_DEVICE_ENTRY>> found;
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor d{};
        if (libusb_get_device_descriptor(devices[i], &d) != 0)
            continue;
        const bool wanted = std::any_of(ids, ids + id_count, [&](const USB_ID& id) {
            return id.vendor_id == d.idVendor && id.product_id == d.idProduct;
        });
        if (!wanted)
            continue;
        USB_DEVICE_ENTRY e{d.idVendor, d.idProduct, libusb_get_device_address(devices[i]), {}};
        const std::string path = path_of(devices[i]);
        std::snprintf(e.path, sizeof e.path, "%s", path.c_str());
        found.emplace_back(path, e);
    }
    if (count > 0)
        libusb_free_device_list(devices, 1);
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    int n = 0;
    for (const auto& [path, entry] : found) {
        if (n < max)
            out[n++] = entry;
    }
    return n;
}

USB_HANDLE* lb_open(const char* path)
{
    libusb_device** devices = nullptr;
    const ssize_t count = libusb_get_device_list(host().context, &devices);
    libusb_device_handle* opened = nullptr;
    for (ssize_t i = 0; i < count && !opened; ++i) {
        if (path_of(devices[i]) == path && libusb_open(devices[i], &opened) != 0)
            opened = nullptr;
    }
    if (count > 0)
        libusb_free_device_list(devices, 1);
    if (!opened)
        return nullptr;
    libusb_set_auto_detach_kernel_driver(opened, 1);
    return new USB_HANDLE{opened, false, {}};
}

int lb_claim(USB_HANDLE* handle, char* refusal, size_t refusal_size)
{
    if (refusal_size > 0)
        refusal[0] = '\0';
    if (handle->claimed)
        return USB_CLAIMED;
    // Another program's device scan holds a free unit's interface for a moment only: a busy
    // interface is tried again for some milliseconds before it counts as held.
    int rc = libusb_claim_interface(handle->device, 0);
    for (int retry = 0; rc == LIBUSB_ERROR_BUSY && retry < CLAIM_RETRIES; ++retry) {
        std::this_thread::sleep_for(CLAIM_RETRY_PAUSE);
        rc = libusb_claim_interface(handle->device, 0);
    }
    handle->claimed = rc == 0;
    return rc == 0 ? USB_CLAIMED : rc == LIBUSB_ERROR_BUSY ? USB_CLAIM_BUSY : USB_CLAIM_FAILED;
}

void lb_cancel_locked(USB_TRANSFER* t)
{
    if (!t->completed && t->backend_state)
        libusb_cancel_transfer(static_cast<libusb_transfer*>(t->backend_state));
}

void lb_close(USB_HANDLE* handle)
{
    LIBUSB_HOST& h = host();
    {
        std::unique_lock lock(h.mutex);
        for (USB_TRANSFER* t : handle->in_flight)
            lb_cancel_locked(t);
        h.completed.wait(lock, [&] { return handle->in_flight.empty(); });
    }
    if (handle->claimed)
        libusb_release_interface(handle->device, 0);
    libusb_close(handle->device);
    delete handle;
}

int lb_get_descriptor(USB_HANDLE* handle, uint8_t type, uint8_t index, uint16_t language, uint8_t* buffer, int length,
                      unsigned timeout_ms)
{
    if (length <= 0 || length > 0xFFFF)
        return -1;
    const int rc = libusb_control_transfer(handle->device, LIBUSB_ENDPOINT_IN, LIBUSB_REQUEST_GET_DESCRIPTOR,
                                           static_cast<uint16_t>((type << 8) | index), language, buffer,
                                           static_cast<uint16_t>(length), timeout_ms);
    return rc < 0 ? -1 : rc;
}

int lb_get_alt_setting(USB_HANDLE* handle, uint8_t interface_number)
{
    if (!handle->claimed)
        return -1;
    uint8_t alt = 0;
    const int rc = libusb_control_transfer(handle->device, static_cast<uint8_t>(LIBUSB_ENDPOINT_IN) | static_cast<uint8_t>(LIBUSB_RECIPIENT_INTERFACE),
                                           LIBUSB_REQUEST_GET_INTERFACE, 0, interface_number, &alt, 1, 1000);
    return rc == 1 ? alt : -1;
}

int lb_set_alt_setting(USB_HANDLE* handle, uint8_t interface_number, uint8_t alt_setting)
{
    if (!handle->claimed)
        return -1;
    return libusb_set_interface_alt_setting(handle->device, interface_number, alt_setting) == 0 ? 0 : -1;
}

int lb_submit(USB_TRANSFER* t)
{
    USB_HANDLE* handle = t->handle;
    if (!handle->claimed && (t->endpoint != 0 || usb_request_needs_claim(t->setup)))
        return USB_ERROR;
    const int packets = t->kind == USB_KIND_ISOCHRONOUS ? static_cast<int>(t->iso_count) : 0;
    LIBUSB_HOST& h = host();
    libusb_transfer* lt = nullptr;
    if (packets == 0) {
        std::lock_guard lock(h.mutex);
        if (!h.spares.empty()) {
            lt = h.spares.back();
            h.spares.pop_back();
        }
    }
    if (!lt)
        lt = libusb_alloc_transfer(packets);
    if (!lt)
        return USB_ERROR;
    switch (t->kind) {
    case USB_KIND_CONTROL: {
        auto* buffer = new uint8_t[LIBUSB_CONTROL_SETUP_SIZE + t->length];
        std::memcpy(buffer, t->setup, LIBUSB_CONTROL_SETUP_SIZE);
        if (!(t->setup[0] & 0x80) && t->length)
            std::memcpy(buffer + LIBUSB_CONTROL_SETUP_SIZE, t->data, t->length);
        libusb_fill_control_transfer(lt, handle->device, buffer, on_complete, t, t->timeout_ms);
        break;
    }
    case USB_KIND_ISOCHRONOUS:
        libusb_fill_iso_transfer(lt, handle->device, t->endpoint, t->data, static_cast<int>(t->length), packets,
                                 on_complete, t, t->timeout_ms);
        for (int i = 0; i < packets; ++i)
            lt->iso_packet_desc[i].length = t->iso[i].length;
        break;
    case USB_KIND_INTERRUPT:
        libusb_fill_interrupt_transfer(lt, handle->device, t->endpoint, t->data, static_cast<int>(t->length),
                                       on_complete, t, t->timeout_ms);
        break;
    default:
        libusb_fill_bulk_transfer(lt, handle->device, t->endpoint, t->data, static_cast<int>(t->length), on_complete,
                                  t, t->timeout_ms);
        break;
    }
    std::lock_guard lock(h.mutex);
    t->completed = 0;
    t->actual = 0;
    t->backend_state = lt;
    const int rc = libusb_submit_transfer(lt);
    if (rc != 0) {
        if (t->kind == USB_KIND_CONTROL)
            delete[] lt->buffer;
        if (packets == 0)
            h.spares.push_back(lt);
        else
            libusb_free_transfer(lt);
        t->backend_state = nullptr;
        return refusal_of(rc);
    }
    handle->in_flight.push_back(t);
    return 0;
}

void lb_cancel(USB_TRANSFER* t)
{
    std::lock_guard lock(host().mutex);
    lb_cancel_locked(t);
}

int lb_abort_endpoint(USB_HANDLE* handle, uint8_t endpoint)
{
    std::lock_guard lock(host().mutex);
    for (USB_TRANSFER* t : handle->in_flight) {
        if (t->endpoint == endpoint)
            lb_cancel_locked(t);
    }
    return 0;
}

int lb_wait(USB_TRANSFER* t, int64_t timeout_ms)
{
    LIBUSB_HOST& h = host();
    std::unique_lock lock(h.mutex);
    if (timeout_ms < 0) {
        h.completed.wait(lock, [&] { return t->completed != 0; });
        return 1;
    }
    return h.completed.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return t->completed != 0; }) ? 1 : 0;
}

int lb_clear_halt(USB_HANDLE* handle, uint8_t endpoint)
{
    if ((endpoint & 0x7F) != 0 && !handle->claimed)
        return -1;
    return libusb_clear_halt(handle->device, endpoint) == 0 ? 0 : -1;
}

int lb_reset_port(USB_HANDLE* handle) { return libusb_reset_device(handle->device) == 0 ? 0 : -1; }

int lb_speed(USB_HANDLE* handle)
{
    switch (libusb_get_device_speed(libusb_get_device(handle->device))) {
    case LIBUSB_SPEED_LOW:
    case LIBUSB_SPEED_FULL: return 1;
    case LIBUSB_SPEED_HIGH: return 2;
    case LIBUSB_SPEED_UNKNOWN: return 0;
    default: return 3;
    }
}

void lb_versions(uint32_t* driver, uint32_t* stack)
{
    const libusb_version* v = libusb_get_version();
    *driver = (static_cast<uint32_t>(v->major) << 24) | (static_cast<uint32_t>(v->minor) << 16) | v->micro;
    unsigned major = 0, minor = 0, patch = 0;
    utsname u{};
    if (uname(&u) == 0)
        std::sscanf(u.release, "%u.%u.%u", &major, &minor, &patch);
    *stack = (major << 16) | (minor << 8) | (patch & 0xFF);
}

int lb_add_hotplug(USB_HOTPLUG_FN fn, void* user)
{
    LIBUSB_HOST& h = host();
    std::lock_guard lock(h.hotplug_mutex);
    const int id = h.next_hotplug++;
    h.hotplugs[id] = {fn, user};
    return id;
}

void lb_remove_hotplug(int id)
{
    LIBUSB_HOST& h = host();
    std::lock_guard lock(h.hotplug_mutex);
    h.hotplugs.erase(id);
}

const USB_BACKEND LIBUSB_BACKEND = {
    "libusb",        lb_list,           lb_open,     lb_claim,          lb_close,          lb_get_descriptor, lb_get_alt_setting,
    lb_set_alt_setting, lb_submit,      lb_cancel,   lb_abort_endpoint, lb_wait,           lb_clear_halt,
    lb_reset_port,   lb_speed,          lb_versions, lb_add_hotplug,    lb_remove_hotplug,
};

}  // namespace

const USB_BACKEND* libusb_backend_start(std::string& failure)
{
    return host().start(failure) ? &LIBUSB_BACKEND : nullptr;
}
