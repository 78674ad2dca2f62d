#include "core/usb/cy_device.h"

#include "core/reporting.h"
#include "core/usb/usb_bus.h"
#include "core/usb/usbd_status.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

std::atomic<USB_NOTIFY_HOOK> notify_hook{nullptr};

void real_pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

std::atomic<USB_CLAIM_PAUSE> claim_pause{real_pause};

constexpr unsigned DESCRIPTOR_TIMEOUT_MS = 5000;
constexpr int MAX_LISTED = 256;
constexpr uint16_t ENGLISH_US = 1033;

// Driver request codes.
constexpr uint32_t IOCTL_DRIVER_VERSION = 0x220000;
constexpr uint32_t IOCTL_STACK_VERSION = 0x220004;
constexpr uint32_t IOCTL_GET_ALT_SETTING = 0x220008;
constexpr uint32_t IOCTL_SET_ALT_SETTING = 0x22000C;
constexpr uint32_t IOCTL_USB_ADDRESS = 0x220010;
constexpr uint32_t IOCTL_RESET_PIPE = 0x22002C;
constexpr uint32_t IOCTL_RESET_PORT = 0x220030;
constexpr uint32_t IOCTL_GET_XFER_SIZE = 0x220034;
constexpr uint32_t IOCTL_SET_XFER_SIZE = 0x220038;
constexpr uint32_t IOCTL_DEVICE_NAME = 0x22003C;
constexpr uint32_t IOCTL_FRIENDLY_NAME = 0x220040;
constexpr uint32_t IOCTL_ABORT_PIPE = 0x220044;
constexpr uint32_t IOCTL_SPEED = 0x22004C;

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Keeps the first endpoint of a kind and direction in its shortcut.
template <class T>
void keep_first(T*& shortcut, CCyUSBEndPoint* endpoint)
{
    if (!shortcut)
        shortcut = static_cast<T*>(endpoint);
}

}  // namespace

void set_usb_notify_hook(USB_NOTIFY_HOOK hook) { notify_hook = hook; }

USB_CLAIM_PAUSE set_usb_claim_pause(USB_CLAIM_PAUSE pause) { return claim_pause.exchange(pause ? pause : real_pause); }

CCyDevice::CCyDevice(void* window, const std::string& guid, bool open_now)
    : window(window), guid(guid), backend_(usb_bus()), ids_(usb_class_ids(guid, &class_name_))
{
    if (window && backend_)
        hotplug_id_ = backend_->add_hotplug(on_hotplug, this);
    if (open_now)
        open(0);
}

CCyDevice::~CCyDevice() { close(); }

void CCyDevice::on_hotplug(void* user, int arrived, uint16_t vendor_id, uint16_t product_id)
{
    const auto* self = static_cast<const CCyDevice*>(user);
    const bool ours = std::any_of(self->ids_.begin(), self->ids_.end(), [&](const USB_ID& id) {
        return id.vendor_id == vendor_id && id.product_id == product_id;
    });
    const USB_NOTIFY_HOOK hook = notify_hook.load();
    if (ours && hook)
        hook(self->window, arrived ? USB_DEVICE_ARRIVAL : USB_DEVICE_REMOVE_COMPLETE);
}

int CCyDevice::device_count()
{
    if (!backend_ || ids_.empty())
        return 0;
    USB_DEVICE_ENTRY entries[MAX_LISTED];
    const int n = backend_->list(ids_.data(), static_cast<int>(ids_.size()), entries, MAX_LISTED);
    devices = static_cast<uint8_t>(n);
    return n;
}

bool CCyDevice::open(uint8_t index)
{
    if (!open_unclaimed(index))
        return false;
    if (claim_interface() == USB_CLAIMED)
        return true;
    release();
    return false;
}

int CCyDevice::claim_for_use(const std::function<bool()>& stop)
{
    int claim = claim_interface();
    for (int waited = 0; claim == USB_CLAIM_BUSY && waited < CLAIM_PATIENCE_MS && !(stop && stop());
         waited += CLAIM_RETRY_MS) {
        claim_pause.load()(CLAIM_RETRY_MS);
        claim = claim_interface();
    }
    if (claim != USB_CLAIMED)
        release();
    return claim;
}

