#include "nordane/engine/segment_table.h"

#include "common/number_field.h"
#include "common/table_row.h"
#include "core/line_reader.h"
#include "platform/sys/regular_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <memory>
#include <string_view>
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

std::string line_error(int line, const std::string& text)
{
    return "line " + std::to_string(line) + ": " + text;
}

// Reads a "seg" value; false, naming the line and the field in error, for a segment that cannot
// work.
bool parse_segment(const std::string& value, int line, SEGMENT& segment, std::string& error)
{
    size_t pos = 0;
    long long length = segment.fft_length;
    long long decimation = segment.decimation;
    std::string refusal;
    if (!read_row_field(next_field(value, pos), "lowest offset", segment.f_lo, refusal) ||
        !read_row_field(next_field(value, pos), "highest offset", segment.f_hi, refusal) ||
        !read_row_field(next_field(value, pos), "FFT length", length, refusal)) {
        error = line_error(line, refusal);
        return false;
    }
    if (length == 1 || length > SEGMENT_MAX_FFT_LENGTH) {
        error = line_error(line, "FFT length " + std::to_string(length) + " is outside 2 to " +
                                     std::to_string(SEGMENT_MAX_FFT_LENGTH) + " (0 or less for none)");
        return false;
    }
    const std::string decimation_field = next_field(value, pos);
    segment.lpf = next_field(value, pos);
    segment.hpf = trimmed(value.substr(pos));
    if (!read_row_field(decimation_field, "decimation", decimation, 1, INT_MAX, refusal)) {
        error = line_error(line, refusal);
        return false;
    }
    segment.line = line;
    segment.fft_length = static_cast<int>(std::max(length, 0LL));
    segment.decimation = static_cast<int>(decimation);
    return true;
}

// The table of the lines; false with the reason in error, or, for a failed read, for the caller to
// word from the reader.
bool read_segment_table(LINE_READER& lines, SEGMENT_TABLE& table, std::string& error)
{
    table = SEGMENT_TABLE{};
    long long points = 0;
    char message[256];
    for (std::string_view raw;;) {
        const LINE_READER::RESULT got = lines.next(raw);
        const int line_number = lines.number();
        if (got == LINE_READER::END)
            break;
        if (got == LINE_READER::FAILED)
            return false;
        if (got == LINE_READER::TOO_LONG) {
            snprintf(message, sizeof message, "line %d is longer than %d characters", line_number, SEGMENT_LINE_MAX);
            error = message;
            return false;
        }
        std::string line = trimmed(std::string(raw));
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
            SEGMENT segment;
            if (!parse_segment(value, line_number, segment, error))
                return false;
            points += segment.fft_length;
            if (points > SEGMENT_TABLE_MAX_POINTS) {
                snprintf(message, sizeof message, "line %d: FFT length %d takes the segments past %lld points in all",
                         line_number, segment.fft_length, SEGMENT_TABLE_MAX_POINTS);
                error = message;
                return false;
            }
            table.segments.push_back(std::move(segment));
        }
    }
    return true;
}

} // namespace

bool parse_segment_table(const std::string& text, SEGMENT_TABLE& table, std::string& error)
{
    LINE_READER lines(text, SEGMENT_LINE_MAX, SEGMENT_TABLE_MAX_SIZE);
    return read_segment_table(lines, table, error);
}

bool load_segment_table(const std::string& path, SEGMENT_TABLE& table, std::string& error)
{
    READ_OPENING opening;
    const std::unique_ptr<FILE, int (*)(FILE*)> file(
        open_regular_stream(path.c_str(), opening, SEGMENT_TABLE_MAX_SIZE), std::fclose);
    if (!file) {
        error = "File '" + path + (opening.error == ENOENT ? "' not found" : "': " + opening.reason());
        return false;
    }
    LINE_READER lines(file.get(), SEGMENT_LINE_MAX, SEGMENT_TABLE_MAX_SIZE);
    if (read_segment_table(lines, table, error))
        return true;
    if (lines.failed())
        error = "File '" + path + "' could not be read: " + lines.reason();
    return false;
}

bool load_run_segment_table(const std::string& path, SEGMENT_TABLE& table, std::string& error)
{
    if (!load_segment_table(path, table, error)) {
        error = "Couldn't load segment table (" + error + ")";
        return false;
    }
    if (table.segments.empty()) {
        error = "Segment table is empty!";
        return false;
    }
    return true;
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
