#include "sim_bus.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace usbsim {

namespace {

// An endpoint of the current alternate setting, as its descriptor says.
struct ENDPOINT_INFO {
    uint8_t kind;
    uint16_t packet_size;
};

// The endpoints of one alternate setting of interface 0, by a bounded walk of the configuration.
std::map<uint8_t, ENDPOINT_INFO> endpoints_of(const std::vector<uint8_t>& config, uint8_t alt_setting)
{
    std::map<uint8_t, ENDPOINT_INFO> out;
    bool inside = false;
    size_t at = 0;
    while (at + 2 <= config.size()) {
        const uint8_t length = config[at];
        if (length < 2 || at + length > config.size())
            break;
        const uint8_t type = config[at + 1];
        if (type == 4 && length >= 9)
            inside = config[at + 2] == 0 && config[at + 3] == alt_setting;
        else if (type == 5 && length >= 7 && inside)
            out[config[at + 2]] = {static_cast<uint8_t>(config[at + 3] & 3),
                                   static_cast<uint16_t>(config[at + 4] | (config[at + 5] << 8))};
        at += length;
    }
    return out;
}

bool has_alt_setting(const std::vector<uint8_t>& config, uint8_t alt_setting)
{
    size_t at = 0;
    while (at + 2 <= config.size()) {
        const uint8_t length = config[at];
        if (length < 2 || at + length > config.size())
            break;
        if (config[at + 1] == 4 && length >= 9 && config[at + 2] == 0 && config[at + 3] == alt_setting)
            return true;
        at += length;
    }
    return false;
}

}  // namespace

struct SIM_DEVICE {
    std::string serial;
    std::unique_ptr<DEVICE_MODEL> model;
    DESCRIPTOR_SET descriptors;
    uint16_t vendor_id = 0, product_id = 0;
    uint8_t address = 0;
    std::string path;
    bool present = true;
    uint8_t alt_setting = 0;
    std::map<uint8_t, ENDPOINT_INFO> endpoints;
    std::set<uint8_t> halted;
    std::map<uint8_t, std::pair<int, int>> faults;   // endpoint -> fault, count
    std::vector<USB_TRANSFER*> waiting;             // IN transfers the model answered later
    std::set<USB_HANDLE*> handles;
};

}  // namespace usbsim

struct USB_HANDLE {
    usbsim::SIM_DEVICE* device;
    std::set<USB_TRANSFER*> in_flight;
};

