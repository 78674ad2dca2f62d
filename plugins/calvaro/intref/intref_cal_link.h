// The calibration options of the internal reference module on its link: recalling and storing
// user and factory calibrations of INT REF 1, INT REF 2 and the atomic standard, and the automatic
// calibration's view of the module. Plain functions for the calibration dialogs.
#pragma once

#include "calvaro/intref/intref_calibration.h"

#include <string>

class INTREF_MODULE;

// A typed tuning voltage as stored: above 5 becomes "5.0", below 0 or unreadable "0.0", each with
// its notice; else the trimmed text and no notice.
std::string intref_clamp_voltage(const std::string& typed, std::string* notice);

// Channel words "CH1", "CH2", "STD"; calibration words "USER", "FACT". Both hold off the periodic
// status for a second and ask for a fresh calibration report afterwards.
void intref_cal_select(INTREF_MODULE& module, const char* channel, const char* calibration);
void intref_cal_store(INTREF_MODULE& module, const std::string& volts, const char* channel, const char* calibration);

// The automatic calibration's module: commands go out on the link, readings come from the status
// the link keeps.
class INTREF_MODULE_CAL : public INTREF_CAL_MODULE {
public:
    explicit INTREF_MODULE_CAL(INTREF_MODULE& module) : module_(module) {}
    void send(const std::string& command) override;
    std::optional<int> ch1_status() override;
    std::optional<double> ch1_volts() override;
    std::optional<double> standard_volts() override;
    double ch1_sensitivity() override;
    void store(double standard_volts) override;

private:
    std::optional<double> field(size_t index);
    INTREF_MODULE& module_;
};