bool CCyDevice::open_unclaimed(uint8_t index)
{
    release();
    if (window && backend_ && !hotplug_id_)
        hotplug_id_ = backend_->add_hotplug(on_hotplug, this);
    if (!backend_ || ids_.empty())
        return false;
    USB_DEVICE_ENTRY entries[MAX_LISTED];
    const int count = backend_->list(ids_.data(), static_cast<int>(ids_.size()), entries, MAX_LISTED);
    devices = static_cast<uint8_t>(count);
    if (index >= count)
        return false;
    handle = backend_->open(entries[index].path);
    if (!handle)
        return false;
    device_index = index;
    usb_address = entries[index].address;
    std::snprintf(device_name, sizeof device_name, "%s", entries[index].path);
    std::snprintf(friendly_name, sizeof friendly_name, "%s", class_name_.c_str());

    const int got = backend_->get_descriptor(handle, 1, 0, 0, device_descriptor, 18, DESCRIPTOR_TIMEOUT_MS);
    const USB_STATUSES s = statuses_of_outcome(got == 18 ? USB_DONE : USB_ERROR);
    usbd_status = s.usbd;
    nt_status = s.nt;
    if (got == 18) {
        const uint8_t* d = device_descriptor;
        bcd_usb = le16(d + 2);
        device_class = d[4];
        device_subclass = d[5];
        device_protocol = d[6];
        max_packet_size0 = d[7];
        vendor_id = le16(d + 8);
        product_id = le16(d + 10);
        bcd_device = le16(d + 12);
        config_count = std::min<uint8_t>(d[17], CY_MAX_CONFIGURATIONS);
    } else {
        std::memset(device_descriptor, 0, sizeof device_descriptor);
    }
    read_strings();
    backend_->versions(&driver_version, &stack_version);
    high_speed = backend_->speed(handle) >= 2;

    for (int i = 0; i < config_count; ++i)
        read_configuration(i);
    control_endpoint = std::make_unique<CCyControlEndPoint>(backend_, handle, max_packet_size0);

    const auto usable = std::find_if(std::begin(configs), std::end(configs), [](const auto& c) { return c && !c->interfaces.empty(); });
    if (usable == std::end(configs)) {
        release();
        return false;
    }
    config_index = static_cast<uint8_t>(usable - std::begin(configs));
    CCyConfig* config = usable->get();
    configuration_value = config->configuration_value;
    configuration_attributes = config->attributes;
    max_power = config->max_power;
    interface_count = config->declared_interfaces;
    make_current(config->interfaces.front().get());
    return true;
}

int CCyDevice::claim_interface()
{
    claim_refusal_.clear();
    if (!handle || !current_interface)
        return USB_CLAIM_FAILED;
    char refusal[512] = {};
    const int claim = backend_->claim(handle, refusal, sizeof refusal);
    if (claim == USB_CLAIM_FAILED)
        claim_refusal_ = refusal;
    claimed_ = claim == USB_CLAIMED;
    if (!claimed_)
        return claim;
    const CCyConfig* config = configs[config_index].get();
    const uint8_t number = config->interfaces.front()->interface_number;
    const int current = backend_->get_alt_setting(handle, number);
    alt_setting = current < 0 ? 255 : static_cast<uint8_t>(current);
    CCyInterface* chosen = config->interfaces.front().get();
    for (const auto& i : config->interfaces) {
        if (i->interface_number == number && i->alt_setting == alt_setting) {
            chosen = i.get();
            break;
        }
    }
    make_current(chosen);
    return claim;
}

