#include "core/usb/usbd_status.h"

#include "platform/usb/usb_backend.h"

#include <cstdio>

USB_STATUSES statuses_of_outcome(int outcome)
{
    switch (outcome) {
    case USB_DONE: return {0, 0};
    case USB_CANCELLED:
    case USB_TIMED_OUT: return {0xC0010000, 0xC0000120};
    case USB_GONE: return {0xC0007000, 0xC000009D};
    case USB_STALL: return {0xC0000004, 0xC0000001};
    case USB_OVERFLOW: return {0xC0000008, 0xC0000001};
    default: return {0xC0000005, 0xC0000001};
    }
}

namespace {

struct STATUS_NAME {
    uint32_t status;
    const char* text;
};

constexpr STATUS_NAME STATUS_NAMES[] = {
    {0xC0000001, "status=USBD_STATUS_CRC]"},
    {0xC0000002, "status=USBD_STATUS_BTSTUFF]"},
    {0xC0000003, "status=USBD_STATUS_DATA_TOGGLE_MISMATCH]"},
    {0xC0000004, "status=USBD_STATUS_STALL_PID]"},
    {0xC0000005, "status=USBD_STATUS_DEV_NOT_RESPONDING]"},
    {0xC0000006, "status=USBD_STATUS_PID_CHECK_FAILURE]"},
    {0xC0000007, "status=USBD_STATUS_UNEXPECTED_PID]"},
    {0xC0000008, "status=USBD_STATUS_DATA_OVERRUN]"},
    {0xC0000009, "status=USBD_STATUS_DATA_UNDERRUN]"},
    {0xC000000A, "status=USBD_STATUS_RESERVED1]"},
    {0xC000000B, "status=USBD_STATUS_RESERVED2]"},
    {0xC000000C, "status=USBD_STATUS_BUFFER_OVERRUN]"},
    {0xC000000D, "status=USBD_STATUS_BUFFER_UNDERRUN]"},
    {0xC000000F, "status=USBD_STATUS_NOT_ACCESSED]"},
    {0xC0000010, "status=USBD_STATUS_FIFO]"},
    {0xC0000030, "status=USBD_STATUS_ENDPOINT_HALTED]"},
    {0xC0000A00, "status=USBD_STATUS_BAD_START_FRAME]"},
    {0xC0000B00, "status=USBD_STATUS_ISOCH_REQUEST_FAILED]"},
    {0xC0000C00, "status=USBD_STATUS_FRAME_CONTROL_OWNED]"},
    {0xC0000D00, "status=USBD_STATUS_FRAME_CONTROL_NOT_OWNED]"},
};

}  // namespace

const char* usbd_status_text(uint32_t status, char* text, size_t size)
{
    if ((status & 0x0FFFFFFF) == 0) {
        std::snprintf(text, size, "%s%s", "[state=SUCCESS ", "status=USBD_STATUS_SUCCESS]");
        return text;
    }
    const char* state = "";
    switch (status >> 28) {
    case 0x0: state = " [state=SUCCESS "; break;
    case 0x4: state = " [state=PENDING "; break;
    case 0x8: state = " [state=ERROR   "; break;
    case 0xC: state = " [state=STALLED "; break;
    default: break;
    }
    const uint32_t named = status | 0xC0000000;
    const char* name = "status=UNKNOWN]";
    for (const STATUS_NAME& n : STATUS_NAMES) {
        if (n.status == named)
            name = n.text;
    }
    std::snprintf(text, size, "%s%s", state, name);
    return text;
}
