#include "core/usb/cy_endpoints.h"

#include "core/usb/usbd_status.h"

#include <algorithm>
#include <cstring>

CCyUSBEndPoint::CCyUSBEndPoint(const USB_BACKEND* backend, USB_HANDLE* handle, const uint8_t* descriptor)
    : backend(backend), handle(handle)
{
    descriptor_length = descriptor[0];
    descriptor_type = descriptor[1];
    address = descriptor[2];
    attributes = descriptor[3];
    const uint16_t w = static_cast<uint16_t>(descriptor[4] | (descriptor[5] << 8));
    packets_per_microframe = static_cast<uint16_t>(1 + ((w >> 11) & 3));
    max_packet_size = static_cast<uint16_t>(packets_per_microframe * (w & 0x7FF));
    interval = descriptor[6];
    is_in = address & 0x80;
    xfer_size_ = max_packet_size;
}

CCyUSBEndPoint::~CCyUSBEndPoint() = default;

CY_TRANSFER* CCyUSBEndPoint::take_record()
{
    std::lock_guard lock(records_mutex_);
    CY_TRANSFER* r;
    if (free_.empty()) {
        records_.push_back(std::make_unique<CY_TRANSFER>());
        r = records_.back().get();
    } else {
        r = free_.back();
        free_.pop_back();
    }
    r->refusal = 0;
    r->buffered = false;
    r->packets.clear();
    return r;
}

void CCyUSBEndPoint::give_back(CY_TRANSFER* record)
{
    std::lock_guard lock(records_mutex_);
    free_.push_back(record);
}

uint8_t* CCyUSBEndPoint::copy_of(CY_TRANSFER* record, uint8_t* buffer, int32_t length)
{
    record->buffered = true;
    record->in = is_in;
    if (is_in)
        record->copy.resize(static_cast<size_t>(length));
    else
        record->copy.assign(buffer, buffer + length);
    return record->copy.data();
}

bool CCyUSBEndPoint::refuse(uint32_t error)
{
    last_error = error;
    return false;
}

CY_TRANSFER* CCyUSBEndPoint::submit(CY_TRANSFER* record, uint8_t* data, uint32_t length, uint32_t backend_timeout_ms)
{
    record->handle = handle;
    record->endpoint = address;
    record->kind = attributes & 3;
    record->data = data;
    record->length = length;
    record->timeout_ms = backend_timeout_ms;
    record->iso = record->packets.empty() ? nullptr : record->packets.data();
    record->iso_count = static_cast<uint32_t>(record->packets.size());
    record->actual = 0;
    record->outcome = USB_DONE;
    const int rc = backend->submit(record);
    if (rc == 0) {
        last_error = USB_ERROR_IO_PENDING;
        return record;
    }
    record->refusal = rc;
    last_error = rc == USB_GONE ? USB_ERROR_DEVICE_NOT_CONNECTED : USB_ERROR_GEN_FAILURE;
    const USB_STATUSES s = statuses_of_outcome(rc);
    usbd_status = s.usbd;
    nt_status = s.nt;
    return record;
}

