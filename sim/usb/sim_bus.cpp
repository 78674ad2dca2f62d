#include "sim_bus.h"

#include "sim_device.h"
#include "platform/sys/runtime_folder.h"
#include "platform/sys/thread_info.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace usbsim {

namespace {

// The system-wide lock that stands for the claim of a device's interface 0: one per device, as a
// real bus claims, so serial numbers that differ in the case of a letter are different devices.
std::string claim_lock_name(const std::string& serial) { return "varnex-usbsim-" + serial + "-if0"; }

// The lock of an interface claim. A real bus claims without the program's lock folder, and lists
// and lends its devices whatever stands in that folder's place: with the folder refused, the claim
// is held without a file. A refused lock file of the claim itself refuses it, saying why.
std::unique_ptr<INSTANCE_LOCK> take_claim_lock(const std::string& name, INSTANCE_LOCK::OUTCOME& outcome,
                                               std::string* refusal)
{
    if (RUNTIME_FOLDER(true).descriptor() < 0)
        return INSTANCE_LOCK::acquire_unfiled(name, &outcome);
    return INSTANCE_LOCK::acquire(name, &outcome, refusal);
}

}  // namespace

BUS::BUS(bool virtual_clock) : virtual_clock_(virtual_clock), origin_(std::chrono::steady_clock::now()) {}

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
    static BUS bus([] {
        const char* clock = std::getenv("VARNEX_SIM_CLOCK");
        return clock && std::strcmp(clock, "virtual") == 0;
    }());
    return bus;
}

std::string BUS::start(const std::string& simulate, const USB_CLASS_IDS* classes, int class_count,
                       MODEL_MAKER make_model)
{
    std::unique_lock lock(mutex_);
    if (started_)
        return {};
    started_ = true;
    make_model_ = make_model;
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
    auto model = make_model_ ? make_model_(model_name, serial, descriptors) : nullptr;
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
    d->model = std::move(model);
    d->model->bus_clock = [this] { return now_us(); };
    d->vendor_id = ids->vendor_id;
    d->product_id = ids->product_id;
    take_descriptors(d.get(), d->model->descriptors());
    d->address = static_cast<uint8_t>(1 + device_numbers_ % 127);
    d->path = "sim-" + std::to_string(++device_numbers_);
    notices_.push_back({true, d->vendor_id, d->product_id, notice_count_++});
    devices_.push_back(std::move(d));
    return {};
}

void BUS::take_descriptors(SIM_DEVICE* d, DESCRIPTOR_SET descriptors)
{
    d->descriptors = std::move(descriptors);
    if (d->descriptors.device.size() >= 12) {
        d->descriptors.device[8] = static_cast<uint8_t>(d->vendor_id);
        d->descriptors.device[9] = static_cast<uint8_t>(d->vendor_id >> 8);
        d->descriptors.device[10] = static_cast<uint8_t>(d->product_id);
        d->descriptors.device[11] = static_cast<uint8_t>(d->product_id >> 8);
    }
    take_setting(d, 0);
}

void BUS::reenumerate(SIM_DEVICE* d, DESCRIPTOR_SET descriptors)
{
    take_descriptors(d, std::move(descriptors));
    notices_.push_back({false, d->vendor_id, d->product_id, notice_count_++});
    notices_.push_back({true, d->vendor_id, d->product_id, notice_count_++});
    wake_.notify_all();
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
        h->claim.reset();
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

bool BUS::traffic(const std::string& serial, USB_SIM_TRAFFIC* out)
{
    std::lock_guard lock(mutex_);
    SIM_DEVICE* d = find(serial);
    if (!d)
        return false;
    *out = d->traffic;
    d->traffic = {};
    return true;
}

std::string BUS::take_note(const std::string& path)
{
    SIM_DEVICE* device = nullptr;
    {
        std::lock_guard lock(mutex_);
        for (const auto& d : devices_) {
            if (d->path == path)
                device = d.get();
        }
    }
    if (!device)
        return {};
    std::lock_guard model(device->model_lock);
    return device->model->take_note();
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
    // Named apart from the program's threads, so that process lists tell the simulator's share.
    set_thread_name("usbsim bus", CALLING_THREAD);
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        process_due(lock, now_locked());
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
        if (stopping_)   // asked while a model ran with the bus unlocked
            break;
        if (virtual_clock_ || events_.empty() || models_running_ > 0)
            wake_.wait(lock);
        else
            wake_.wait_until(lock, origin_ + std::chrono::microseconds(events_.begin()->first));
    }
}

