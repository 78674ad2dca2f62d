// The endpoint classes of the USB device layer. A transfer is begun, waited for and finished;
// the context that begin_transfer returns is the transfer's record, which finish_transfer takes
// back. Records are kept by their endpoint and reused, so a running stream allocates nothing.
#pragma once

#include "platform/usb/usb_backend.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// The system errors an endpoint keeps as its last error.
inline constexpr uint32_t USB_ERROR_NONE = 0;
inline constexpr uint32_t USB_ERROR_INVALID_HANDLE = 6;
inline constexpr uint32_t USB_ERROR_GEN_FAILURE = 31;
inline constexpr uint32_t USB_ERROR_INVALID_PARAMETER = 87;
inline constexpr uint32_t USB_ERROR_IO_PENDING = 997;
inline constexpr uint32_t USB_ERROR_DEVICE_NOT_CONNECTED = 1167;

// A transfer's record: the back-end's transfer, the copy of a buffered transfer's data and the
// isochronous packet records.
struct CY_TRANSFER : USB_TRANSFER {
    int refusal = 0;              // the outcome that refused the submit; 0 = accepted
    bool buffered = false;
    bool in = false;              // a buffered IN transfer's data is copied back on finishing
    std::vector<uint8_t> copy;
    std::vector<USB_ISO_PACKET> packets;
};

class CCyUSBEndPoint {
public:
    // From a 7-byte endpoint descriptor; the device handle is null while the device is closed.
    CCyUSBEndPoint(const USB_BACKEND* backend, USB_HANDLE* handle, const uint8_t* descriptor);
    virtual ~CCyUSBEndPoint();
    CCyUSBEndPoint(const CCyUSBEndPoint&) = delete;
    CCyUSBEndPoint& operator=(const CCyUSBEndPoint&) = delete;

    virtual CY_TRANSFER* begin_direct(uint8_t* buffer, int32_t length);
    virtual CY_TRANSFER* begin_buffered(uint8_t* buffer, int32_t length);
    // Null when the device is closed or the request is refused before it reaches the back-end.
    virtual CY_TRANSFER* begin_transfer(uint8_t* buffer, int32_t length);
    // Collects the result, copies IN data and packet records, and takes the record back. A
    // transfer still in flight is cancelled and waited for first (and the result is false).
    virtual bool finish_transfer(uint8_t* buffer, int32_t& length, CY_TRANSFER* context,
                                 USB_ISO_PACKET* records = nullptr);

    // Begins, waits up to the time-out (aborting the pipe and waiting for the aborted transfer
    // after it), and finishes; length becomes the bytes moved (0 after a time-out).
    bool transfer(uint8_t* buffer, int32_t& length, USB_ISO_PACKET* records = nullptr);
    bool wait(CY_TRANSFER* context, int64_t milliseconds);
    bool abort();
    bool reset_pipe();
    uint32_t xfer_size() const;
    bool set_xfer_size(uint32_t size);

    const USB_BACKEND* backend;
    USB_HANDLE* handle;
    uint8_t descriptor_length = 0;
    uint8_t descriptor_type = 0;
    uint8_t address = 0;
    uint8_t attributes = 0;
    uint16_t max_packet_size = 0;       // packets per microframe x packet size
    uint16_t packets_per_microframe = 1;
    uint8_t interval = 0;
    uint32_t timeout_ms = 10000;
    uint32_t usbd_status = 0;
    uint32_t nt_status = 0;
    uint32_t bytes_transferred = 0;
    uint32_t last_error = 0;
    bool is_in = false;
    int transfer_mode = 1;              // 1 direct, 0 buffered

protected:
    CY_TRANSFER* take_record();
    void give_back(CY_TRANSFER* record);
    // Fills the record's common fields and submits it; returns the record.
    CY_TRANSFER* submit(CY_TRANSFER* record, uint8_t* data, uint32_t length, uint32_t backend_timeout_ms);
    bool refuse(uint32_t error);
    // A buffered transfer's own copy of the data (OUT) or room for it (IN).
    uint8_t* copy_of(CY_TRANSFER* record, uint8_t* buffer, int32_t length);

    uint32_t xfer_size_ = 0;

private:
    std::mutex records_mutex_;
    std::vector<std::unique_ptr<CY_TRANSFER>> records_;   // every record this endpoint made
    std::vector<CY_TRANSFER*> free_;
};

class CCyControlEndPoint : public CCyUSBEndPoint {
public:
    CCyControlEndPoint(const USB_BACKEND* backend, USB_HANDLE* handle, uint16_t packet_size);

    CY_TRANSFER* begin_transfer(uint8_t* buffer, int32_t length) override;
    bool read(uint8_t* buffer, int32_t& length);
    bool write(uint8_t* buffer, int32_t& length);

    uint8_t target = 0;         // recipient: 0 device
    uint8_t request_type = 2;   // 2 vendor
    uint8_t direction = 0;      // 0 host to device, 1 device to host
    uint8_t request = 0;
    uint16_t value = 0;
    uint16_t index = 0;
};

class CCyIsocEndPoint : public CCyUSBEndPoint {
public:
    using CCyUSBEndPoint::CCyUSBEndPoint;
    CY_TRANSFER* begin_direct(uint8_t* buffer, int32_t length) override;
    CY_TRANSFER* begin_buffered(uint8_t* buffer, int32_t length) override;

private:
    CY_TRANSFER* begin(uint8_t* buffer, int32_t length, bool buffered);
    // Splits the length into packet records; false (and the last error) when it cannot.
    bool plan_packets(CY_TRANSFER* record, int32_t length);
};

class CCyBulkEndPoint : public CCyUSBEndPoint {
public:
    using CCyUSBEndPoint::CCyUSBEndPoint;
};

class CCyInterruptEndPoint : public CCyUSBEndPoint {
public:
    using CCyUSBEndPoint::CCyUSBEndPoint;
};
