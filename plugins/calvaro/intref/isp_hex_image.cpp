#include "calvaro/intref/isp_hex_image.h"

#include <algorithm>
#include <map>

namespace {

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool decode_record(std::string_view line, std::vector<uint8_t>& out)
{
    if (line.size() < 11 || line[0] != ':' || (line.size() - 1) % 2 != 0)
        return false;
    out.clear();
    for (size_t i = 1; i < line.size(); i += 2) {
        const int hi = hex_value(line[i]), lo = hex_value(line[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out.push_back(static_cast<uint8_t>(hi << 4 | lo));
    }
    if (out.size() != out[0] + 5u)
        return false;
    uint8_t sum = 0;
    for (uint8_t b : out)
        sum = static_cast<uint8_t>(sum + b);
    return sum == 0;
}

}  // namespace

bool isp_read_hex(std::string_view text, ISP_HEX_IMAGE& image, std::string& error)
{
    std::map<uint32_t, uint8_t> data;
    uint32_t upper = 0;
    bool ended = false;
    int line_number = 0;
    std::vector<uint8_t> record;
    auto fail = [&](const char* what) {
        error = "Line " + std::to_string(line_number) + ": " + what;
        return false;
    };
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++line_number;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        if (line.empty())
            continue;
        if (ended)
            return fail("data after the end-of-file record");
        if (!decode_record(line, record))
            return fail("not a valid HEX record");
        const uint8_t count = record[0];
        const uint32_t offset = static_cast<uint32_t>(record[1] << 8 | record[2]);
        switch (record[3]) {
        case 0x00:
            for (uint8_t i = 0; i < count; ++i) {
                const uint32_t address = upper + ((offset + i) & 0xFFFF);
                if (!data.emplace(address, record[4 + i]).second)
                    return fail("address written twice");
            }
            break;
        case 0x01:
            ended = true;
            break;
        case 0x02:
        case 0x04:
            if (count != 2)
                return fail("bad address record");
            upper = static_cast<uint32_t>(record[4] << 8 | record[5]) << (record[3] == 0x02 ? 4 : 16);
            break;
        case 0x03:
        case 0x05:
            if (count != 4)
                return fail("bad start address record");
            break;
        default:
            return fail("unknown record type");
        }
    }
    if (!ended)
        return fail("no end-of-file record");
    if (data.empty())
        return fail("no data");
    const uint32_t first = data.begin()->first, last = data.rbegin()->first;
    if (last - first >= ISP_MAX_IMAGE)
        return fail("image larger than the flash");
    image.base = first;
    image.bytes.assign(last - first + 1, 0xFF);
    for (const auto& [address, byte] : data)
        image.bytes[address - first] = byte;
    return true;
}