void CCyDevice::read_strings()
{
    uint8_t buffer[256];
    string_language = ENGLISH_US;
    if (backend_->get_descriptor(handle, 3, 0, 0, buffer, 2, DESCRIPTOR_TIMEOUT_MS) == 2 && buffer[0] > 2) {
        const int got = backend_->get_descriptor(handle, 3, 0, 0, buffer, buffer[0], DESCRIPTOR_TIMEOUT_MS);
        const int bytes = std::min<int>(got, buffer[0]);
        for (int at = 2; at + 1 < bytes; at += 2) {
            const uint16_t language = le16(buffer + at);
            if (at == 2 || language == ENGLISH_US)
                string_language = language;
            if (language == ENGLISH_US)
                break;
        }
    }
    const struct {
        uint8_t index;
        char16_t* text;
    } strings[] = {{device_descriptor[14], manufacturer}, {device_descriptor[15], product}, {device_descriptor[16], serial_number}};
    for (const auto& s : strings) {
        std::fill_n(s.text, CY_NAME_SIZE / 2, u'\0');
        if (s.index == 0 ||
            backend_->get_descriptor(handle, 3, s.index, string_language, buffer, 2, DESCRIPTOR_TIMEOUT_MS) != 2 ||
            buffer[1] != 3 || buffer[0] <= 2)
            continue;
        const int got = backend_->get_descriptor(handle, 3, s.index, string_language, buffer, buffer[0], DESCRIPTOR_TIMEOUT_MS);
        const int bytes = std::min<int>(got, buffer[0]);
        if (bytes <= 2 || buffer[1] != 3)
            continue;
        const int chars = std::min((bytes - 2) / 2, CY_NAME_SIZE / 2 - 1);
        for (int c = 0; c < chars; ++c)
            s.text[c] = static_cast<char16_t>(le16(buffer + 2 + 2 * c));
    }
}

bool CCyDevice::read_configuration(int index)
{
    uint8_t head[9];
    const uint8_t i = static_cast<uint8_t>(index);
    if (backend_->get_descriptor(handle, 2, i, 0, head, 9, DESCRIPTOR_TIMEOUT_MS) != 9)
        return false;
    const size_t total = le16(head + 2);
    if (total < 9)
        return false;
    auto raw = std::make_unique<uint8_t[]>(total);
    const int got = backend_->get_descriptor(handle, 2, i, 0, raw.get(), static_cast<int>(total), DESCRIPTOR_TIMEOUT_MS);
    auto config = got > 0 ? CCyConfig::build(raw.get(), static_cast<size_t>(got), backend_, handle) : nullptr;
    if (!config) {
        VX_debug_printf("USB: %s: configuration %d refused (malformed descriptor)", device_name, index);
        return false;
    }
    config_descriptors[index] = std::move(raw);
    configs[index] = std::move(config);
    return true;
}

void CCyDevice::make_current(CCyInterface* interface)
{
    current_interface = interface;
    interface_number = interface->interface_number;
    alt_setting = interface->alt_setting;
    interface_class = interface->interface_class;
    interface_subclass = interface->interface_subclass;
    interface_protocol = interface->interface_protocol;
    isoc_in = isoc_out = nullptr;
    bulk_in = bulk_out = nullptr;
    interrupt_in = interrupt_out = nullptr;
    for (const auto& e : interface->endpoints) {
        const bool in = e->is_in;
        switch (e->attributes & 3) {
        case 1: keep_first(in ? isoc_in : isoc_out, e.get()); break;
        case 2: keep_first(in ? bulk_in : bulk_out, e.get()); break;
        case 3: keep_first(in ? interrupt_in : interrupt_out, e.get()); break;
        default: break;
        }
    }
}

void CCyDevice::release()
{
    if (handle) {
        backend_->close(handle);
        handle = nullptr;
    }
    claimed_ = false;
    current_interface = nullptr;
    isoc_in = isoc_out = nullptr;
    bulk_in = bulk_out = nullptr;
    interrupt_in = interrupt_out = nullptr;
    control_endpoint.reset();
    for (int i = 0; i < CY_MAX_CONFIGURATIONS; ++i) {
        configs[i].reset();
        config_descriptors[i].reset();
    }
    config_count = 0;
    interface_count = 0;
}

void CCyDevice::close()
{
    release();
    if (hotplug_id_) {
        backend_->remove_hotplug(hotplug_id_);
        hotplug_id_ = 0;
    }
}

