#include "scenario.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace usbsim {

namespace {

bool channel_ok(int ch) { return ch >= 0 && ch < 3; }

void read_fault(NORDANE_SCENARIO& s, std::istringstream& in)
{
    std::string name;
    int64_t n = 0;
    in >> name;
    // A fault without a number is simply on.
    if (!(in >> n))
        n = 1;
    if (s.stream_faults.set(name, n))
        return;
    if (name == "bad_status")
        s.bad_status_at = n;
    else if (name == "sequence_gap")
        s.sequence_gap_at = n;
    else if (name == "late_first")
        s.late_first = true;
    else if (name == "done_low")
        s.done_low = true;
    else if (name == "stuck_prom")
        s.stuck_prom = true;
    else if (name == "eeprom")
        s.eeprom_errors = true;
    else if (name == "eeprom_readback")
        s.eeprom_bad_readback = true;
}

void read_line(NORDANE_SCENARIO& s, const std::string& line)
{
    std::istringstream in(line.substr(0, line.find('#')));
    std::string key;
    if (!(in >> key))
        return;
    int ch = -1;
    if (key == "clock_error_hz") {
        in >> s.clock_error_hz;
    } else if (key == "decimation") {
        int r = 0;
        if (in >> r && r > 0)
            s.decimation = r;
    } else if (key == "droop" || key == "split") {
        std::string v;
        in >> v;
        (key == "droop" ? s.droop : s.split) = v != "off";
    } else if (key == "source") {
        NORDANE_SOURCE src;
        if (in >> ch >> src.frequency >> src.level_dbm && channel_ok(ch)) {
            s.sources[ch].frequency = src.frequency;
            s.sources[ch].level_dbm = src.level_dbm;
        }
    } else if (key == "step") {
        NORDANE_STEP step{};
        if (in >> step.at_s >> step.channel >> step.frequency >> step.level_dbm && channel_ok(step.channel))
            s.steps.push_back(step);
    } else if (key == "pm_tone") {
        double f = 0, a = 0;
        if (in >> ch >> f >> a && channel_ok(ch))
            s.sources[ch].pm_tone_hz = f, s.sources[ch].pm_tone_rad = a;
    } else if (key == "am_tone") {
        double f = 0, a = 0;
        if (in >> ch >> f >> a && channel_ok(ch))
            s.sources[ch].am_tone_hz = f, s.sources[ch].am_tone_depth = a;
    } else if (key == "white_pm" || key == "white_am") {
        double l = 0;
        if (in >> ch >> l && channel_ok(ch))
            (key == "white_pm" ? s.sources[ch].white_pm_dbc : s.sources[ch].white_am_dbc) = l;
    } else if (key == "adc_pm") {
        in >> s.adc_pm_dbc;
    } else if (key == "adc_noise") {
        std::string v;
        in >> v;
        s.adc_noise_dbfs = v == "off" ? NO_ADC_NOISE : std::strtod(v.c_str(), nullptr);
    } else if (key == "seed") {
        in >> s.seed;
    } else if (key == "power_on_echo") {
        unsigned v = 0;
        in >> std::hex >> v;
        s.power_on_echo = static_cast<uint8_t>(v);
    } else if (key == "echo_delay") {
        in >> s.echo_delay;
    } else if (key == "fpga_version" || key == "usb_version") {
        unsigned major = 0, minor = 0;
        if (in >> major >> minor) {
            (key == "fpga_version" ? s.fpga_major : s.usb_major) = static_cast<uint8_t>(major);
            (key == "fpga_version" ? s.fpga_minor : s.usb_minor) = static_cast<uint8_t>(minor);
        }
    } else if (key == "transcript") {
        in >> s.transcript;
    } else if (key == "fault") {
        read_fault(s, in);
    }
}

}  // namespace

NORDANE_SCENARIO read_scenario(const std::string& path)
{
    NORDANE_SCENARIO s;
    if (path.empty())
        return s;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line))
        read_line(s, line);
    return s;
}

}  // namespace usbsim
