// The simulated internal reference module: its line commands and replies as the instrument's
// option UART or a serial port carries them. Value lines carry the module's checksum; the
// identity, INFO, CAL:INFO and loop-setting commands are answered, "syst:isp" (or the boot-request
// and reset lines) hands the UART to the boot loader, and a restart shows the firmware the flash
// holds. The atomic standard's fractional frequency follows its tuning voltage linearly,
// y = y0 + g (V - V0); INT REF 1 locked to it settles at v_ext + y / (s 1e-7), s the sensitivity
// the module reports. Time passes only through advance(). Faults are set on the object, or, where
// only the UART reaches the module (behind the simulated instrument), by the line
// "sim:unidentified N".
#pragma once

#include "lpc_boot_loader.h"

#include <cstdint>
#include <string>

class INTREF_MODULE_SIM {
public:
    struct FAULTS {
        bool silent = false;          // answers nothing
        bool bad_checksum = false;    // value lines carry a wrong checksum
        bool five_digits = false;     // value lines carry a five-digit checksum
        bool long_line = false;       // a 180-character line without an end before each reply
        int unidentified = 0;         // this many "*IDN?" answered without the model field
    };

    explicit INTREF_MODULE_SIM(bool atomic_standard = false);

    // Bytes from the host; replies collect for take_output().
    void receive(const std::string& bytes);
    std::string take_output();
    // The boot-request (bit 0) and reset (bit 1) lines of the module's microcontroller.
    void set_lines(uint8_t lines);
    // Time on the module's clock: calibration reports repeat, the standard drifts.
    void advance(double seconds);

    FAULTS faults;
    // The atomic standard and INT REF 1's loop.
    double y0 = 2e-10, g = 1e-9, v0 = 2.5, drift_per_s = 0;   // y = y0 + g (V - V0)
    double v_ext = 2.2;             // INT REF 1's voltage when locked to the external reference
    double sensitivity = 0.5;       // reported tuning sensitivity (times 10 gives Hz/V)
    double standard_volts = 2.5;
    int ch1_mode = 6;               // reference code of INT REF 1's lock mode
    int ch1_status = 19;            // LRX code of INT REF 1

    // What the host set and sent.
    std::string ch1_set, ch2_set, last_command;
    std::string user_dac;           // the last "STD:CAL:USER:DAC"
    int resets = 0;
    bool echo = true;

    const LPC_BOOT_LOADER& loader() const { return loader_; }
    LPC_BOOT_LOADER& loader() { return loader_; }
    std::string firmware() const;

private:
    void line(const std::string& text);
    void command(const std::string& text);
    void value_line(const std::string& keyword, const std::string& values);
    void cal_report();
    double ch1_volts() const;

    LPC_BOOT_LOADER loader_;
    std::string input_, out_;
    bool atomic_;
    double report_period_ = 0, report_due_ = 0;
    bool in_loader_ = false;
};