// Nothing comes due while a caller's model is at work, so that what one submit brings (its own
// reply and those of the transfers it answered) comes due together, as the model made it.
void BUS::process_due(std::unique_lock<std::mutex>& lock, int64_t now)
{
    while (models_running_ == 0 && !events_.empty() && events_.begin()->first <= now) {
        const EVENT e = events_.begin()->second;
        events_.erase(events_.begin());
        if (e.transfer && e.ask_again) {
            ask_again(lock, e.transfer);
        } else if (e.transfer) {
            complete(e.transfer);
        } else {
            unplug_locked(e.device);
        }
    }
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
            auto* h = new USB_HANDLE{d.get(), {}, nullptr};
            d->handles.insert(h);
            return h;
        }
    }
    return nullptr;
}

int BUS::claim(USB_HANDLE* handle, std::string* refusal)
{
    std::string name;
    {
        std::lock_guard lock(mutex_);
        SIM_DEVICE* d = handle->device;
        ++d->traffic.claims;
        if (handle->claim)
            return USB_CLAIMED;
        if (!d->present) {
            ++d->traffic.refused;
            return USB_CLAIM_FAILED;
        }
        name = claim_lock_name(d->serial);
    }
    // Taken outside the bus's lock, and refused at once while another open holds it, as the kernel
    // refuses a claimed interface.
    INSTANCE_LOCK::OUTCOME outcome = INSTANCE_LOCK::FAILED;
    std::unique_ptr<INSTANCE_LOCK> held = take_claim_lock(name, outcome, refusal);
    std::lock_guard lock(mutex_);
    SIM_DEVICE* d = handle->device;
    if (!held || !d->present) {
        ++d->traffic.refused;
        return outcome == INSTANCE_LOCK::HELD_ELSEWHERE ? USB_CLAIM_BUSY : USB_CLAIM_FAILED;
    }
    handle->claim = std::move(held);
    return USB_CLAIMED;
}

void BUS::close(USB_HANDLE* handle)
{
    std::unique_lock lock(mutex_);
    for (USB_TRANSFER* t : std::vector<USB_TRANSFER*>(handle->in_flight.begin(), handle->in_flight.end()))
        cancel_locked(t, USB_CANCELLED);
    changed_.wait(lock, [&] { return handle->in_flight.empty(); });
    // Linux puts a released interface back to its alternate setting 0 before another open may
    // claim it: the kernel's own SET_INTERFACE, which the counts of what the programs asked leave
    // out, and which the model, that knows setting 0 from its start, is not asked to take.
    if (handle->claim)
        take_setting(handle->device, 0);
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
    ++handle->device->traffic.descriptor_reads;
    const std::vector<uint8_t>* raw = descriptor_bytes(handle->device, type, index);
    if (!raw || length < 0)
        return -1;
    const int n = std::min<int>(length, static_cast<int>(raw->size()));
    std::memcpy(buffer, raw->data(), n);
    return n;
}

bool BUS::holds_claim(USB_HANDLE* handle)
{
    if (handle->claim)
        return true;
    ++handle->device->traffic.refused;
    return false;
}

bool BUS::interface_request(USB_HANDLE* handle)
{
    ++handle->device->traffic.interface_requests;
    return holds_claim(handle);
}

int BUS::get_alt_setting(USB_HANDLE* handle)
{
    std::lock_guard lock(mutex_);
    return interface_request(handle) && handle->device->present ? handle->device->alt_setting : -1;
}

int BUS::set_alt_setting(USB_HANDLE* handle, uint8_t alt_setting)
{
    SIM_DEVICE* d = handle->device;
    std::lock_guard model(d->model_lock);
    std::lock_guard lock(mutex_);
    if (!interface_request(handle) || !d->present || d->descriptors.configurations.empty() ||
        !has_alt_setting(d->descriptors.configurations[0], alt_setting) || !d->model->select_alt_setting(alt_setting))
        return -1;
    take_setting(d, alt_setting);
    return 0;
}

void BUS::take_setting(SIM_DEVICE* d, uint8_t alt_setting)
{
    d->alt_setting = alt_setting;
    d->endpoints.clear();
    if (!d->descriptors.configurations.empty())
        d->endpoints = endpoints_of(d->descriptors.configurations[0], alt_setting);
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
