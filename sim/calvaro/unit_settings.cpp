#include "unit_settings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace usbsim {

namespace {

std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The ADC index of a key made of a prefix and one digit 0..3, or -1.
int indexed(const std::string& key, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    if (key.size() != n + 1 || key.compare(0, n, prefix) != 0 || key[n] < '0' || key[n] > '3')
        return -1;
    return key[n] - '0';
}

}  // namespace

UNIT_SETTINGS read_unit_settings(const std::string& text)
{
    UNIT_SETTINGS s;
    std::string item;
    for (size_t at = 0; at <= text.size(); ++at) {
        if (at < text.size() && text[at] == '#')
            at = std::min(text.find('\n', at), text.size());
        if (at < text.size() && text[at] != ',' && text[at] != '\n') {
            item += text[at];
            continue;
        }
        item = trimmed(item);
        const size_t eq = item.find('=');
        if (eq == std::string::npos) {
            item.clear();
            continue;
        }
        const std::string key = trimmed(item.substr(0, eq)), value = trimmed(item.substr(eq + 1));
        item.clear();
        auto number = [&] { return std::strtoll(value.c_str(), nullptr, 0); };
        if (key == "fpga")
            std::sscanf(value.c_str(), "%d.%d", &s.fpga_major, &s.fpga_minor);
        else if (key == "usb")
            std::sscanf(value.c_str(), "%d.%d", &s.usb_major, &s.usb_minor);
        else if (key == "hram")
            s.hram = static_cast<uint16_t>(number());
        else if (key == "stale")
            s.stale = static_cast<uint32_t>(number());
        else if (key == "flash")
            (value == "blank" ? s.blank_flash : s.stuck_flash) = true;
        else if (key == "notdone")
            s.not_done = number() != 0;
        else if (key == "lostdone")
            s.lost_done = number() != 0;
        else if (key == "oven")
            s.oven_stuck = true;
        else if (key == "pll")
            s.pll_unlocked = true;
        else if (key == "pace")
            s.paced = number() != 0;
        else if (key == "payload")
            s.payload = value != "zero";
        else if (key == "seed")
            s.signal.seed = static_cast<uint32_t>(number());
        else if (key == "bands")
            s.preproduction_bands = value == "preproduction";
        else if (key == "ktq")
            s.atomic_standard = number() != 0;
        else if (key == "uarterr")
            s.uart_error = number();
        else if (key == "eepromflip")
            s.eeprom_flip = number();
        else if (key == "vin")
            s.vin = std::strtod(value.c_str(), nullptr);
        else if (key == "amps")
            s.amps = std::strtod(value.c_str(), nullptr);
        else if (key == "mainboard")
            s.main_board = number() != 0;
        else if (key == "lsbs")
            s.stuck_lsbs = value == "stuck";
        else if (key == "capture")
            s.short_capture = value == "short";
        else if (key == "clock_ppm")
            s.signal.clock_ppm = std::strtod(value.c_str(), nullptr);
        else if (key == "droop")
            s.signal.droop = number() != 0;
        else if (key == "adc_noise")
            s.signal.adc_noise_dbfs = value == "off" ? NO_ADC_NOISE : std::strtod(value.c_str(), nullptr);
        else if (key == "step") {
            MODEL_STEP step;
            if (std::sscanf(value.c_str(), "%lf:%d:%lf:%lf", &step.at_s, &step.source, &step.hz, &step.dbfs) == 4 &&
                step.source >= 0 && step.source <= 3)
                s.signal.steps.push_back(step);
        } else if (const int k = indexed(key, "in"); k >= 0) {
            MODEL_SOURCE& in = s.signal.sources[static_cast<size_t>(k)];
            std::sscanf(value.c_str(), "%lf:%lf:%lf:%lf:%lf", &in.hz, &in.dbfs, &in.pm_hz, &in.pm_rad, &in.wpm_dbc);
        } else if (const int a = indexed(key, "am"); a >= 0) {
            MODEL_SOURCE& in = s.signal.sources[static_cast<size_t>(a)];
            std::sscanf(value.c_str(), "%lf:%lf", &in.am_hz, &in.am_depth);
        } else if (const int w = indexed(key, "wam"); w >= 0) {
            s.signal.sources[static_cast<size_t>(w)].wam_dbc = std::strtod(value.c_str(), nullptr);
        } else if (const int j = indexed(key, "src"); j >= 0) {
            const long long source = number();
            if (source >= 0 && source <= 3)
                s.signal.jack_source[static_cast<size_t>(j)] = static_cast<int>(source);
        }
        else if (key == "overrun")
            s.overrun = number();
        else if (key == "gap")
            s.gap = number();
        else if (key == "badtype")
            s.bad_type = number();
        else if (key == "flip")
            s.flip = number();
        else if (key == "count")
            std::sscanf(value.c_str(), "%lld:%d", reinterpret_cast<long long*>(&s.bad_count_at), &s.bad_count);
        else
            s.stream_faults.set(key, number());
    }
    return s;
}

std::string scenario_settings()
{
    const char* path = std::getenv("VARNEX_SIM_CALVARO");
    if (!path || !path[0])
        return {};
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace usbsim
