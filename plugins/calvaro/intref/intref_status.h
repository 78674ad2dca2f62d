// What the internal reference module's status lines mean: reference and status texts, the INFO
// and CAL:INFO fields, the thermistor temperatures of the atomic standard's monitor words, the
// run warnings, the loop-setting lists and the terminal log.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int INTREF_CH1_FIELDS = 25;
inline constexpr int INTREF_CH2_FIELDS = 10;
inline constexpr int INTREF_CH2_EXT_FIELDS = 14;

// The text of a reference code; codes outside 0-7 show "N/A".
const char* intref_reference_text(int code);
// A status code's dialog or warning text with its argument; codes outside 0-22 show "Unknown (%d)".
std::string intref_status_text(int code, const std::string& argument, bool warning);

// Fields of a "CHn:INFO " line: 25 for channel 1, 10 for channel 2 (14 when extended). False when
// the line ends before the count or a field exceeds 179 characters; fields read so far are kept.
bool intref_parse_info(std::string_view line, bool extended, std::vector<std::string>& fields);

struct INTREF_CAL_GROUP {
    int source = 0;  // 0 invalid, 1 user, 2 factory (clamped)
    float sensitivity = 0, voltage = 0, celsius = 0;
    double mjd = 0;
};

// The 15 values of a CAL:INFO line after its first blank; false when not all were read.
bool intref_parse_cal_info(std::string_view line, std::array<INTREF_CAL_GROUP, 3>& groups);
const char* intref_cal_source_text(int source);

// A thermistor (B = 4100 K, 100 kOhm at 25 C) read as a monitor word through a divider: PCB words
// against 4095 with 47 kOhm; Rb and VCSEL words against 4800 with 10 and 20 kOhm. Empty when the
// word gives no finite positive resistance.
std::optional<double> intref_pcb_celsius(unsigned word);
std::optional<double> intref_rb_celsius(unsigned word, double divider_ohms);
double intref_thermistor_celsius(double ohms);

// The n-th four-digit hexadecimal word of the monitor field; empty when missing.
std::optional<unsigned> intref_monitor_word(const std::string& field, int n);

// The run warning for a parsed INFO line of a channel, or empty. lock_alerts: 0 none, 1 all unlock
// conditions, 2 state changes only. when: the local date and time text.
std::optional<std::string> intref_lock_warning(int lock_alerts, int channel, const std::vector<std::string>& fields,
                                               const std::string& when);

struct INTREF_LOOP_SETTINGS {
    int ch1_lock_mode = 0;
    double ext10_loop_time = 0, ext10_damping = 0, ext10_lpf = 0;
    double csac_loop_time = 0, csac_damping = 0, csac_lpf = 0;
    bool csac_power = false;
    double pps_p = 0, pps_i = 0;
    int pps_damping = 0;
    double pps_dac_gain = 0;
    bool enable_100m_out = false;
    int ch2_lock_mode = 0;
    double ir1_loop_time = 0, ir1_damping = 0, ir1_lpf = 0;
};

std::string intref_ch1_parameters(const INTREF_LOOP_SETTINGS& s);
std::string intref_ch2_parameters(const INTREF_LOOP_SETTINGS& s);

// The SCPI terminal's log: at most 300 lines and 76,799 bytes, lines joined by "\r\n".
class INTREF_TERMINAL_LOG {
public:
    static constexpr size_t MAX_BYTES = 76'799;
    static constexpr int MAX_LINES = 300;

    void append(const std::string& text);
    void clear()
    {
        text_.clear();
        lines_ = 0;
    }
    const std::string& text() const { return text_; }
    int lines() const { return lines_; }

private:
    std::string text_;
    int lines_ = 0;
};
