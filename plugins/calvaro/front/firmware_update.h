// Firmware updates of the Brisvale 77300A and its internal reference module, run on the UI thread
// from the options dialog: the FPGA's configuration flash (".bit"), the USB controller's RAM and
// EEPROM (".fx2"), and the module's microcontroller (a "77300A_option_IR" HEX file). Each returns
// the box the caller shows; the caller asks the confirmation first (a No is success untouched).
// Progress and status lines go to the host's status line. While an update runs the dialogs'
// busy counters (dialog_busy_count, firmware_busy) are raised.
#pragma once

#include <string>

class ACQ_CONTEXT;
class USBDEVICE;

struct FIRMWARE_OUTCOME {
    bool ok = false;
    std::string caption;   // "Done", "Error" or "Failed"; empty: nothing to show
    std::string text;
    bool reached = true;   // false when the unit was in use or could not be reached
    std::string summary;   // a failed update's closing box (caption "Error"), after the step's own
};

enum class FIRMWARE_ROUTE { instrument, option_board, refused };
// "77300A_option_IR" in the name (any case) goes to the module, else "77300A" to the instrument.
FIRMWARE_ROUTE firmware_route(const std::string& path);
// The box of a file that is neither.
FIRMWARE_OUTCOME firmware_refused(const std::string& path);

// The instrument named by "Device ID": claimed for the whole update, so no run can start on it,
// and released before the caller rebuilds the device list.
FIRMWARE_OUTCOME update_instrument_firmware(ACQ_CONTEXT& context, const std::string& path);
FIRMWARE_OUTCOME update_fpga_flash(USBDEVICE& device, const std::string& path);
FIRMWARE_OUTCOME update_usb_firmware(USBDEVICE& device, const std::string& path, const std::string& serial,
                                     const std::string& options);

// The module's microcontroller through its own link ("$IR_port", or the USB pass-through).
FIRMWARE_OUTCOME update_intref_firmware(ACQ_CONTEXT& context, const std::string& path);
