// Programs for the FPGA's programmable state machine: byte instructions that bit-bang the serial
// lines of a port on one of the board's serial buses. An ADC register write is compiled into the
// port writes that clock the word 0x00, register, value into the ADC, most significant bit first.
#pragma once

#include <cstdint>
#include <vector>

// One instruction: bits 0-1 are 1, bits 2-3 the bus, bits 4-5 field A, bits 6-7 field B.
inline constexpr uint8_t psm_instruction(int bus, int a, int b)
{
    return static_cast<uint8_t>(1 | (bus & 3) << 2 | (a & 3) << 4 | (b & 3) << 6);
}

// The front-end control byte's serial lines.
inline constexpr uint8_t PORT_SELECT = 0x02;  // active low
inline constexpr uint8_t PORT_CLOCK = 0x04;
inline constexpr uint8_t PORT_DATA = 0x08;

// The bytes of one compiled ADC register write.
inline constexpr int ADC_WRITE_PROGRAM_SIZE = 5746;

// Appends the write of value into register of ADC 0..3; shadow is the front-end control byte,
// which the write leaves with select high and clock low.
void append_adc_register_write(std::vector<uint8_t>& program, uint8_t& shadow, int adc, int reg, int value);

// Chunks of at most 253 bytes in which a program of that length is downloaded (command 16).
std::vector<int> psm_chunk_sizes(int length);
