#include "core/csv_record.h"

#include "core/reporting.h"

#include <cstring>

namespace {

class RecordBuilder {
public:
    RecordBuilder(char* fields, int max_fields, int field_width, const CSV_OPTIONS& options)
        : fields(fields), max_fields(max_fields), width(field_width), options(options)
    {
        std::memset(fields, 0, static_cast<size_t>(max_fields) * static_cast<size_t>(field_width));
    }

    char* field() { return fields + static_cast<size_t>(count) * static_cast<size_t>(width); }
    bool at_field_start() const { return length == 0 && !opened; }
    bool full() const { return count >= max_fields; }

    void add(char c)
    {
        if (length < width - 1)
            field()[length++] = c;
        produced = true;
    }

    void open_quotes()
    {
        opened = true;
        quoted = true;
        produced = true;
    }

    void end_field()
    {
        if (options.trim_trailing_blanks) {
            char* text = field();
            while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\t'))
                text[--length] = '\0';
        }
        ++count;
        length = 0;
        opened = false;
        produced = true;
    }

    int count = 0;
    bool quoted = false;
    bool produced = false;  // the current line gave a field or part of one

private:
    char* fields;
    int max_fields;
    int width;
    const CSV_OPTIONS& options;
    int length = 0;
    bool opened = false;  // the current field began with a double quote
};

// Consumes the next character of the stream when it is a double quote.
bool next_is_quote(FILE* stream)
{
    const int next = std::fgetc(stream);
    if (next == '"')
        return true;
    if (next != EOF)
        std::ungetc(next, stream);
    return false;
}

}  // namespace

bool read_csv_record(FILE* stream, const char* path, char* fields, int max_fields, int field_width, int* count,
                     const CSV_OPTIONS& options)
{
    *count = 0;
    if (max_fields < 1 || field_width < 1) {
        VX_failure_printf("read_csv_record: %d fields of %d characters", max_fields, field_width);
        return false;
    }
    RecordBuilder record(fields, max_fields, field_width, options);
    char line[4095];
    bool line_start = true;  // a longer line arrives in pieces
    bool in_comment = false;
    for (;;) {
        if (std::fgets(line, sizeof line, stream) == nullptr) {
            if (std::ferror(stream)) {
                VX_user_error_printf("Error reading %s", path);
                return false;
            }
            return true;
        }
        if (in_comment || (line_start && !record.quoted && options.comment_char > 0 &&
                           static_cast<unsigned char>(line[0]) == options.comment_char)) {
            in_comment = std::strchr(line, '\n') == nullptr;
            line_start = !in_comment;
            continue;
        }
        if (line_start)
            record.produced = false;
        for (const char* at = line; *at != '\0'; ++at) {
            char c = *at;
            switch (static_cast<unsigned char>(c)) {
            case 0x91:
            case 0x92:
                record.add('\'');
                continue;
            case 0x93:
            case 0x94:
                record.add('"');
                continue;
            case 0xA0:
                c = ' ';
                break;
            default:
                break;
            }
            if (record.quoted) {
                if (c == '"' && at[1] == '"') {
                    record.add('"');
                    ++at;
                } else if (c == '"' && at[1] == '\0' && next_is_quote(stream)) {
                    // a doubled quote split between two pieces of a long line
                    record.add('"');
                } else if (c == '"') {
                    record.quoted = false;
                } else {
                    record.add(c);
                }
            } else if (c == ',') {
                record.end_field();
                if (record.full())
                    break;
            } else if (c == '\r' || c == '\n') {
                continue;
            } else if (c == '"') {
                if (!record.at_field_start()) {
                    VX_user_error_printf("Parse error in %s (%s)", path, record.field());
                    *count = record.count;
                    return false;
                }
                record.open_quotes();
            } else if (c == ' ' && options.skip_leading_blanks && record.at_field_start()) {
                continue;
            } else {
                record.add(c);
            }
        }
        const bool line_ended = std::strchr(line, '\n') != nullptr || std::feof(stream);
        line_start = line_ended;
        if (!record.full() && !record.quoted && line_ended) {
            if (record.produced || !options.skip_empty_lines)
                record.end_field();
        }
        *count = record.count;
        if (record.full())
            return true;
        if (!record.quoted && line_ended && !options.continue_across_lines && (record.produced || !options.skip_empty_lines))
            return true;
    }
}
