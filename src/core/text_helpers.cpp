#include "core/text_helpers.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
int upper(char c) { return std::toupper(static_cast<unsigned char>(c)); }

// Whether the text starts with the pattern, compared case-insensitively.
bool starts_nocase(const char* text, const char* pattern)
{
    for (; *pattern != '\0'; ++text, ++pattern) {
        if (*text == '\0' || upper(*text) != upper(*pattern))
            return false;
    }
    return true;
}

// The bytes of the control character that starts the text, or 0 when it starts with none.
size_t control_character_bytes(const unsigned char* text)
{
    if (text[0] < 0x20 || text[0] == 0x7F)
        return 1;
    if (text[0] == 0xC2 && text[1] >= 0x80 && text[1] <= 0x9F)
        return 2;
    if (text[0] == 0xE2 && text[1] == 0x80 && (text[2] == 0xA8 || text[2] == 0xA9))
        return 3;
    return 0;
}

// The bytes of the UTF-8 character that starts the text of `left` bytes, or 0 when it starts with
// a byte that is no part of one (a stray continuation, an overlong form, a surrogate, a cut end).
size_t utf8_character_bytes(const unsigned char* text, size_t left)
{
    const unsigned char lead = text[0];
    if (lead < 0x80)
        return 1;
    size_t bytes = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        bytes = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        bytes = 3;
        low = lead == 0xE0 ? 0xA0 : low;
        high = lead == 0xED ? 0x9F : high;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        bytes = 4;
        low = lead == 0xF0 ? 0x90 : low;
        high = lead == 0xF4 ? 0x8F : high;
    } else {
        return 0;
    }
    if (left < bytes || text[1] < low || text[1] > high)
        return 0;
    for (size_t i = 2; i < bytes; ++i) {
        if (text[i] < 0x80 || text[i] > 0xBF)
            return 0;
    }
    return bytes;
}

}  // namespace

size_t blank_control_characters(char* text)
{
    size_t replaced = 0;
    char* out = text;
    for (const char* in = text; *in != '\0';) {
        const size_t bytes = control_character_bytes(reinterpret_cast<const unsigned char*>(in));
        if (bytes == 0) {
            *out++ = *in++;
            continue;
        }
        *out++ = ' ';
        in += bytes;
        ++replaced;
    }
    *out = '\0';
    return replaced;
}

std::string controls_as_blanks(const char* text)
{
    std::string copy = text;
    blank_control_characters(copy.data());
    copy.resize(std::strlen(copy.c_str()));
    return copy;
}

std::string controls_escaped(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t at = 0; at < text.size();) {
        const size_t character = utf8_character_bytes(bytes + at, text.size() - at);
        // A whole character is looked at for a control only: its bytes are all there.
        const size_t control = character > 0 ? control_character_bytes(bytes + at) : 0;
        if (character > 0 && control == 0) {
            escaped.append(text.substr(at, character));
            at += character;
            continue;
        }
        for (const size_t end = at + std::max<size_t>(control, 1); at < end; ++at) {
            switch (bytes[at]) {
            case '\n': escaped += "\\n"; break;
            case '\r': escaped += "\\r"; break;
            case '\t': escaped += "\\t"; break;
            default: {
                char hex[5];
                std::snprintf(hex, sizeof hex, "\\x%02X", bytes[at]);
                escaped += hex;
            }
            }
        }
    }
    return escaped;
}

bool is_utf8_text(std::string_view text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t at = 0; at < text.size();) {
        const size_t character = utf8_character_bytes(bytes + at, text.size() - at);
        if (character == 0)
            return false;
        at += character;
    }
    return true;
}

char* safe_sprintf(char* buffer, size_t size, const char* fmt, ...)
{
    if (size == 0)
        return buffer;
    std::memset(buffer, 0, size);
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buffer, size, fmt, args);
    va_end(args);
    return buffer;
}

void trim_trailing_space(char* text)
{
    size_t length = std::strlen(text);
    while (length > 0 && is_space(text[length - 1]))
        --length;
    text[length] = '\0';
}

