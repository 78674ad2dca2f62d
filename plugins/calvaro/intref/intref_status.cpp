#include "calvaro/intref/intref_status.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

struct STATUS_TEXT {
    const char* dialog;
    const char* warning;
};

constexpr STATUS_TEXT status_texts[23] = {
    {"N/A", "Not applicable"},
    {"Inactive", "Input inactive"},
    {"Unpowered", "Reference unpowered"},
    {"No int std", "No internal standard available"},
    {"No signal", "No reference signal"},
    {"No 1PPS found", "1PPS external input signal not found"},
    {"1PPS active", "1PPS external input signal active"},
    {"Holdover", "Holdover"},
    {"Holdover (%s)", "Holdover (%s)"},
    {"Recovery", "Recovery"},
    {"Recovery (%s)", "Recovery (%s)"},
    {"Warmup", "Warming up"},
    {"Int std warmup", "Internal standard warming up"},
    {"Warmup (%s)", "Warming up (%s left)"},
    {"Unlocked", "Unlocked"},
    {"Unlocked (0x%X)", "Unlocked (code 0x%X)"},
    {"Detected", "Signal detected"},
    {"Locking", "Acquiring lock"},
    {"Locking (0x%X)", "Acquiring 1PPS lock (code 0x%X)"},
    {"Locked (%s)", "Locked (%s)"},
    {"Ready", "Ready"},
    {"Int std fault", "Internal standard fault"},
    {"Fault", "Fault"},
};

int field_int(const std::vector<std::string>& fields, size_t i, int fallback)
{
    if (i >= fields.size())
        return fallback;
    char* end = nullptr;
    const long v = std::strtol(fields[i].c_str(), &end, 10);
    return end == fields[i].c_str() ? fallback : static_cast<int>(v);
}

std::optional<double> divider_celsius(double ratio, double divider_ohms)
{
    if (!(ratio > 0) || !(ratio < 1))
        return std::nullopt;
    return intref_thermistor_celsius(divider_ohms * ratio / (1 - ratio));
}

}  // namespace

const char* intref_reference_text(int code)
{
    static constexpr const char* texts[8] = {"INT REF 1", "INT REF 2", "EXT 10 MHZ", "INT STD",
                                             "FREE RUN",  "EXT 1PPS",  "AUTO",       "N/A"};
    return code >= 0 && code < 8 ? texts[code] : "N/A";
}

std::string intref_status_text(int code, const std::string& argument, bool warning)
{
    char out[256];
    if (code < 0 || code > 22) {
        std::snprintf(out, sizeof out, "Unknown (%d)", code);
        return out;
    }
    const std::string_view format = warning ? status_texts[code].warning : status_texts[code].dialog;
    const size_t at = format.find('%');
    if (at == std::string_view::npos)
        return std::string(format);
    std::string value = argument;
    if (format[at + 1] == 'X') {
        char hex[32];
        std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(std::atoi(argument.c_str())));
        value = hex;
    }
    return std::string(format.substr(0, at)) + value + std::string(format.substr(at + 2));
}

bool intref_parse_info(std::string_view line, bool extended, std::vector<std::string>& fields)
{
    if (line.size() < 3)
        return false;
    const int count = line[2] == '1' ? INTREF_CH1_FIELDS : line[2] == '2' ? (extended ? INTREF_CH2_EXT_FIELDS : INTREF_CH2_FIELDS) : 0;
    const size_t blank = line.find(' ');
    if (count == 0 || blank == std::string_view::npos)
        return false;
    fields.resize(static_cast<size_t>(count));
    std::string_view rest = line.substr(blank + 1);
    if (rest.empty())
        return true;
    for (int i = 0; i < count; ++i) {
        const size_t comma = rest.find(',');
        const std::string_view value = rest.substr(0, comma);
        if (value.size() > 179)
            return false;
        fields[static_cast<size_t>(i)] = std::string(value);
        if (comma == std::string_view::npos)
            return false;
        rest.remove_prefix(comma + 1);
    }
    return true;
}

bool intref_parse_cal_info(std::string_view line, std::array<INTREF_CAL_GROUP, 3>& g)
{
    const size_t blank = line.find(' ');
    if (blank == std::string_view::npos)
        return false;
    const std::string text(line.substr(blank + 1));
    const int read = std::sscanf(text.c_str(), "%d,%f,%f,%f,%lf,%d,%f,%f,%f,%lf,%d,%f,%f,%f,%lf", &g[0].source,
                                 &g[0].sensitivity, &g[0].voltage, &g[0].celsius, &g[0].mjd, &g[1].source,
                                 &g[1].sensitivity, &g[1].voltage, &g[1].celsius, &g[1].mjd, &g[2].source,
                                 &g[2].sensitivity, &g[2].voltage, &g[2].celsius, &g[2].mjd);
    for (INTREF_CAL_GROUP& group : g)
        group.source = group.source < 0 ? 0 : (group.source > 2 ? 2 : group.source);
    return read == 15;
}

const char* intref_cal_source_text(int source)
{
    static constexpr const char* texts[3] = {"Invalid", "User", "Factory"};
    return texts[source < 0 ? 0 : (source > 2 ? 2 : source)];
}