bool CCyDevice::present()
{
    if (!handle || !backend_ || ids_.empty())
        return false;
    USB_DEVICE_ENTRY entries[MAX_LISTED];
    const int count = backend_->list(ids_.data(), static_cast<int>(ids_.size()), entries, MAX_LISTED);
    return std::any_of(entries, entries + std::max(count, 0),
                       [this](const USB_DEVICE_ENTRY& e) { return std::strcmp(e.path, device_name) == 0; });
}

int CCyDevice::endpoint_count() const
{
    return handle && current_interface ? static_cast<int>(current_interface->endpoints.size()) + 1 : 0;
}

CCyUSBEndPoint* CCyDevice::endpoint(int index) const
{
    if (index < 0 || index >= endpoint_count())
        return nullptr;
    return index == 0 ? control_endpoint.get() : current_interface->endpoints[index - 1].get();
}

CCyUSBEndPoint* CCyDevice::endpoint_by_address(uint8_t address) const
{
    for (int i = 0; i < endpoint_count(); ++i) {
        if (endpoint(i)->address == address)
            return endpoint(i);
    }
    return nullptr;
}

bool CCyDevice::set_alt_interface(uint8_t setting)
{
    if (!handle || !current_interface)
        return false;
    if (setting == alt_setting)
        return true;
    for (const auto& i : configs[config_index]->interfaces) {
        if (i->interface_number != interface_number || i->alt_setting != setting)
            continue;
        if (backend_->set_alt_setting(handle, interface_number, setting) != 0)
            return false;   // the old setting stays current
        make_current(i.get());
        return true;
    }
    return false;
}

bool CCyDevice::reset() { return handle && backend_->reset_port(handle) == 0; }

bool CCyDevice::ioctl(uint32_t code, void* buffer, uint32_t size)
{
    if (!handle || !buffer)
        return false;
    auto* bytes = static_cast<uint8_t*>(buffer);
    auto answer = [&](const void* data, uint32_t length) {
        if (size != length)
            return false;
        std::memcpy(buffer, data, length);
        bytes_xferred = length;
        return true;
    };
    switch (code) {
    case IOCTL_DRIVER_VERSION: return answer(&driver_version, 4);
    case IOCTL_STACK_VERSION: return answer(&stack_version, 4);
    case IOCTL_GET_ALT_SETTING: {
        const int alt = backend_->get_alt_setting(handle, interface_number);
        const uint8_t value = static_cast<uint8_t>(alt);
        return alt >= 0 && answer(&value, 1);
    }
    case IOCTL_SET_ALT_SETTING: return size == 1 && set_alt_interface(bytes[0]);
    case IOCTL_USB_ADDRESS: return answer(&usb_address, 1);
    case IOCTL_RESET_PORT: return reset();
    case IOCTL_DEVICE_NAME: return answer(device_name, CY_NAME_SIZE);
    case IOCTL_FRIENDLY_NAME: return answer(friendly_name, CY_NAME_SIZE);
    case IOCTL_SPEED: {
        const uint32_t speed = static_cast<uint32_t>(backend_->speed(handle));
        return answer(&speed, 4);
    }
    case IOCTL_RESET_PIPE:
    case IOCTL_ABORT_PIPE: {
        CCyUSBEndPoint* e = size == 1 ? endpoint_by_address(bytes[0]) : nullptr;
        return e && (code == IOCTL_RESET_PIPE ? e->reset_pipe() : e->abort());
    }
    case IOCTL_GET_XFER_SIZE:
    case IOCTL_SET_XFER_SIZE: {
        CCyUSBEndPoint* e = size == 5 ? endpoint_by_address(bytes[0]) : nullptr;
        uint32_t value = 0;
        std::memcpy(&value, bytes + 1, 4);
        if (!e || (code == IOCTL_SET_XFER_SIZE && !e->set_xfer_size(value)))
            return false;
        value = e->xfer_size();
        std::memcpy(bytes + 1, &value, 4);
        bytes_xferred = 5;
        return true;
    }
    default: return false;
    }
}
