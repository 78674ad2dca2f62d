// What an instrument's serial-number descriptor tells: its serial number, option words, serial
// value and production class, and the input band plan that follows from them. The descriptor
// holds the serial number (up to the first blank or ':'), then blank-separated option words.
#pragma once

#include <array>
#include <string>

struct CV_IDENTITY {
    std::string serial;             // at most 63 characters
    std::string options;            // the text after the first blank, at most 63 characters
    std::string serial_value_text;  // five digits, the '.', one more digit ("58526.4"); empty when none
    double serial_value = 0;
    bool production = true;
    bool early_production = false;
    bool reference_unit = false;
    bool mod4 = false;
    bool intref = false;
    std::array<double, 4> band_low_mhz{};
    std::array<double, 4> band_high_mhz{};
};

// The serial number of a descriptor: up to the first blank or ':', at most max_length characters.
std::string descriptor_serial(const std::string& descriptor, size_t max_length = 255);
// The serial value of a descriptor's first 32 characters: the five characters before the last
// '.', the '.' and one digit; 0 when there is none. The text, when given, receives those characters.
double descriptor_serial_value(const std::string& descriptor, std::string* text);
CV_IDENTITY read_identity(const std::string& descriptor);
// The claim name of an instrument: its serial upper-cased, cut at ':' or blank.
std::string claim_name(const char* serial);