namespace usbsim {

// A transfer's place on the bus.
struct SIM_XFER {
    int outcome = USB_DONE;
    uint32_t bytes = 0;
    bool scheduled = false;
};

BUS::BUS() : origin_(std::chrono::steady_clock::now()) {}

BUS::~BUS()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

BUS& the_bus()
{
    static BUS bus;
    return bus;
}

std::string BUS::start(const std::string& simulate, const USB_CLASS_IDS* classes, int class_count)
{
    std::unique_lock lock(mutex_);
    if (started_)
        return {};
    started_ = true;
    const char* clock = std::getenv("VARNEX_SIM_CLOCK");
    virtual_clock_ = clock && std::strcmp(clock, "virtual") == 0;
    for (int i = 0; i < class_count; ++i)
        class_names_.emplace_back(classes[i].name ? classes[i].name : "");
    for (int i = 0; i < class_count; ++i)
        classes_.push_back({class_names_[i].c_str(), classes[i].vendor_id, classes[i].product_id});
    thread_ = std::thread([this] { run(); });

    std::istringstream words(simulate);
    std::string word;
    while (words >> word) {
        const size_t colon = word.find(':');
        const std::string model = word.substr(0, colon);
        const std::string serial = colon == std::string::npos ? std::string() : word.substr(colon + 1);
        std::string failure = plug_locked(model, serial, USB_SIM_GOOD);
        if (!failure.empty()) {
            for (auto& d : devices_)
                unplug_locked(d.get());
            notices_.clear();
            return failure;
        }
    }
    notices_.clear();   // devices present from the start are no arrivals
    return {};
}

std::string BUS::plug(const std::string& model, const std::string& serial, int descriptors)
{
    std::lock_guard lock(mutex_);
    std::string failure = plug_locked(model, serial, descriptors);
    wake_.notify_all();
    return failure;
}

std::string BUS::plug_locked(const std::string& model_name, const std::string& serial, int descriptors)
{
    auto model = make_model(model_name, serial, descriptors);
    if (!model)
        return "Unknown simulated device model '" + model_name + "'";
    const USB_CLASS_IDS* ids = nullptr;
    for (const USB_CLASS_IDS& c : classes_) {
        if (strcasecmp(c.name, model->device_class()) == 0)
            ids = &c;
    }
    if (!ids)
        return std::string("The device table lists no IDs for '") + model->device_class() + "'";
    auto d = std::make_unique<SIM_DEVICE>();
    d->serial = serial;
    d->descriptors = model->descriptors();
    d->model = std::move(model);
    d->vendor_id = ids->vendor_id;
    d->product_id = ids->product_id;
    if (d->descriptors.device.size() >= 12) {
        d->descriptors.device[8] = static_cast<uint8_t>(ids->vendor_id);
        d->descriptors.device[9] = static_cast<uint8_t>(ids->vendor_id >> 8);
        d->descriptors.device[10] = static_cast<uint8_t>(ids->product_id);
        d->descriptors.device[11] = static_cast<uint8_t>(ids->product_id >> 8);
    }
    if (!d->descriptors.configurations.empty())
        d->endpoints = endpoints_of(d->descriptors.configurations[0], 0);
    d->address = static_cast<uint8_t>(1 + device_numbers_ % 127);
    d->path = "sim-" + std::to_string(++device_numbers_);
    notices_.push_back({true, d->vendor_id, d->product_id, notice_count_++});
    devices_.push_back(std::move(d));
    return {};
}

SIM_DEVICE* BUS::find(const std::string& serial)
{
    for (auto& d : devices_) {
        if (d->present && strcasecmp(d->serial.c_str(), serial.c_str()) == 0)
            return d.get();
    }
    return nullptr;
}

bool BUS::unplug(const std::string& serial)
{
    std::lock_guard lock(mutex_);
    SIM_DEVICE* d = find(serial);
    if (!d)
        return false;
    unplug_locked(d);
    wake_.notify_all();
    return true;
}

void BUS::unplug_locked(SIM_DEVICE* d)
{
    if (!d->present)
        return;
    d->present = false;
    for (USB_HANDLE* h : d->handles) {
        for (USB_TRANSFER* t : std::vector<USB_TRANSFER*>(h->in_flight.begin(), h->in_flight.end()))
            cancel_locked(t, USB_GONE);
    }
    notices_.push_back({false, d->vendor_id, d->product_id, notice_count_++});
}

bool BUS::arm_fault(const std::string& serial, uint8_t endpoint, int fault, int count)
{
    std::lock_guard lock(mutex_);
    SIM_DEVICE* d = find(serial);
    if (!d)
        return false;
    d->faults[endpoint] = {fault, count};
    return true;
}

int64_t BUS::now_us()
{
    std::lock_guard lock(mutex_);
    return now_locked();
}

int64_t BUS::now_locked() const
{
    if (virtual_clock_)
        return virtual_now_;
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - origin_).count();
}

void BUS::run()
{
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        process_due(now_locked());
        changed_.notify_all();
        if (!notices_.empty()) {
            std::vector<NOTICE> notices;
            notices.swap(notices_);
            lock.unlock();
            {
                std::lock_guard hot(hotplug_mutex_);
                for (const NOTICE& n : notices) {
                    for (auto& [id, h] : hotplugs_) {
                        if (n.number >= h.since)
                            h.fn(h.user, n.arrived, n.vendor_id, n.product_id);
                    }
                }
            }
            lock.lock();
            continue;
        }
        if (virtual_clock_ || events_.empty())
            wake_.wait(lock);
        else
            wake_.wait_until(lock, origin_ + std::chrono::microseconds(events_.begin()->first));
    }
}

