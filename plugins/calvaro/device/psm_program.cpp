#include "calvaro/device/psm_program.h"

#include <algorithm>

namespace {

constexpr int MAX_CHUNK = 253;
constexpr int PORT_WRITE_PREFIX = 0x40;

struct ADC_PORT {
    int device;
    int port_register;
};
constexpr ADC_PORT ADC_PORTS[4] = {{0x11, 0x12}, {0x10, 0x13}, {0x11, 0x13}, {0x10, 0x12}};

int bus_of(int device)
{
    return ((device >> 4) & 1) << 1 | (device & 1);
}

void serial_word(std::vector<uint8_t>& program, int bus, uint32_t word, int bits)
{
    for (int i = bits - 1; i >= 0; --i) {
        program.push_back(psm_instruction(bus, 2, (word >> i) & 1 ? 3 : 2));
        program.push_back(psm_instruction(bus, 3, 3));
        program.push_back(psm_instruction(bus, 3, 2));
    }
}

void framed_word(std::vector<uint8_t>& program, int bus, uint32_t word, int bits)
{
    program.push_back(psm_instruction(bus, 1, 3));
    serial_word(program, bus, word, bits);
    program.push_back(psm_instruction(bus, 1, 2));
}

void port_value(std::vector<uint8_t>& program, int bus, int port_register, uint8_t value)
{
    framed_word(program, bus, static_cast<uint32_t>(PORT_WRITE_PREFIX << 16 | port_register << 8 | value), 24);
}

void port_direction(std::vector<uint8_t>& program, int bus, uint8_t first, uint8_t second)
{
    framed_word(program, bus, static_cast<uint32_t>(PORT_WRITE_PREFIX) << 24 | first << 8 | second, 32);
}

}  // namespace

void append_adc_register_write(std::vector<uint8_t>& program, uint8_t& shadow, int adc, int reg, int value)
{
    const ADC_PORT port = ADC_PORTS[adc & 3];
    const int bus = bus_of(port.device);
    auto emit = [&] { port_value(program, bus, port.port_register, shadow); };
    shadow &= static_cast<uint8_t>(~PORT_CLOCK);
    emit();
    shadow &= static_cast<uint8_t>(~PORT_SELECT);
    emit();
    port_direction(program, bus, 0x00, 0x00);
    const uint32_t word = static_cast<uint32_t>((reg & 0xFF) << 8 | (value & 0xFF));
    for (int i = 23; i >= 0; --i) {
        if ((word >> i) & 1)
            shadow |= PORT_DATA;
        else
            shadow &= static_cast<uint8_t>(~PORT_DATA);
        emit();
        shadow |= PORT_CLOCK;
        emit();
        shadow &= static_cast<uint8_t>(~PORT_CLOCK);
        emit();
    }
    shadow |= PORT_SELECT;
    emit();
    port_direction(program, bus, 0x08, 0x08);
}

std::vector<int> psm_chunk_sizes(int length)
{
    std::vector<int> chunks;
    for (int left = std::max(length, 0); left > 0; left -= MAX_CHUNK)
        chunks.push_back(std::min(left, MAX_CHUNK));
    return chunks;
}
