#include "nordane/device/bootstrap_bitstream.h"

#include <cstring>
#include <string>

namespace {

void put_field(std::vector<uint8_t>& out, char key, const std::string& text)
{
    out.push_back(static_cast<uint8_t>(key));
    const size_t n = text.size() + 1;
    out.push_back(static_cast<uint8_t>(n >> 8));
    out.push_back(static_cast<uint8_t>(n));
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

std::vector<uint8_t> build()
{
    std::vector<uint8_t> out = {0x00, 0x09, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x00, 0x00, 0x01};
    put_field(out, 'a', "XEM3005_util.ncd;UserID=0xFFFFFFFF");
    put_field(out, 'b', "3s1200eft256");
    put_field(out, 'c', "2007/03/14");
    put_field(out, 'd', "11:05:20");
    const size_t stream_at = out.size() + 5;   // after 'e' and the stream's length
    const uint32_t stream = static_cast<uint32_t>(BOOTSTRAP_SIZE - stream_at);
    out.push_back('e');
    put32(out, stream);
    const uint8_t sync[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xAA, 0x99, 0x55, 0x66};
    out.insert(out.end(), sync, sync + 8);
    const uint32_t design = stream - 12;
    put32(out, design);
    const char name[] = "XEM3005_util";
    out.insert(out.end(), name, name + sizeof name);
    uint32_t x = 0x2545F491;
    while (out.size() < static_cast<size_t>(BOOTSTRAP_SIZE)) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out.push_back(static_cast<uint8_t>(x));
    }
    return out;
}

}  // namespace

const std::vector<uint8_t>& bootstrap_bitstream()
{
    static const std::vector<uint8_t> image = build();
    return image;
}
