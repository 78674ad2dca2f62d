#include "calvaro/engine/segment_table.h"

#include "calvaro/engine/fft_segment.h"
#include "common/number_field.h"
#include "common/table_row.h"
#include "core/line_reader.h"
#include "platform/sys/regular_file.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string_view>

static_assert(SEGMENT_TABLE_MAX_ROWS * SEGMENT_BLOCK <= SEGMENT_TABLE_MAX_POINTS,
              "the rows' blocks hold no more entries than the rows' points");

namespace {

// One entry of a key/value text: name, value and the number of its line (from 1).
struct TABLE_LINE {
    std::string name;
    std::string value;
    int line = 0;
};

const char* BLANKS = " \t\r";

// The entries besides the rows that a table keeps, the first of each name only.
constexpr std::string_view KEPT_ONCE[] = {"tag", "nbcic", "wbcic"};

std::string trimmed(const std::string& s)
{
    const size_t first = s.find_first_not_of(BLANKS);
    if (first == std::string::npos) {
        return {};
    }
    return s.substr(first, s.find_last_not_of(BLANKS) - first + 1);
}

// The next blank-delimited token of text from pos; pos moves past it.
std::string next_token(const std::string& text, size_t& pos)
{
    pos = text.find_first_not_of(BLANKS, pos);
    if (pos == std::string::npos) {
        pos = text.size();
        return {};
    }
    const size_t end = text.find_first_of(BLANKS, pos);
    std::string token = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? text.size() : end;
    return token;
}

const TABLE_LINE* first_named(const std::vector<TABLE_LINE>& lines, const char* name)
{
    for (const TABLE_LINE& line : lines) {
        if (line.name == name) {
            return &line;
        }
    }
    return nullptr;
}

// The six fields of a "nbcic" or "wbcic" line; false when one is missing, is no number, or is a
// whole number that is negative or beyond int.
bool read_cic(const std::string& value, CIC_FIELDS& cic)
{
    size_t pos = 0;
    for (int* field : {&cic.stages, &cic.delay, &cic.order, &cic.rate_change}) {
        long long whole = 0;
        if (!parse_whole_field(next_token(value, pos), whole) || whole < 0 || whole > INT_MAX) {
            return false;
        }
        *field = static_cast<int>(whole);
    }
    return parse_decimal_field(next_token(value, pos), cic.rate_hz) &&
           parse_decimal_field(next_token(value, pos), cic.cutoff_hz) && cic.rate_hz >= 0 && cic.cutoff_hz >= 0;
}

std::string filter_field(const std::string& token)
{
    return token == "None" ? std::string() : token;
}

std::string row_error(const TABLE_LINE& line, const std::string& text)
{
    return segment_row_name(line.line, line.name == "wbseg") + ": " + text;
}

std::string row_error(const TABLE_LINE& line, const char* fmt, auto... args)
{
    char text[256];
    std::snprintf(text, sizeof text, fmt, args...);
    return row_error(line, std::string(text));
}

// Reads a row's fields; false, naming the line and the field in error, for a row that cannot work.
bool read_row(const TABLE_LINE& line, SEGMENT_ROW& row, std::string& error)
{
    const std::string& value = line.value;
    size_t pos = 0;
    long long points = row.points;
    long long decimation = row.decimation;
    std::string refusal;
    if (!read_row_field(next_token(value, pos), "lowest offset", row.lowest_hz, refusal) ||
        !read_row_field(next_token(value, pos), "highest offset", row.highest_hz, refusal) ||
        !read_row_field(next_token(value, pos), "FFT points", points, refusal)) {
        error = row_error(line, refusal);
        return false;
    }
    if (points > 0 && (points < SEGMENT_MIN_POINTS || points > SEGMENT_MAX_POINTS)) {
        error = row_error(line, "FFT points %lld is outside %d to %d (0 or less for none)", points, SEGMENT_MIN_POINTS,
                          SEGMENT_MAX_POINTS);
        return false;
    }
    // An FFT shows its bins from the lowest offset up to the highest.
    if (points > 0 && row.lowest_hz > row.highest_hz) {
        error = row_error(line, "lowest offset %g is above highest offset %g", row.lowest_hz, row.highest_hz);
        return false;
    }
    const std::string decimation_field = next_token(value, pos);
    const std::string lowpass = next_token(value, pos);
    const std::string highpass = trimmed(value.substr(pos));
    if (!read_row_field(decimation_field, "decimation", decimation, 1, SEGMENT_MAX_DECIMATION, refusal)) {
        error = row_error(line, refusal);
        return false;
    }
    row.line = line.line;
    row.points = static_cast<int>(std::max(points, 0LL));
    row.decimation = static_cast<int>(decimation);
    row.lowpass = filter_field(lowpass);
    row.highpass = filter_field(highpass);
    return true;
}

// Reads the entries of a table that count, a line at a time: its rows and the first "tag", "nbcic"
// and "wbcic" line. False, with the reason in error, for a line longer than SEGMENT_LINE_MAX or a
// row past SEGMENT_TABLE_MAX_ROWS, where the reading stops; false for a failed read, which the
// reader tells.
bool read_table_lines(LINE_READER& reader, std::vector<TABLE_LINE>& lines, std::string& error)
{
    lines.clear();
    bool kept[std::size(KEPT_ONCE)] = {};
    int rows = 0;
    for (std::string_view line;;) {
        const LINE_READER::RESULT got = reader.next(line);
        if (got == LINE_READER::END) {
            return true;
        }
        if (got == LINE_READER::FAILED) {
            return false;
        }
        if (got == LINE_READER::TOO_LONG) {
            error = "Segment table line " + std::to_string(reader.number()) + " is longer than " +
                    std::to_string(SEGMENT_LINE_MAX) + " characters";
            return false;
        }
        const size_t start = line.find_first_not_of(BLANKS);
        if (start == std::string_view::npos || line[start] == ';') {
            continue;
        }
        std::string_view name;
        std::string_view rest;
        if (line[start] == '\'' || line[start] == '"') {
            const size_t close = line.find(line[start], start + 1);
            name = line.substr(start + 1, (close == std::string_view::npos ? line.size() : close) - start - 1);
            rest = close == std::string_view::npos ? std::string_view() : line.substr(close + 1);
        } else {
            const size_t end = line.find_first_of(BLANKS, start);
            name = line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
            rest = end == std::string_view::npos ? std::string_view() : line.substr(end);
        }
        const bool row = name == "nbseg" || name == "wbseg";
        if (!row) {
            const auto once = std::find(std::begin(KEPT_ONCE), std::end(KEPT_ONCE), name);
            if (once == std::end(KEPT_ONCE) || kept[once - std::begin(KEPT_ONCE)]) {
                continue;
            }
            kept[once - std::begin(KEPT_ONCE)] = true;
        }
        TABLE_LINE entry;
        entry.name = name;
        entry.line = reader.number();
        if (row && ++rows > SEGMENT_TABLE_MAX_ROWS) {
            error = row_error(entry, "the table holds more than %d rows", SEGMENT_TABLE_MAX_ROWS);
            return false;
        }
        entry.value = trimmed(std::string(rest));
        lines.push_back(std::move(entry));
    }
}

}  // namespace

