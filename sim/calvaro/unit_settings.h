// The settings of one simulated 77300A: its versions, faults and signals, from the text after
// '|' in its serial text and from the scenario file that VARNEX_SIM_CALVARO names (the keys are
// listed in calvaro_model.h).
#pragma once

#include "iq_synth.h"
#include "sim/usb/stream_faults.h"

#include <cstdint>
#include <string>

namespace usbsim {

struct UNIT_SETTINGS {
    int fpga_major = 1, fpga_minor = 14;
    int usb_major = 2, usb_minor = 5;
    uint16_t hram = 0x0D82;
    uint32_t stale = 0;
    bool blank_flash = false, stuck_flash = false, not_done = false, lost_done = false, oven_stuck = false, pll_unlocked = false;
    bool paced = true;
    bool payload = true;
    bool preproduction_bands = false;
    bool atomic_standard = false;       // the internal reference module has the atomic standard
    int64_t uart_error = 0;             // the status packet that counts a UART start-bit error
    int64_t eeprom_flip = -1;
    double vin = 12.0, amps = 1.0;      // input supply and the current of each rail
    bool main_board = true, stuck_lsbs = false, short_capture = false;
    SIGNAL_SETTINGS signal;
    int64_t overrun = 0, gap = 0, bad_type = 0, bad_count_at = 0, flip = -1;
    int bad_count = 0;
    STREAM_FAULTS stream_faults;   // counted in data packets
};

// Settings "key=value" separated by ',' or line ends; blanks around them are ignored and '#'
// starts a comment that runs to the line's end. A later setting of a key wins (fields it leaves
// out keep their earlier values), steps add up; what is not understood is ignored.
UNIT_SETTINGS read_unit_settings(const std::string& text);

// The settings of the scenario file VARNEX_SIM_CALVARO names, as one text; empty without one.
std::string scenario_settings();

}  // namespace usbsim
