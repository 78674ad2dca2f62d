// The USB driver statuses the device layer keeps for its callers' messages: one table from a
// transfer's outcome to its USBD and NT statuses, and the text of a USBD status.
#pragma once

#include <cstddef>
#include <cstdint>

struct USB_STATUSES {
    uint32_t usbd;
    uint32_t nt;
};

// The statuses of a back-end outcome (USB_OUTCOME).
USB_STATUSES statuses_of_outcome(int outcome);

// Writes the state and status parts of a USBD status ("%s%s") into text and returns it.
const char* usbd_status_text(uint32_t status, char* text, size_t size);