std::string segment_row_name(int line, bool wideband)
{
    return table_row_name(line, wideband ? "wbseg" : "nbseg");
}

namespace {

// The table of the reader's lines; false with the reason in error, or, for a failed read, for the
// caller to word from the reader.
bool read_segment_table(LINE_READER& reader, bool wideband_allowed, SEGMENT_TABLE& table, std::string& error)
{
    table = SEGMENT_TABLE{};
    std::vector<TABLE_LINE> lines;
    if (!read_table_lines(reader, lines, error)) {
        return false;
    }
    long long points = 0;
    for (const TABLE_LINE& line : lines) {
        const bool wideband = line.name == "wbseg";
        if (line.name != "nbseg" && !wideband) {
            continue;
        }
        SEGMENT_ROW row;
        if (!read_row(line, row, error)) {
            return false;
        }
        if (wideband && !wideband_allowed) {
            continue;
        }
        points += row.points;
        if (points > SEGMENT_TABLE_MAX_POINTS) {
            error = row_error(line, "FFT points %d take the rows past %lld points in all", row.points,
                              SEGMENT_TABLE_MAX_POINTS);
            return false;
        }
        (wideband ? table.wb : table.nb).push_back(std::move(row));
    }
    if (table.nb.empty()) {
        error = "Segment table must contain at least one nbseg entry";
        return false;
    }
    const TABLE_LINE* nbcic = first_named(lines, "nbcic");
    if (nbcic == nullptr) {
        error = "Segment table must contain nbcic entry";
        return false;
    }
    const CIC_FIELDS& nb = table.nbcic;
    if (!read_cic(nbcic->value, table.nbcic) || nb.stages == 0 || nb.delay == 0 || nb.order == 0 ||
        nb.rate_change == 0 || nb.rate_hz < 1 || nb.cutoff_hz < 1) {
        error = "Invalid nbcic definition";
        return false;
    }
    if (!table.wb.empty()) {
        const TABLE_LINE* wbcic = first_named(lines, "wbcic");
        if (wbcic == nullptr) {
            error = "Table with wideband segments must contain wbcic entry";
            return false;
        }
        const CIC_FIELDS& wb = table.wbcic;
        if (!read_cic(wbcic->value, table.wbcic) || wb.stages == 0 || wb.delay == 0 || wb.rate_change == 0 ||
            wb.rate_hz < 1) {
            error = "Invalid wbcic definition";
            return false;
        }
        for (const SEGMENT_ROW& row : table.wb) {
            if (row.points > WIDEBAND_SEGMENT_MAX_POINTS) {
                error = "Wideband segment cannot exceed 2048 points";
                return false;
            }
        }
    }
    if (const TABLE_LINE* tag = first_named(lines, "tag")) {
        table.tag = tag->value;
    }
    return true;
}

}  // namespace

bool parse_segment_table(const std::string& text, bool wideband_allowed, SEGMENT_TABLE& table, std::string& error)
{
    LINE_READER reader(text, SEGMENT_LINE_MAX, SEGMENT_TABLE_MAX_SIZE);
    return read_segment_table(reader, wideband_allowed, table, error);
}

bool load_segment_table(const std::string& path, const std::string& name, bool wideband_allowed,
                        SEGMENT_TABLE& table, std::string& error)
{
    READ_OPENING opening;
    const std::unique_ptr<FILE, int (*)(FILE*)> file(
        open_regular_stream(path.c_str(), opening, SEGMENT_TABLE_MAX_SIZE), std::fclose);
    if (!file) {
        error = "Couldn't load segment table (" + name + "): " + opening.reason();
        return false;
    }
    LINE_READER reader(file.get(), SEGMENT_LINE_MAX, SEGMENT_TABLE_MAX_SIZE);
    if (read_segment_table(reader, wideband_allowed, table, error)) {
        return true;
    }
    if (reader.failed()) {
        error = "Couldn't read segment table (" + name + "): " + reader.reason();
    }
    return false;
}
