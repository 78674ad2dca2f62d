#include "module_sim.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace {

// The module's checksum: CRC-16 with polynomial 0x8005, bits fed least significant first.
uint16_t module_crc(const std::string& text)
{
    uint16_t crc = 0;
    for (unsigned char byte : text) {
        for (int bit = 0; bit < 8; ++bit) {
            const bool data = (byte >> bit) & 1;
            const bool top = (crc & 0x8000) != 0;
            crc = static_cast<uint16_t>(crc << 1);
            if (top != data)
                crc ^= 0x8005;
        }
    }
    return crc;
}

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool starts(const std::string& text, const char* prefix)
{
    return strncasecmp(text.c_str(), prefix, std::char_traits<char>::length(prefix)) == 0;
}

std::string format(const char* fmt, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, fmt, value);
    return text;
}

constexpr char FIRMWARE_MARK[] = "FW:";

// The standard's monitor words: word 1 the Rb thermistor, word 2 the VCSEL's, word 14 the PCB's.
std::string monitor_words()
{
    unsigned words[15] = {};
    words[1] = 0x0960;
    words[2] = 0x0C80;
    words[14] = 0x0800;
    std::string text;
    char word[8];
    for (unsigned w : words) {
        std::snprintf(word, sizeof word, "%04X", w);
        text += word;
    }
    return text;
}

}  // namespace

INTREF_MODULE_SIM::INTREF_MODULE_SIM(bool atomic_standard) : atomic_(atomic_standard) {}

std::string INTREF_MODULE_SIM::firmware() const
{
    const auto& flash = loader_.flash();
    const std::string mark(FIRMWARE_MARK);
    const auto at = std::search(flash.begin(), flash.end(), mark.begin(), mark.end());
    if (at == flash.end())
        return "1.06";
    std::string version;
    for (auto c = at + static_cast<long>(mark.size());
         c != flash.end() && version.size() < 16 && ((*c >= '0' && *c <= '9') || *c == '.'); ++c)
        version += static_cast<char>(*c);
    return version.empty() ? "1.06" : version;
}

void INTREF_MODULE_SIM::set_lines(uint8_t lines)
{
    loader_.set_lines(lines);
    in_loader_ = loader_.in_loader();
}

void INTREF_MODULE_SIM::receive(const std::string& bytes)
{
    if (faults.silent)
        return;
    for (char c : bytes) {
        if (in_loader_) {
            loader_.receive(std::string(1, c));
            in_loader_ = loader_.in_loader();
            if (!in_loader_)
                input_.clear();
            continue;
        }
        if (c == '\r' || c == '\n') {
            const std::string text = input_;
            input_.clear();
            if (echo && !text.empty())
                out_ += text + "\r\n";
            line(text);
            if (echo && !in_loader_)
                out_ += "scpi > ";
        } else {
            input_ += c;
        }
    }
}

std::string INTREF_MODULE_SIM::take_output()
{
    std::string out;
    out.swap(out_);
    if (in_loader_)
        out += loader_.take_output();
    return out;
}

void INTREF_MODULE_SIM::advance(double seconds)
{
    y0 += drift_per_s * seconds;
    if (report_period_ <= 0)
        return;
    report_due_ -= seconds;
    while (report_due_ <= 0) {
        cal_report();
        report_due_ += report_period_;
    }
}

void INTREF_MODULE_SIM::line(const std::string& text)
{
    if (text == "syst:isp") {
        loader_.receive("syst:isp\r");
        in_loader_ = loader_.in_loader();
        return;
    }
    size_t begin = 0;
    while (begin <= text.size()) {
        const size_t split = text.find(";:", begin);
        std::string part = text.substr(begin, split == std::string::npos ? std::string::npos : split - begin);
        if (!part.empty() && part[0] == ':')
            part.erase(0, 1);
        if (!part.empty())
            command(part);
        if (split == std::string::npos)
            break;
        begin = split + 2;
    }
}

double INTREF_MODULE_SIM::ch1_volts() const
{
    if (ch1_mode != 3)
        return v_ext;
    const double y = y0 + g * (standard_volts - v0);
    return v_ext + y / (sensitivity * 1e-7);
}