void BUS::process_due(int64_t now)
{
    while (!events_.empty() && events_.begin()->first <= now) {
        const EVENT e = events_.begin()->second;
        events_.erase(events_.begin());
        if (e.transfer)
            complete(e.transfer);
        else
            unplug_locked(e.device);
    }
}

void BUS::schedule(USB_TRANSFER* t, int outcome, uint32_t bytes, int64_t due_us)
{
    auto* x = static_cast<SIM_XFER*>(t->backend_state);
    x->outcome = outcome;
    x->bytes = outcome == USB_DONE ? bytes : 0;
    x->scheduled = true;
    events_.emplace(std::max(due_us, now_locked()), EVENT{t, nullptr});
    wake_.notify_one();
}

void BUS::complete(USB_TRANSFER* t)
{
    auto* x = static_cast<SIM_XFER*>(t->backend_state);
    t->outcome = x->outcome;
    t->actual = x->bytes;
    if (t->kind == USB_KIND_ISOCHRONOUS) {
        uint32_t left = x->bytes;
        for (uint32_t i = 0; i < t->iso_count; ++i) {
            const uint32_t n = std::min(left, t->iso[i].length);
            t->iso[i].length = n;
            t->iso[i].status = x->outcome;
            left -= n;
        }
    }
    t->handle->in_flight.erase(t);
    auto& waiting = t->handle->device->waiting;
    waiting.erase(std::remove(waiting.begin(), waiting.end(), t), waiting.end());
    delete x;
    t->backend_state = nullptr;
    t->completed = 1;
}

void BUS::cancel_locked(USB_TRANSFER* t, int outcome)
{
    if (t->completed)
        return;
    auto* x = static_cast<SIM_XFER*>(t->backend_state);
    if (x->scheduled) {
        for (auto it = events_.begin(); it != events_.end(); ++it) {
            if (it->second.transfer == t) {
                events_.erase(it);
                break;
            }
        }
    }
    auto& waiting = t->handle->device->waiting;
    waiting.erase(std::remove(waiting.begin(), waiting.end(), t), waiting.end());
    schedule(t, outcome, 0, now_locked());
}

int BUS::list(const USB_ID* ids, int id_count, USB_DEVICE_ENTRY* out, int max)
{
    std::lock_guard lock(mutex_);
    int n = 0;
    for (auto& d : devices_) {
        if (!d->present || n >= max)
            continue;
        const bool wanted = std::any_of(ids, ids + id_count, [&](const USB_ID& id) {
            return id.vendor_id == d->vendor_id && id.product_id == d->product_id;
        });
        if (!wanted)
            continue;
        out[n].vendor_id = d->vendor_id;
        out[n].product_id = d->product_id;
        out[n].address = d->address;
        std::snprintf(out[n].path, sizeof out[n].path, "%s", d->path.c_str());
        ++n;
    }
    return n;
}

USB_HANDLE* BUS::open(const char* path)
{
    std::lock_guard lock(mutex_);
    for (auto& d : devices_) {
        if (d->present && d->path == path) {
            auto* h = new USB_HANDLE{d.get(), {}};
            d->handles.insert(h);
            return h;
        }
    }
    return nullptr;
}

void BUS::close(USB_HANDLE* handle)
{
    std::unique_lock lock(mutex_);
    for (USB_TRANSFER* t : std::vector<USB_TRANSFER*>(handle->in_flight.begin(), handle->in_flight.end()))
        cancel_locked(t, USB_CANCELLED);
    changed_.wait(lock, [&] { return handle->in_flight.empty(); });
    handle->device->handles.erase(handle);
    delete handle;
}

