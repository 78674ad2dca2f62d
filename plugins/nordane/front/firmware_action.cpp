#include "nordane/front/firmware_action.h"

#include "common/device_list.h"
#include "core/message_boxes.h"
#include "nordane/front/acq_context.h"
#include "nordane/device/firmware_update.h"
#include "nordane/host/host_binding.h"
#include "platform/sys/device_claim.h"

#include <cstring>
#include <string>

#include <strings.h>

int dialog_busy = 0;
int wait_cursor_count = 0;

namespace {

bool has_extension(const char* file, const char* extension)
{
    const char* dot = std::strrchr(file, '.');
    return dot && strcasecmp(dot, extension) == 0;
}

// Raises both counters for the life of the object.
struct BUSY {
    BUSY()
    {
        ++dialog_busy;
        ++wait_cursor_count;
    }
    ~BUSY()
    {
        --dialog_busy;
        --wait_cursor_count;
    }
};

}  // namespace

bool update_firmware_from_file(ACQ_CONTEXT& context, const char* file)
{
    const char* serial = context.settings->device_id.value;
    if (serial[0] == '\0') {
        nordane_host.failure_printf("No Nordane selected -- choose an instrument before updating its firmware");
        return false;
    }
    // The update holds the unit as a run would, so no run can start on it meanwhile.
    CLAIM_RESULT claim = CLAIM_RESULT::FAILED;
    std::string refusal;
    const auto held = claim_device(serial, claim, &refusal);
    if (claim == CLAIM_RESULT::HELD_ELSEWHERE) {
        nordane_host.failure_printf("%s", unit_in_use_text(NORDANE_NAME, serial).c_str());
        return false;
    }
    if (!refusal.empty()) {
        nordane_host.failure_printf("%s", refusal.c_str());
        return false;
    }
    FW_USBDEVICE device;
    if (!held || !device.open_driver(NORDANE_GUID, nullptr) || !device.open_serial(serial)) {
        nordane_host.failure_printf("%s", unit_open_failure(NORDANE_NAME, device.busy_unit, device.claim_refusal,
                                                            "Couldn't connect to Nordane " + std::string(serial) +
                                                                " -- check USB connection")
                                              .c_str());
        return false;
    }
    char text[64];
    device.serial_text(text, sizeof text);
    text[std::strcspn(text, " ")] = 0;
    nordane_host.debug_printf("   Connected to Nordane, serial #%s\n", text);
    nordane_host.serve(0, true);
    const std::string options = context.settings->options.value;
    bool done = false;
    {
        BUSY busy;
        if (has_extension(file, ".bit")) {
            done = update_fpga_firmware(device, file);
            owned_message_box_printf(context.dialog, done ? "Done" : "Error", "%s",
                                     done ? "FPGA firmware update successful" : "FPGA firmware update failed!");
        } else if (has_extension(file, ".fx2")) {
            done = update_usb_firmware(device, file, text, options.c_str());
            owned_message_box_printf(context.dialog, done ? "Done" : "Error", "%s",
                                     done ? "USB firmware update successful" : "USB firmware update failed!");
        } else {
            nordane_host.failure_printf("Unrecognized file type");
            return false;
        }
    }
    if (has_extension(file, ".fx2"))
        context.start_device_enum();
    return done;
}
