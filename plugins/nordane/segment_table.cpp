#include "nordane/segment_table.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <strings.h>

namespace {

const char* BLANKS = " \t\r\n";

std::string trimmed(const std::string& line)
{
    size_t begin = line.find_first_not_of(BLANKS);
    if (begin == std::string::npos)
        return {};
    size_t end = line.find_last_not_of(BLANKS);
    return line.substr(begin, end - begin + 1);
}

// Splits a line into its key (to the first blank, or quoted) and the value after the blanks.
void split_key(const std::string& line, std::string& key, std::string& value)
{
    size_t end;
    if (line[0] == '"' || line[0] == '\'') {
        end = line.find(line[0], 1);
        key = line.substr(1, end == std::string::npos ? std::string::npos : end - 1);
        end = end == std::string::npos ? line.size() : end + 1;
    } else {
        end = line.find_first_of(BLANKS);
        if (end == std::string::npos)
            end = line.size();
        key = line.substr(0, end);
    }
    size_t begin = line.find_first_not_of(BLANKS, end);
    value = begin == std::string::npos ? std::string() : line.substr(begin);
}

// The next white-space separated field, or empty.
std::string next_field(const std::string& value, size_t& pos)
{
    size_t begin = value.find_first_not_of(BLANKS, pos);
    if (begin == std::string::npos) {
        pos = value.size();
        return {};
    }
    size_t end = value.find_first_of(BLANKS, begin);
    if (end == std::string::npos)
        end = value.size();
    pos = end;
    return value.substr(begin, end - begin);
}

SEGMENT parse_segment(const std::string& value)
{
    SEGMENT segment;
    size_t pos = 0;
    std::string field = next_field(value, pos);
    sscanf(field.c_str(), "%lf", &segment.f_lo);
    field = next_field(value, pos);
    sscanf(field.c_str(), "%lf", &segment.f_hi);
    field = next_field(value, pos);
    sscanf(field.c_str(), "%d", &segment.fft_length);
    field = next_field(value, pos);
    sscanf(field.c_str(), "%d", &segment.decimation);
    segment.lpf = next_field(value, pos);
    segment.hpf = trimmed(value.substr(pos));
    return segment;
}

} // namespace

bool parse_segment_table(const std::string& text, SEGMENT_TABLE& table, std::string& error)
{
    table = SEGMENT_TABLE{};
    std::istringstream in(text);
    int line_number = 0;
    char message[256];
    for (std::string raw; std::getline(in, raw);) {
        ++line_number;
        if (raw.size() > static_cast<size_t>(SEGMENT_LINE_MAX)) {
            snprintf(message, sizeof message, "line %d is longer than %d characters", line_number, SEGMENT_LINE_MAX);
            error = message;
            return false;
        }
        std::string line = trimmed(raw);
        if (line.empty() || line[0] == ';')
            continue;
        std::string key, value;
        split_key(line, key, value);
        if (strcasecmp(key.c_str(), "tag") == 0) {
            table.tag = value;
        } else if (strcasecmp(key.c_str(), "seg") == 0) {
            if (value.size() > static_cast<size_t>(SEGMENT_VALUE_MAX)) {
                snprintf(message, sizeof message, "line %d: a segment is longer than %d characters", line_number,
                         SEGMENT_VALUE_MAX);
                error = message;
                return false;
            }
            SEGMENT segment = parse_segment(value);
            if (segment.decimation < 1) {
                snprintf(message, sizeof message, "line %d: decimation %d is below 1", line_number,
                         segment.decimation);
                error = message;
                return false;
            }
            table.segments.push_back(std::move(segment));
        }
    }
    return true;
}

bool load_segment_table(const std::string& path, SEGMENT_TABLE& table, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "File '" + path + "' not found";
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return parse_segment_table(text.str(), table, error);
}

std::vector<double> segment_input_rates(const SEGMENT_TABLE& table, double sample_rate)
{
    std::vector<double> rates;
    double rate = sample_rate;
    for (const SEGMENT& segment : table.segments) {
        rates.push_back(rate);
        rate /= segment.decimation;
    }
    return rates;
}