const std::vector<uint8_t>* BUS::descriptor_bytes(SIM_DEVICE* d, uint8_t type, uint8_t index)
{
    if (!d->present)
        return nullptr;
    if (type == 1)
        return &d->descriptors.device;
    if (type == 2 && index < d->descriptors.configurations.size())
        return &d->descriptors.configurations[index];
    const auto s = d->descriptors.strings.find(index);
    if (type == 3 && s != d->descriptors.strings.end())
        return &s->second;
    return nullptr;
}

int BUS::get_descriptor(USB_HANDLE* handle, uint8_t type, uint8_t index, uint8_t* buffer, int length)
{
    std::lock_guard lock(mutex_);
    const std::vector<uint8_t>* raw = descriptor_bytes(handle->device, type, index);
    if (!raw || length < 0)
        return -1;
    const int n = std::min<int>(length, static_cast<int>(raw->size()));
    std::memcpy(buffer, raw->data(), n);
    return n;
}

int BUS::get_alt_setting(USB_HANDLE* handle)
{
    std::lock_guard lock(mutex_);
    return handle->device->present ? handle->device->alt_setting : -1;
}

int BUS::set_alt_setting(USB_HANDLE* handle, uint8_t alt_setting)
{
    std::lock_guard lock(mutex_);
    SIM_DEVICE* d = handle->device;
    if (!d->present || d->descriptors.configurations.empty() ||
        !has_alt_setting(d->descriptors.configurations[0], alt_setting) || !d->model->select_alt_setting(alt_setting))
        return -1;
    d->alt_setting = alt_setting;
    d->endpoints = endpoints_of(d->descriptors.configurations[0], alt_setting);
    return 0;
}

int BUS::submit(USB_TRANSFER* t)
{
    std::lock_guard lock(mutex_);
    SIM_DEVICE* d = t->handle->device;
    if (!d->present)
        return USB_GONE;
    if (t->endpoint != 0) {
        const auto ep = d->endpoints.find(t->endpoint);
        if (ep == d->endpoints.end() || ep->second.kind != t->kind)
            return USB_ERROR;
    }
    t->completed = 0;
    t->actual = 0;
    t->backend_state = new SIM_XFER;
    t->handle->in_flight.insert(t);
    const int64_t now = now_locked();

    uint32_t length = t->length;
    if (d->halted.count(t->endpoint)) {
        schedule(t, USB_STALL, 0, now);
        return 0;
    }
    auto fault = d->faults.find(t->endpoint);
    if (fault != d->faults.end() && fault->second.second > 0) {
        const int kind = fault->second.first;
        if (--fault->second.second == 0)
            d->faults.erase(fault);
        switch (kind) {
        case USB_SIM_NEVER_COMPLETES: return 0;
        case USB_SIM_STALL:
            if (t->endpoint != 0)
                d->halted.insert(t->endpoint);
            schedule(t, USB_STALL, 0, now);
            return 0;
        case USB_SIM_SHORT: length /= 2; break;
        case USB_SIM_UNPLUG:
            events_.emplace(now + 1000, EVENT{nullptr, d});
            wake_.notify_one();
            return 0;
        default: break;
        }
    }
    return run_transfer(d, t, length);
}

int BUS::run_transfer(SIM_DEVICE* d, USB_TRANSFER* t, uint32_t length)
{
    const int64_t now = now_locked();
    if (t->endpoint == 0) {
        if ((t->setup[0] & 0x60) == 0)
            return standard_request(d, t, length);
        const REPLY r = d->model->control(t->setup, t->data, length, now);
        schedule(t, r.outcome, r.bytes, r.due_us);
        offer_waiting(d);
        return 0;
    }
    if (t->endpoint & 0x80) {
        const REPLY r = d->model->in_data(t->endpoint, t->data, length, now);
        if (r.kind == REPLY_LATER)
            d->waiting.push_back(t);
        else
            schedule(t, r.outcome, std::min(r.bytes, length), r.due_us);
        return 0;
    }
    const REPLY r = d->model->out_data(t->endpoint, t->data, length, now);
    schedule(t, r.outcome, std::min(r.bytes, length), r.due_us);
    offer_waiting(d);
    return 0;
}

