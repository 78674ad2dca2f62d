#include "calvaro/intref/intref_cal_link.h"

#include "calvaro/intref/intref_module.h"
#include "core/time_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

std::string trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    const size_t last = text.find_last_not_of(" \t\r\n");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// The completion, a short wait for it, and a fresh calibration report.
void confirm(INTREF_MODULE& module)
{
    module.printf("*OPC?\r");
    module.flush_until(nullptr, true, 750, 5);
    module.mute_terminal(300);
    module.printf("cal:info:cur 0.3\r");
}

}  // namespace

std::string intref_clamp_voltage(const std::string& typed, std::string* notice)
{
    const std::string text = trim(typed.substr(0, 127));
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (text.empty() || end == text.c_str() || !std::isfinite(v))
        v = -1;
    if (v > 5) {
        if (notice)
            *notice = "Clamping out-of-range tuning voltage to 5.0V";
        return "5.0";
    }
    if (v < 0) {
        if (notice)
            *notice = "Clamping out-of-range tuning voltage to 0.0V";
        return "0.0";
    }
    if (notice)
        notice->clear();
    return text;
}

void intref_cal_select(INTREF_MODULE& module, const char* channel, const char* calibration)
{
    module.add_holdoff(1);
    char command[64];
    std::snprintf(command, sizeof command, "%s:CAL:SEL %s", channel, calibration);
    module.terminal_append(command);
    module.printf("%s\r", command);
    confirm(module);
}

void intref_cal_store(INTREF_MODULE& module, const std::string& volts, const char* channel, const char* calibration)
{
    module.add_holdoff(1);
    char command[256];
    std::snprintf(command, sizeof command, "CAL:DATE %.6lf;:%s:CAL:%s:DAC %s;:%s:CAL:SEL %s", mjd_now(nullptr), channel,
                  calibration, volts.c_str(), channel, calibration);
    module.terminal_append(command);
    module.printf("%s\r", command);
    confirm(module);
}

void INTREF_MODULE_CAL::send(const std::string& command)
{
    module_.write_bytes(command.data(), command.size());
}

std::optional<double> INTREF_MODULE_CAL::field(size_t index)
{
    const std::vector<std::string> ch1 = module_.status().ch1;
    if (index >= ch1.size() || ch1[index].empty())
        return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(ch1[index].c_str(), &end);
    if (end == ch1[index].c_str())
        return std::nullopt;
    return v;
}

std::optional<int> INTREF_MODULE_CAL::ch1_status()
{
    const auto v = field(3);
    return v ? std::optional<int>(static_cast<int>(*v)) : std::nullopt;
}

std::optional<double> INTREF_MODULE_CAL::ch1_volts()
{
    return field(22);
}

std::optional<double> INTREF_MODULE_CAL::standard_volts()
{
    return field(23);
}

double INTREF_MODULE_CAL::ch1_sensitivity()
{
    return module_.status().cal[0][0].sensitivity;
}

void INTREF_MODULE_CAL::store(double volts)
{
    char command[160];
    std::snprintf(command, sizeof command, "CAL:DATE %.6lf;:STD:CAL:USER:DAC %.6lf;:STD:CAL:SEL USER\r",
                  mjd_now(nullptr), volts);
    send(command);
    confirm(module_);
}