void INTREF_MODULE_SIM::value_line(const std::string& keyword, const std::string& values)
{
    if (faults.long_line)
        out_ += std::string(180, 'x');
    uint16_t crc = module_crc(values);
    if (faults.bad_checksum)
        crc ^= 0x0101;
    char suffix[16];
    if (faults.five_digits)
        std::snprintf(suffix, sizeof suffix, ",$1%04X", crc);
    else
        std::snprintf(suffix, sizeof suffix, ",$%04X", crc);
    out_ += keyword + " " + values + suffix + "\r\n";
}

void INTREF_MODULE_SIM::cal_report()
{
    std::string values;
    for (int group = 0; group < 3; ++group) {
        const double volts = group == 2 ? (user_dac.empty() ? v0 : std::atof(user_dac.c_str())) : v_ext;
        values += (group ? "," : "") + std::string("2,") + format("%.4f", sensitivity) + "," + format("%.6f", volts) +
                  ",25.0,59000.000000";
    }
    value_line("CAL:INFO:CUR", values);
}

void INTREF_MODULE_SIM::command(const std::string& text)
{
    last_command = text;
    const std::string low = lower(text);
    if (low == "*idn?") {
        if (faults.unidentified > 0) {
            --faults.unidentified;
            out_ += "Brisvale,module,0,0\r\n";
            return;
        }
        out_ += "Brisvale,2X10," + std::string("100042,") + firmware() + "," + (atomic_ ? "KTQ" : "None") + "\r\n";
    } else if (low == "*opc?") {
        out_ += "1\r\n";
    } else if (starts(low, "syst:tty")) {
        echo = std::atoi(text.c_str() + 8) != 0;
    } else if (low == "ch1:info once") {
        std::string v = std::to_string(ch1_mode) + "," + std::to_string(ch1_mode == 3 ? 3 : 2) + ",12:00:00," +
                        std::to_string(ch1_status) + ",1.2E-12,10.0,0.700,1.0,19,30.0,0.700,1.0," +
                        (atomic_ ? "1" : "0") + ",0," + (atomic_ ? "20" : "3") + ",1.0,0.1,1,0.500,5,0,0," +
                        format("%.6f", ch1_volts()) + "," + format("%.6f", standard_volts) + ",1";
        value_line("CH1:INFO", v);
    } else if (low == "ch2:info once" || low == "ch2:info ext") {
        std::string v = "0,0,12:00:00,19,3.4E-12,30.0,0.700,1.0,0,2.456000";
        if (low == "ch2:info ext")
            v += ",45.1,46.2,44.9," + monitor_words();
        value_line("CH2:INFO", v);
    } else if (starts(low, "ch1:set ") || starts(low, "ch2:set ")) {
        const std::string body = text.substr(8);
        const size_t dollar = body.rfind(",$");
        const bool ok = dollar != std::string::npos &&
                        std::strtoul(body.c_str() + dollar + 2, nullptr, 16) == module_crc(body.substr(0, dollar));
        if (ok)
            (low[2] == '1' ? ch1_set : ch2_set) = body.substr(0, dollar);
        out_ += ok ? "OK\r\n" : "ERR: checksum\r\n";
    } else if (starts(low, "cal:info:cur ")) {
        report_period_ = std::atof(text.c_str() + 13);
        report_due_ = report_period_;
        if (report_period_ > 0)
            cal_report();
    } else if (starts(low, "std:dac ")) {
        standard_volts = std::atof(text.c_str() + 8);
    } else if (starts(low, "std:cal:user:dac ")) {
        user_dac = text.substr(17);
    } else if (low == "ch1:mode std") {
        ch1_mode = 3;
    } else if (low == "ch1:reset" || low == "ch2:reset" || low == "syst:cpureset" || low == "*rst") {
        ++resets;
    } else if (starts(low, "sim:unidentified ")) {
        faults.unidentified = std::atoi(text.c_str() + 17);
    } else if (low == "help?") {
        out_ += "*IDN?\r\nCH1:INFO ONCE|EXT\r\nCH2:INFO ONCE|EXT\r\nSYST:TTY 0|1\r\n";
    } else if (starts(low, "ch1:") || starts(low, "ch2:") || starts(low, "std:") || starts(low, "cal:") ||
               starts(low, "syst:")) {
        // Accepted without a reply: traces, loop times, selections, dates, wipes.
    } else {
        out_ += "ERR: unknown command " + text + "\r\n";
    }
}
