#include "core/uu_text.h"

#include <algorithm>

namespace {

char uu_char(unsigned bits) { return bits == 0 ? '`' : static_cast<char>(' ' + bits); }

}  // namespace

std::string uu_encode_line(const uint8_t* bytes, size_t length)
{
    std::string line(1, uu_char(static_cast<unsigned>(length)));
    for (size_t i = 0; i < length; i += 3) {
        const unsigned b0 = bytes[i], b1 = i + 1 < length ? bytes[i + 1] : 0, b2 = i + 2 < length ? bytes[i + 2] : 0;
        line += uu_char(b0 >> 2);
        line += uu_char((b0 << 4 | b1 >> 4) & 0x3F);
        line += uu_char((b1 << 2 | b2 >> 6) & 0x3F);
        line += uu_char(b2 & 0x3F);
    }
    return line;
}

bool uu_decode_line(const std::string& line, std::vector<uint8_t>& out)
{
    if (line.empty())
        return false;
    const size_t n = static_cast<size_t>((line[0] - ' ') & 0x3F);
    if (line.size() < 1 + (n + 2) / 3 * 4)
        return false;
    for (size_t i = 0, c = 1; i < n; i += 3, c += 4) {
        unsigned v[4];
        for (int k = 0; k < 4; ++k)
            v[k] = static_cast<unsigned>(line[c + k] - ' ') & 0x3F;
        const uint8_t b[3] = {static_cast<uint8_t>(v[0] << 2 | v[1] >> 4), static_cast<uint8_t>(v[1] << 4 | v[2] >> 2),
                              static_cast<uint8_t>(v[2] << 6 | v[3])};
        out.insert(out.end(), b, b + std::min<size_t>(3, n - i));
    }
    return true;
}
