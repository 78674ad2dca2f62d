#include "calvaro/intref/intref_protocol.h"

#include <cctype>
#include <cstdio>
#include <strings.h>

uint16_t intref_crc16(const void* bytes, size_t length)
{
    const auto* p = static_cast<const uint8_t*>(bytes);
    uint16_t reg = 0;
    for (size_t i = 0; i < length; ++i) {
        for (int bit = 0; bit < 8; ++bit) {
            const bool data = (p[i] >> bit) & 1;
            const bool top = (reg >> 15) & 1;
            reg = static_cast<uint16_t>(reg << 1);
            if (top != data)
                reg ^= 0x8005;
        }
    }
    return reg;
}

INTREF_CRC_CHECK intref_check_crc(std::string_view line)
{
    INTREF_CRC_CHECK check;
    const size_t blank = line.find(' ');
    const size_t dollar = line.rfind('$');
    if (blank == std::string_view::npos || dollar == std::string_view::npos || dollar <= blank + 1)
        return check;
    const size_t begin = blank + 1, end = dollar - 1;
    check.calculated = intref_crc16(line.data() + begin, end - begin);
    size_t i = dollar + 1;
    unsigned long value = 0;
    for (; i < line.size() && std::isxdigit(static_cast<unsigned char>(line[i])); ++i) {
        const char c = line[i];
        const unsigned digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::toupper(c) - 'A' + 10);
        if (value <= 0xFFFFFFul)
            value = value << 4 | digit;
        else
            value = 0xFFFFFFFul;  // stays above 0xFFFF, whatever follows
    }
    if (i == dollar + 1)
        return check;
    check.readable = true;
    check.expected = value;
    check.match = value <= 0xFFFF && value == check.calculated;
    return check;
}

std::string intref_set_command(int channel, std::string_view parameters)
{
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ",$%.04X\r", intref_crc16(parameters.data(), parameters.size()));
    return "CH" + std::to_string(channel) + ":SET " + std::string(parameters) + suffix;
}

namespace {

bool starts_nocase(std::string_view line, const char* prefix)
{
    const std::string_view p(prefix);
    return line.size() >= p.size() && strncasecmp(line.data(), prefix, p.size()) == 0;
}

}  // namespace

INTREF_LINE_SORT intref_sort_line(std::string_view line)
{
    INTREF_LINE_SORT sort;
    if (line.empty())
        return sort;
    if (line.find('$') == std::string_view::npos) {
        sort.kind = INTREF_LINE_KIND::free_text;
        return sort;
    }
    sort.crc = intref_check_crc(line);
    if (!sort.crc.match) {
        sort.kind = INTREF_LINE_KIND::bad_checksum;
        return sort;
    }
    static constexpr const char* cal_prefixes[3] = {"CAL:INFO:CUR ", "CAL:INFO:USER ", "CAL:INFO:FACT "};
    if (starts_nocase(line, "CH1:INFO ") || starts_nocase(line, "CH2:INFO ")) {
        sort.kind = INTREF_LINE_KIND::ch_info;
        sort.index = line[2] - '0';
        return sort;
    }
    for (int k = 0; k < 3; ++k) {
        if (starts_nocase(line, cal_prefixes[k])) {
            sort.kind = INTREF_LINE_KIND::cal_info;
            sort.index = k;
            return sort;
        }
    }
    sort.kind = INTREF_LINE_KIND::other;
    return sort;
}

const char* intref_cal_info_stop_command(int kind)
{
    static constexpr const char* commands[3] = {"cal:info:cur 0\r", "cal:info:user 0\r", "cal:info:fact 0\r"};
    return commands[kind];
}

void INTREF_LINE_ASSEMBLER::finish()
{
    size_t n = length_;
    while (n > 0 && std::isspace(static_cast<unsigned char>(buffer_[n - 1])))
        --n;
    done_.assign(buffer_, n);
    length_ = 0;
}

INTREF_LINE_ASSEMBLER::EVENT INTREF_LINE_ASSEMBLER::push(char byte)
{
    if (byte == '\r' || byte == '\n') {
        finish();
        return EVENT::line;
    }
    if (mode_ == MODE::drop_overflow && length_ == INTREF_LINE_SIZE - 1) {
        done_.assign(buffer_, length_);
        buffer_[0] = byte;
        length_ = 1;
        return EVENT::overflow;
    }
    buffer_[length_++] = byte;
    if (mode_ == MODE::split_long && length_ == INTREF_LINE_SIZE - 1) {
        finish();
        return EVENT::line;
    }
    return EVENT::none;
}
