#include "core/command_line.h"

#include <cstring>

char* encode_percent20(char* buffer, size_t size, const char* text, bool keep_unquoted_blanks, bool drop_quotes)
{
    if (size == 0)
        return buffer;
    size_t written = 0;
    bool quoted = false;
    auto put = [&](const char* piece) {
        const size_t length = std::strlen(piece);
        std::memcpy(buffer + written, piece, length);
        written += length;
    };
    for (; *text != '\0' && written + 3 < size; ++text) {
        if (*text == '"') {
            if (!drop_quotes) {
                quoted = !quoted;
                put("\"");
            } else if (text[1] == '"') {
                put("%$");
                ++text;
            } else {
                quoted = !quoted;
            }
        } else if (*text == ' ') {
            put(keep_unquoted_blanks && !quoted ? " " : "%20");
        } else {
            buffer[written++] = *text;
        }
    }
    buffer[written] = '\0';
    return buffer;
}

char* decode_percent20(char* buffer, size_t size, const char* text)
{
    if (size == 0)
        return buffer;
    size_t written = 0;
    while (*text != '\0' && written + 1 < size) {
        if (std::strncmp(text, "%$", 2) == 0)
            break;
        if (std::strncmp(text, "%20", 3) == 0) {
            buffer[written++] = ' ';
            text += 3;
        } else {
            buffer[written++] = *text++;
        }
    }
    buffer[written] = '\0';
    return buffer;
}

std::vector<std::string> split_command_line(const char* line)
{
    std::vector<std::string> args;
    std::string arg;
    bool in_arg = false;
    bool quoted = false;
    for (const char* c = line; *c != '\0'; ++c) {
        if (*c == '\\' && c[1] == '"') {
            arg += '"';
            ++c;
            in_arg = true;
        } else if (*c == '"') {
            quoted = !quoted;
            in_arg = true;
        } else if ((*c == ' ' || *c == '\t') && !quoted) {
            if (in_arg)
                args.push_back(arg);
            arg.clear();
            in_arg = false;
        } else {
            arg += *c;
            in_arg = true;
        }
    }
    if (in_arg)
        args.push_back(arg);
    return args;
}