double intref_thermistor_celsius(double ohms)
{
    return 1'222'415.0 / (298.15 * std::log(ohms / 100'000.0) + 4100.0) - 273.15;
}

std::optional<double> intref_pcb_celsius(unsigned word) { return divider_celsius(word / 4095.0, 47'000.0); }

std::optional<double> intref_rb_celsius(unsigned word, double divider_ohms)
{
    return divider_celsius(1 - word / 4800.0, divider_ohms);
}

std::optional<unsigned> intref_monitor_word(const std::string& field, int n)
{
    const size_t at = static_cast<size_t>(n) * 4;
    if (n < 0 || at + 4 > field.size())
        return std::nullopt;
    unsigned short value = 0;
    if (std::sscanf(field.c_str() + at, "%4hx", &value) != 1)
        return std::nullopt;
    return value;
}

std::optional<std::string> intref_lock_warning(int lock_alerts, int channel, const std::vector<std::string>& fields,
                                               const std::string& when)
{
    if (lock_alerts == 0)
        return std::nullopt;
    const int status = field_int(fields, 3, 0);
    const int mode = field_int(fields, 0, 0), reference = field_int(fields, 1, 0);
    if ((mode == 4 || reference == 4) && (status < 11 || status > 13))
        return std::nullopt;
    if (status < 0 || status > 22)
        return std::nullopt;
    char out[512];
    if (status == 6 || status == 19 || status == 20) {
        const size_t vfield = channel == 1 ? 22 : 9;
        double volts = 2.5;
        if (vfield < fields.size()) {
            char* end = nullptr;
            const double v = std::strtod(fields[vfield].c_str(), &end);
            if (end != fields[vfield].c_str() && std::isfinite(v))
                volts = v;
        }
        if (volts >= 0.1 && volts <= 4.9)
            return std::nullopt;
        std::snprintf(out, sizeof out, "INT REF %d warning: OCXO tuning voltage near 0 - 5V range limit (%.1lfV)",
                      channel, volts);
        return std::string(out);
    }
    const bool unlock_kind = (status >= 7 && status <= 10) || status == 14 || status == 15;
    if (unlock_kind && lock_alerts != 1)
        return std::nullopt;
    const std::string argument = fields.size() > 2 ? fields[2] : std::string();
    std::snprintf(out, sizeof out, "INT REF %d warning (%s): %s", channel, when.c_str(),
                  intref_status_text(status, argument, true).c_str());
    return std::string(out);
}

namespace {

void add(std::string& list, const char* format, double value)
{
    char piece[64];
    std::snprintf(piece, sizeof piece, format, value);
    const std::string next = (list.empty() ? "" : ",") + std::string(piece);
    if (list.size() + next.size() <= 254)
        list += next;
}

void add(std::string& list, const char* text)
{
    const std::string next = (list.empty() ? "" : ",") + std::string(text);
    if (list.size() + next.size() <= 254)
        list += next;
}

}  // namespace

std::string intref_ch1_parameters(const INTREF_LOOP_SETTINGS& s)
{
    static constexpr const char* modes[5] = {"NONE", "AUTO", "STD", "EXT", "PPS"};
    std::string list;
    add(list, s.ch1_lock_mode >= 1 && s.ch1_lock_mode <= 4 ? modes[s.ch1_lock_mode] : "NONE");
    add(list, "%.1f", s.ext10_loop_time);
    add(list, "%.3f", s.ext10_damping);
    add(list, "%.1f", s.ext10_lpf);
    add(list, "%.1f", s.csac_loop_time);
    add(list, "%.3f", s.csac_damping);
    add(list, "%.1f", s.csac_lpf);
    add(list, s.csac_power ? "1" : "0");
    add(list, "0");
    add(list, "%.1f", s.pps_p);
    add(list, "%.1f", s.pps_i);
    add(list, std::to_string(s.pps_damping).c_str());
    add(list, "%.3f", s.pps_dac_gain);
    add(list, s.enable_100m_out ? "1" : "0");
    return list;
}

std::string intref_ch2_parameters(const INTREF_LOOP_SETTINGS& s)
{
    std::string list;
    add(list, s.ch2_lock_mode == 1 ? "CH1" : "NONE");
    add(list, "%.1f", s.ir1_loop_time);
    add(list, "%.3f", s.ir1_damping);
    add(list, "%.1f", s.ir1_lpf);
    add(list, "1");
    return list;
}

void INTREF_TERMINAL_LOG::append(const std::string& line)
{
    const std::string text = line.substr(0, 255);
    if (text.empty())
        return;
    while (lines_ > 0 && (text_.size() + text.size() + 3 > MAX_BYTES || lines_ >= MAX_LINES)) {
        const size_t newline = text_.find('\n');
        if (newline == std::string::npos) {
            text_.clear();
            lines_ = 0;
        } else {
            text_.erase(0, newline + 1);
            --lines_;
        }
    }
    if (!text_.empty())
        text_ += "\r\n";
    text_ += text;
    ++lines_;
}
