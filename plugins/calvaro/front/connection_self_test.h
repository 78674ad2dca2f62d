// The built-in self-test on a connected instrument: the test's unit interface answered by the
// connection (its status word, hardware monitor, clock, oven and raw ADC capture).
#pragma once

#include <cstdint>

class QRUSB2_IO_CONTEXT;

// The failure mask; 0 when every check passed. width_mode (in/out, may be null): 1 tries the
// 14-bit pattern width first; out 1 or 2 for the width that passed, 0 when none did.
uint32_t connection_self_test(QRUSB2_IO_CONTEXT& connection, int* width_mode, double* fpga_celsius,
                              double* oven_celsius, double adc_clock_hz);