int BUS::standard_request(SIM_DEVICE* d, USB_TRANSFER* t, uint32_t length)
{
    const uint8_t request = t->setup[1];
    const int64_t now = now_locked();
    if (request == 6 && (t->setup[0] & 0x80)) {
        const std::vector<uint8_t>* raw = descriptor_bytes(d, t->setup[3], t->setup[2]);
        const uint32_t n = raw ? std::min<uint32_t>(length, static_cast<uint32_t>(raw->size())) : 0;
        if (n)
            std::memcpy(t->data, raw->data(), n);
        schedule(t, raw ? USB_DONE : USB_STALL, n, now);
    } else if (request == 10 && (t->setup[0] & 0x80) && length >= 1) {
        t->data[0] = d->alt_setting;
        schedule(t, USB_DONE, 1, now);
    } else {
        schedule(t, USB_STALL, 0, now);
    }
    return 0;
}

void BUS::offer_waiting(SIM_DEVICE* d)
{
    const int64_t now = now_locked();
    for (USB_TRANSFER* t : std::vector<USB_TRANSFER*>(d->waiting)) {
        const REPLY r = d->model->in_data(t->endpoint, t->data, t->length, now);
        if (r.kind == REPLY_LATER)
            continue;
        d->waiting.erase(std::remove(d->waiting.begin(), d->waiting.end(), t), d->waiting.end());
        schedule(t, r.outcome, std::min(r.bytes, t->length), r.due_us);
    }
}

void BUS::cancel(USB_TRANSFER* t)
{
    std::lock_guard lock(mutex_);
    cancel_locked(t, USB_CANCELLED);
}

int BUS::abort_endpoint(USB_HANDLE* handle, uint8_t endpoint)
{
    std::lock_guard lock(mutex_);
    for (USB_TRANSFER* t : std::vector<USB_TRANSFER*>(handle->in_flight.begin(), handle->in_flight.end())) {
        if (t->endpoint == endpoint)
            cancel_locked(t, USB_CANCELLED);
    }
    return handle->device->present ? 0 : -1;
}

int BUS::wait(USB_TRANSFER* t, int64_t timeout_ms)
{
    std::unique_lock lock(mutex_);
    const int64_t deadline = timeout_ms < 0 ? INT64_MAX : now_locked() + timeout_ms * 1000;
    while (!t->completed) {
        const int64_t now = now_locked();
        if (now >= deadline)
            return 0;
        if (virtual_clock_) {
            const bool idle = events_.empty() || events_.begin()->first > now;
            if (idle) {
                const int64_t next = events_.empty() ? deadline : std::min(events_.begin()->first, deadline);
                if (next != INT64_MAX) {
                    virtual_now_ = next;
                    wake_.notify_one();
                    continue;
                }
            }
            changed_.wait(lock);
        } else if (deadline == INT64_MAX) {
            changed_.wait(lock);
        } else {
            changed_.wait_until(lock, origin_ + std::chrono::microseconds(deadline));
        }
    }
    return 1;
}

int BUS::clear_halt(USB_HANDLE* handle, uint8_t endpoint)
{
    std::lock_guard lock(mutex_);
    if (!handle->device->present)
        return -1;
    handle->device->halted.erase(endpoint);
    return 0;
}

int BUS::reset_port(USB_HANDLE* handle)
{
    std::lock_guard lock(mutex_);
    SIM_DEVICE* d = handle->device;
    if (!d->present)
        return -1;
    d->model->reset();
    d->halted.clear();
    return 0;
}

int BUS::add_hotplug(USB_HOTPLUG_FN fn, void* user)
{
    std::lock_guard lock(mutex_);
    std::lock_guard hot(hotplug_mutex_);
    const int id = next_hotplug_++;
    hotplugs_[id] = {fn, user, notice_count_};
    return id;
}

void BUS::remove_hotplug(int id)
{
    std::lock_guard lock(hotplug_mutex_);
    hotplugs_.erase(id);
}

}  // namespace usbsim
