#include "serial/data_logger.h"

#include <cstdio>

DATA_LOGGER::DATA_LOGGER(uint64_t seed) : state(seed == 0 ? 1 : seed) {}

bool DATA_LOGGER::send_line(const std::string& text) { return pty.write(text + "\r\n"); }

bool DATA_LOGGER::send_bytes(const std::string& bytes) { return pty.write(bytes); }

double DATA_LOGGER::uniform()
{
    // xorshift64*
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return static_cast<double>((state * 2685821657736338717ULL) >> 11) / 9007199254740992.0 - 0.5;
}

std::string DATA_LOGGER::next_reading()
{
    temperature += 0.05 * uniform();
    humidity += 0.2 * uniform();
    char line[64];
    std::snprintf(line, sizeof line, "T=%.2f C H=%.1f %%", temperature, humidity);
    return line;
}