char* strip_leading_white_space(char* text)
{
    size_t skip = 0;
    while (is_space(text[skip]))
        ++skip;
    if (skip > 0)
        std::memmove(text, text + skip, std::strlen(text + skip) + 1);
    return text;
}

void remove_white_space(char* text)
{
    char* out = text;
    for (const char* in = text; *in != '\0'; ++in) {
        if (!is_space(*in))
            *out++ = *in;
    }
    *out = '\0';
}

void remove_substring_nocase(char* text, const char* pattern)
{
    if (pattern == nullptr || pattern[0] == '\0')
        return;
    const size_t skip = std::strlen(pattern);
    char* out = text;
    for (const char* in = text; *in != '\0';) {
        if (starts_nocase(in, pattern)) {
            in += skip;
            continue;
        }
        *out++ = *in++;
    }
    *out = '\0';
}

void ensure_newline(char* text, size_t size)
{
    trim_trailing_space(text);
    const size_t length = std::strlen(text);
    if (length > 0 && length + 2 <= size) {
        text[length] = '\n';
        text[length + 1] = '\0';
    }
}

const char* copy_line(const char* text, char* buffer, size_t size)
{
    const char* end = std::strchr(text, '\n');
    const size_t line = end != nullptr ? static_cast<size_t>(end - text) : std::strlen(text);
    if (size > 0) {
        const size_t copied = line < size - 1 ? line : size - 1;
        std::memcpy(buffer, text, copied);
        buffer[copied] = '\0';
    }
    return end != nullptr ? end + 1 : text + line;
}

const char* stristr(const char* text, const char* pattern)
{
    if (text == nullptr || pattern == nullptr)
        return nullptr;
    for (const char* at = text;; ++at) {
        if (starts_nocase(at, pattern))
            return at;
        if (*at == '\0')
            return nullptr;
    }
}

char* stristr(char* text, const char* pattern)
{
    return const_cast<char*>(stristr(static_cast<const char*>(text), pattern));
}

const char* group_digits(double value, int decimals)
{
    thread_local char results[16][512];
    thread_local int next = 0;
    char* result = results[next];
    next = (next + 1) % 16;

    // As "%0.*lf" would write it, in the "C" locale, cut at 259 characters.
    if (decimals < 0)
        decimals = 6;
    if (decimals > 259)
        decimals = 259;
    char plain[640];
    const auto written = std::to_chars(plain, plain + sizeof plain - 1, value, std::chars_format::fixed, decimals);
    const size_t length = written.ec == std::errc() ? static_cast<size_t>(written.ptr - plain) : 0;
    plain[length < 259 ? length : 259] = '\0';

    const char* in = plain;
    char* out = result;
    if (*in == '-' || *in == '+')
        *out++ = *in++;
    const char* point = std::strchr(in, '.');
    const size_t whole = point != nullptr ? static_cast<size_t>(point - in) : std::strlen(in);
    for (size_t i = 0; i < whole; ++i) {
        if (i > 0 && (whole - i) % 3 == 0)
            *out++ = ' ';
        *out++ = in[i];
    }
    if (point != nullptr) {
        *out++ = '.';
        for (size_t j = 0; point[1 + j] != '\0'; ++j) {
            *out++ = point[1 + j];
            if ((j + 1) % 3 == 0 && point[2 + j] != '\0')
                *out++ = ' ';
        }
    }
    *out = '\0';
    return result;
}

char* escape_quotes(const char* text, char* buffer, size_t size)
{
    if (size == 0)
        return buffer;
    size_t written = 0;
    for (; *text != '\0' && written + 2 < size; ++text) {
        if (*text == '"' || *text == '\\')
            buffer[written++] = '\\';
        buffer[written++] = *text;
    }
    buffer[written] = '\0';
    return buffer;
}

char* unescape_backslashes(const char* text, char* buffer, size_t size)
{
    if (size == 0)
        return buffer;
    size_t written = 0;
    while (*text != '\0' && written + 1 < size) {
        if (*text == '\\') {
            ++text;
            if (*text == '\0')
                break;
        }
        buffer[written++] = *text++;
    }
    buffer[written] = '\0';
    return buffer;
}
