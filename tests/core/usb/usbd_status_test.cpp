#include "core/usb/usbd_status.h"
#include "platform/usb/usb_backend.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(UsbdStatusText, StateAndStatusParts)
{
    struct ROW {
        uint32_t status;
        const char* text;
    };
    const ROW rows[] = {
        {0, "[state=SUCCESS status=USBD_STATUS_SUCCESS]"},
        {0xC0000004, " [state=STALLED status=USBD_STATUS_STALL_PID]"},
        {0x80000008, " [state=ERROR   status=USBD_STATUS_DATA_OVERRUN]"},
        {0x40000000, "[state=SUCCESS status=USBD_STATUS_SUCCESS]"},   // the low 28 bits decide success
        {0xC0001234, " [state=STALLED status=UNKNOWN]"},
        {0x20000004, "status=UNKNOWN]"},   // no state part for 0x2; 0xE0000004 names nothing
        {0xC0000030, " [state=STALLED status=USBD_STATUS_ENDPOINT_HALTED]"},
        {0x00000D00, " [state=SUCCESS status=USBD_STATUS_FRAME_CONTROL_NOT_OWNED]"},
        {0x4000000E, " [state=PENDING status=UNKNOWN]"},
    };
    for (const ROW& row : rows) {
        char text[64];
        EXPECT_EQ(std::string(usbd_status_text(row.status, text, sizeof text)), row.text) << std::hex << row.status;
    }
}

TEST(UsbdStatusText, OutcomesMapToOneTable)
{
    struct ROW {
        int outcome;
        uint32_t usbd, nt;
    };
    const ROW rows[] = {
        {USB_DONE, 0, 0},
        {USB_CANCELLED, 0xC0010000, 0xC0000120},
        {USB_TIMED_OUT, 0xC0010000, 0xC0000120},
        {USB_GONE, 0xC0007000, 0xC000009D},
        {USB_STALL, 0xC0000004, 0xC0000001},
        {USB_OVERFLOW, 0xC0000008, 0xC0000001},
        {USB_ERROR, 0xC0000005, 0xC0000001},
    };
    for (const ROW& row : rows) {
        const USB_STATUSES s = statuses_of_outcome(row.outcome);
        EXPECT_EQ(s.usbd, row.usbd) << row.outcome;
        EXPECT_EQ(s.nt, row.nt) << row.outcome;
    }
}

}  // namespace
