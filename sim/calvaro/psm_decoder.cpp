#include "psm_decoder.h"

namespace usbsim {

namespace {

constexpr uint8_t SELECT = 0x02;
constexpr uint8_t CLOCK = 0x04;
constexpr uint8_t DATA = 0x08;

// The ADC on a bus's port register; -1 for none.
int adc_of(int bus, int reg)
{
    if (bus == 3)
        return reg == 0x12 ? 0 : reg == 0x13 ? 2 : -1;
    if (bus == 2)
        return reg == 0x13 ? 1 : reg == 0x12 ? 3 : -1;
    return -1;
}

}  // namespace

void PSM_DECODER::run(const uint8_t* program, uint32_t length)
{
    for (uint32_t i = 0; i < length; ++i)
        instruction(program[i]);
}

void PSM_DECODER::instruction(uint8_t byte)
{
    if ((byte & 3) != 1)
        return;
    const int bus = (byte >> 2) & 3;
    const int a = (byte >> 4) & 3;
    const int b = (byte >> 6) & 3;
    BUS_STATE& s = buses_[bus];
    if (a == 1 && b == 3) {
        s = BUS_STATE{true, false, 0, 0};
    } else if (a == 1 && b == 2) {
        if (s.framing && s.bits == 24 && (s.word >> 16) == 0x40)
            port_write(bus, static_cast<int>((s.word >> 8) & 0xFF), static_cast<uint8_t>(s.word));
        if (s.framing && s.bits == 32 && (s.word >> 24) == 0x40) {
            for (int reg : {0x12, 0x13}) {
                const int adc = adc_of(bus, reg);
                if (adc >= 0)
                    direction[adc] = static_cast<uint16_t>(s.word & 0xFFFF);
            }
        }
        s.framing = false;
    } else if (a == 2) {
        s.data = b == 3;
    } else if (a == 3 && b == 3 && s.framing) {
        s.word = s.word << 1 | (s.data ? 1 : 0);
        ++s.bits;
    }
}

void PSM_DECODER::port_write(int bus, int reg, uint8_t value)
{
    const int adc = adc_of(bus, reg);
    if (adc < 0)
        return;
    const uint8_t before = port[adc];
    port[adc] = value;
    ADC_STATE& s = adcs_[adc];
    if (!(value & SELECT) && (before & SELECT))
        s = ADC_STATE{};
    if (!(value & SELECT) && (value & CLOCK) && !(before & CLOCK)) {
        s.word = s.word << 1 | ((value & DATA) ? 1 : 0);
        ++s.bits;
    }
    if ((value & SELECT) && !(before & SELECT)) {
        if (s.bits == 24 && (s.word >> 16) == 0)
            on_write_(adc, static_cast<int>((s.word >> 8) & 0xFF), static_cast<int>(s.word & 0xFF));
        s = ADC_STATE{};
    }
}

}  // namespace usbsim