CY_TRANSFER* CCyUSBEndPoint::begin_direct(uint8_t* buffer, int32_t length)
{
    if (!handle || length < 0) {
        refuse(handle ? USB_ERROR_INVALID_PARAMETER : USB_ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return submit(take_record(), buffer, static_cast<uint32_t>(length), 0);
}

CY_TRANSFER* CCyUSBEndPoint::begin_buffered(uint8_t* buffer, int32_t length)
{
    if (!handle || length < 0) {
        refuse(handle ? USB_ERROR_INVALID_PARAMETER : USB_ERROR_INVALID_HANDLE);
        return nullptr;
    }
    CY_TRANSFER* r = take_record();
    return submit(r, copy_of(r, buffer, length), static_cast<uint32_t>(length), 0);
}

CY_TRANSFER* CCyUSBEndPoint::begin_transfer(uint8_t* buffer, int32_t length)
{
    if (!handle) {
        refuse(USB_ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return transfer_mode == 1 ? begin_direct(buffer, length) : begin_buffered(buffer, length);
}

bool CCyUSBEndPoint::finish_transfer(uint8_t* buffer, int32_t& length, CY_TRANSFER* context, USB_ISO_PACKET* records)
{
    if (!context) {
        length = 0;
        return false;
    }
    bool was_in_flight = false;
    if (!context->refusal && !backend->wait(context, 0)) {
        backend->cancel(context);
        backend->wait(context, -1);
        was_in_flight = true;
    }
    const int outcome = context->refusal ? context->refusal : context->outcome;
    const USB_STATUSES s = statuses_of_outcome(outcome);
    usbd_status = s.usbd;
    nt_status = s.nt;
    const uint32_t moved = context->refusal ? 0 : std::min(context->actual, context->length);
    if (context->buffered && context->in && moved)
        std::memcpy(buffer, context->copy.data(), moved);
    if (records && !context->packets.empty())
        std::memcpy(records, context->packets.data(), context->packets.size() * sizeof(USB_ISO_PACKET));
    length = static_cast<int32_t>(moved);
    bytes_transferred = moved;
    give_back(context);
    return !was_in_flight && outcome == USB_DONE && s.usbd == 0 && s.nt == 0;
}

bool CCyUSBEndPoint::wait(CY_TRANSFER* context, int64_t milliseconds)
{
    if (!context || context->refusal)
        return false;
    return backend->wait(context, milliseconds) == 1;
}

bool CCyUSBEndPoint::transfer(uint8_t* buffer, int32_t& length, USB_ISO_PACKET* records)
{
    CY_TRANSFER* context = begin_transfer(buffer, length);
    const bool accepted = context && !context->refusal;
    const bool completed = accepted && backend->wait(context, timeout_ms) == 1;
    if (accepted && !completed) {
        abort();
        backend->wait(context, -1);
    }
    const bool finished = finish_transfer(buffer, length, context, records);
    if (accepted && !completed)
        length = 0;
    return completed && finished;
}

bool CCyUSBEndPoint::abort() { return handle && backend->abort_endpoint(handle, address) == 0; }

bool CCyUSBEndPoint::reset_pipe() { return handle && backend->clear_halt(handle, address) == 0; }

uint32_t CCyUSBEndPoint::xfer_size() const { return handle ? xfer_size_ : 0; }

bool CCyUSBEndPoint::set_xfer_size(uint32_t size)
{
    if (!handle || max_packet_size == 0)
        return refuse(handle ? USB_ERROR_INVALID_PARAMETER : USB_ERROR_INVALID_HANDLE);
    const uint64_t packets = (static_cast<uint64_t>(size) + max_packet_size - 1) / max_packet_size;
    xfer_size_ = static_cast<uint32_t>(std::min<uint64_t>(packets * max_packet_size, UINT32_MAX / max_packet_size * max_packet_size));
    return true;
}

namespace {

std::vector<uint8_t> control_descriptor(uint16_t packet_size)
{
    return {7, 5, 0, 0, static_cast<uint8_t>(packet_size), static_cast<uint8_t>(packet_size >> 8), 0};
}

}  // namespace

CCyControlEndPoint::CCyControlEndPoint(const USB_BACKEND* backend, USB_HANDLE* handle, uint16_t packet_size)
    : CCyUSBEndPoint(backend, handle, control_descriptor(packet_size).data())
{
    transfer_mode = 0;
}

CY_TRANSFER* CCyControlEndPoint::begin_transfer(uint8_t* buffer, int32_t length)
{
    if (!handle || length < 0 || length > 0xFFFF) {   // wLength holds 16 bits
        refuse(handle ? USB_ERROR_INVALID_PARAMETER : USB_ERROR_INVALID_HANDLE);
        return nullptr;
    }
    is_in = direction == 1;
    CY_TRANSFER* r = take_record();
    r->setup[0] = static_cast<uint8_t>((direction << 7) | ((request_type & 3) << 5) | (target & 0x1F));
    r->setup[1] = request;
    r->setup[2] = static_cast<uint8_t>(value);
    r->setup[3] = static_cast<uint8_t>(value >> 8);
    r->setup[4] = static_cast<uint8_t>(index);
    r->setup[5] = static_cast<uint8_t>(index >> 8);
    r->setup[6] = static_cast<uint8_t>(length);
    r->setup[7] = static_cast<uint8_t>(length >> 8);
    const uint32_t seconds = timeout_ms > 0 && timeout_ms < 1000 ? 1 : timeout_ms / 1000;
    return submit(r, copy_of(r, buffer, length), static_cast<uint32_t>(length), seconds * 1000);
}

bool CCyControlEndPoint::read(uint8_t* buffer, int32_t& length)
{
    direction = 1;
    return transfer(buffer, length);
}

bool CCyControlEndPoint::write(uint8_t* buffer, int32_t& length)
{
    direction = 0;
    return transfer(buffer, length);
}

bool CCyIsocEndPoint::plan_packets(CY_TRANSFER* record, int32_t length)
{
    if (max_packet_size == 0 || length <= 0)
        return refuse(USB_ERROR_INVALID_PARAMETER);
    const uint32_t count = (static_cast<uint32_t>(length) + max_packet_size - 1) / max_packet_size;
    record->packets.resize(count);
    uint32_t left = static_cast<uint32_t>(length);
    for (USB_ISO_PACKET& p : record->packets) {
        p.length = std::min<uint32_t>(left, max_packet_size);
        p.status = 0;
        left -= p.length;
    }
    return true;
}

CY_TRANSFER* CCyIsocEndPoint::begin(uint8_t* buffer, int32_t length, bool buffered)
{
    if (!handle) {
        refuse(USB_ERROR_INVALID_HANDLE);
        return nullptr;
    }
    CY_TRANSFER* r = take_record();
    if (!plan_packets(r, length)) {
        give_back(r);
        return nullptr;
    }
    return submit(r, buffered ? copy_of(r, buffer, length) : buffer, static_cast<uint32_t>(length), 0);
}

CY_TRANSFER* CCyIsocEndPoint::begin_direct(uint8_t* buffer, int32_t length) { return begin(buffer, length, false); }

CY_TRANSFER* CCyIsocEndPoint::begin_buffered(uint8_t* buffer, int32_t length) { return begin(buffer, length, true); }
