// The transfers of the simulated bus: submitted to the device model, completed at their due
// time on the bus thread, cancelled, aborted and waited for. A model makes a transfer's data with
// the bus unlocked, into its device's buffer; the bytes reach the transfer under the bus's lock
// only while it is still in flight, so a cancel or a removal ends it at once.
#include "sim_bus.h"

#include "sim_device.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>

namespace usbsim {

namespace {

SIM_XFER* xfer(USB_TRANSFER* t) { return static_cast<SIM_XFER*>(t->backend_state); }

// The device's buffer, with room for `length` bytes.
uint8_t* room(SIM_DEVICE* d, uint32_t length)
{
    if (d->buffer.size() < length)
        d->buffer.resize(length);
    return d->buffer.data();
}

}  // namespace

void BUS::settle(USB_TRANSFER* t, int outcome, uint32_t bytes)
{
    auto* x = xfer(t);
    x->outcome = outcome;
    x->bytes = outcome == USB_DONE ? bytes : 0;
}

void BUS::schedule(USB_TRANSFER* t, int outcome, uint32_t bytes, int64_t due_us)
{
    settle(t, outcome, bytes);
    xfer(t)->scheduled = true;
    events_.emplace(std::max(due_us, now_locked()), EVENT{t, nullptr});
    wake_.notify_one();
}

void BUS::complete(USB_TRANSFER* t)
{
    auto* x = xfer(t);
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
    if (x->call)
        x->call->live = false;
    t->handle->in_flight.erase(t);
    stop_waiting(t->handle->device, t);
    delete x;
    t->backend_state = nullptr;
    t->completed = 1;
    changed_.notify_all();
}

// Completes at once, on the caller's thread: the bus thread may be busy in a model.
void BUS::cancel_locked(USB_TRANSFER* t, int outcome)
{
    if (t->completed)
        return;
    auto* x = xfer(t);
    if (x->scheduled) {
        for (auto it = events_.begin(); it != events_.end(); ++it) {
            if (it->second.transfer == t) {
                events_.erase(it);
                break;
            }
        }
    }
    x->outcome = outcome;
    x->bytes = 0;
    if (t->endpoint & 0x80)
        t->handle->device->cancelled.push_back(t);
    complete(t);
}

int BUS::submit(USB_TRANSFER* t)
{
    SIM_DEVICE* d = t->handle->device;
    std::lock_guard model(d->model_lock);
    std::unique_lock lock(mutex_);
    if (!d->present)
        return USB_GONE;
    if (!counted_and_allowed(t))
        return USB_ERROR;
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
    return run_transfer(lock, d, t, length);
}

bool BUS::counted_and_allowed(USB_TRANSFER* t)
{
    USB_SIM_TRAFFIC& traffic = t->handle->device->traffic;
    if (t->endpoint != 0) {
        ++traffic.endpoint_transfers;
        return holds_claim(t->handle);
    }
    if (usb_request_needs_claim(t->setup))
        return interface_request(t->handle);
    const bool descriptor = (t->setup[0] & 0x60) == 0 && t->setup[1] == 6;
    ++(descriptor ? traffic.descriptor_reads : traffic.device_requests);
    return true;
}

template <typename HANDLER>
bool BUS::unlocked(std::unique_lock<std::mutex>& lock, USB_TRANSFER* t, HANDLER&& handler)
{
    MODEL_CALL call;
    hand_over(t, call);
    lock.unlock();
    handler();
    lock.lock();
    return take_back(t, call);
}

void BUS::hand_over(USB_TRANSFER* t, MODEL_CALL& call)
{
    xfer(t)->call = &call;
    ++models_running_;
}

bool BUS::take_back(USB_TRANSFER* t, MODEL_CALL& call)
{
    if (--models_running_ == 0)
        wake_.notify_one();   // events may come due again
    changed_.notify_all();    // a virtual clock may move again
    if (call.live)
        xfer(t)->call = nullptr;
    return call.live;
}

int BUS::run_transfer(std::unique_lock<std::mutex>& lock, SIM_DEVICE* d, USB_TRANSFER* t, uint32_t length)
{
    const uint8_t endpoint = t->endpoint;
    if (endpoint & 0x80) {
        xfer(t)->asked = length;
        ask(lock, d, t);
        return 0;
    }
    if (endpoint == 0 && (t->setup[0] & 0x60) == 0)
        return standard_request(d, t, length);
    const int64_t now = now_locked();
    const bool in = endpoint == 0 && (t->setup[0] & 0x80);
    uint8_t* data = room(d, length);
    if (!in && length)
        std::memcpy(data, t->data, length);
    REPLY r;
    if (endpoint == 0) {
        uint8_t setup[8];
        std::memcpy(setup, t->setup, sizeof setup);
        std::optional<DESCRIPTOR_SET> renewed;
        const bool live = unlocked(lock, t, [&] {
            r = d->model->control(setup, data, length, now);
            if (d->model->descriptors_changed())
                renewed = d->model->descriptors();
        });
        r.bytes = std::min(r.bytes, length);
        if (live) {
            if (in && r.bytes)
                std::memcpy(t->data, data, r.bytes);
            schedule(t, r.outcome, r.bytes, r.due_us);
        }
        if (renewed)
            reenumerate(d, std::move(*renewed));
    } else if (unlocked(lock, t, [&] { r = d->model->out_data(endpoint, data, length, now); })) {
        schedule(t, r.outcome, std::min(r.bytes, length), r.due_us);
    }
    offer_waiting(lock, d);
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

void BUS::ask_again(std::unique_lock<std::mutex>& lock, USB_TRANSFER* t)
{
    SIM_DEVICE* d = t->handle->device;
    MODEL_CALL call;
    hand_over(t, call);
    lock.unlock();
    std::lock_guard model(d->model_lock);
    lock.lock();
    if (take_back(t, call))
        ask(lock, d, t, true);
}

void BUS::ask(std::unique_lock<std::mutex>& lock, SIM_DEVICE* d, USB_TRANSFER* t, bool asked_again)
{
    const uint32_t asked = xfer(t)->asked;
    const uint8_t endpoint = t->endpoint;
    const int64_t now = now_locked();
    uint8_t* data = room(d, asked);
    for (const void* ended : d->cancelled)
        d->model->cancelled(ended);
    d->cancelled.clear();
    REPLY r;
    if (!unlocked(lock, t, [&] { r = d->model->in_data(endpoint, data, asked, now, t); }))
        return;
    r.bytes = std::min(r.bytes, asked);
    if (r.kind == REPLY_DONE && r.bytes)
        std::memcpy(t->data, data, r.bytes);
    take_in_reply(d, t, r, asked_again);
}

void BUS::take_in_reply(SIM_DEVICE* d, USB_TRANSFER* t, const REPLY& r, bool asked_again)
{
    auto* x = xfer(t);
    if (r.kind == REPLY_LATER) {
        if (!x->waiting)
            d->waiting.push_back(t);
        x->waiting = true;
        return;
    }
    stop_waiting(d, t);
    if (r.kind == REPLY_AT) {
        x->scheduled = true;
        events_.emplace(std::max(r.due_us, now_locked()), EVENT{t, nullptr, true});
        wake_.notify_one();
    } else if (asked_again && r.due_us <= now_locked()) {
        // Made on the bus thread when it was due: the host has it at once, not after the
        // transfers whose data came due while the model made this one (a model that falls
        // behind its clock would otherwise make them all first).
        settle(t, r.outcome, r.bytes);
        complete(t);
    } else {
        schedule(t, r.outcome, r.bytes, r.due_us);
    }
}

void BUS::stop_waiting(SIM_DEVICE* d, USB_TRANSFER* t)
{
    auto* x = xfer(t);
    if (!x->waiting)
        return;
    x->waiting = false;
    d->waiting.erase(std::find(d->waiting.begin(), d->waiting.end(), t));
}

void BUS::offer_waiting(std::unique_lock<std::mutex>& lock, SIM_DEVICE* d)
{
    // The list changes while the model runs (a cancel takes a transfer out, a reply puts it
    // back), so each turn takes the first one not yet asked in this pass.
    const uint64_t pass = ++d->offers;
    for (;;) {
        const auto next = std::find_if(d->waiting.begin(), d->waiting.end(),
                                       [&](USB_TRANSFER* t) { return xfer(t)->offered != pass; });
        if (next == d->waiting.end())
            return;
        USB_TRANSFER* t = *next;
        xfer(t)->offered = pass;
        ask(lock, d, t);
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
            const bool idle = models_running_ == 0 && (events_.empty() || events_.begin()->first > now);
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
    if ((endpoint & 0x7F) == 0)
        ++handle->device->traffic.device_requests;
    else if (!interface_request(handle))
        return -1;
    if (!handle->device->present)
        return -1;
    handle->device->halted.erase(endpoint);
    return 0;
}

int BUS::reset_port(USB_HANDLE* handle)
{
    SIM_DEVICE* d = handle->device;
    std::lock_guard model(d->model_lock);
    std::lock_guard lock(mutex_);
    ++d->traffic.device_requests;
    if (!d->present)
        return -1;
    d->model->reset();
    d->halted.clear();
    return 0;
}

}  // namespace usbsim
