// Frequency texts in Hz, kHz, MHz or GHz, and the frequency as an instrument display rounds it.
#pragma once

// The most decimals of a MHz that an instrument display rounds a frequency to.
inline constexpr int MHZ_DISPLAY_DIGITS_MAX = 12;

extern "C" {

// A short text of the frequency with three significant digits ("1.5 kHz", "10 Hz",
// "0.05 Hz") in the buffer (cut to size - 1 characters); returns the buffer, or a per-thread
// static text when the buffer is null.
char* coarse_freq_printf(double hz, char* buffer, int size);

// A precise text of the frequency, nine significant digits with trailing zeros dropped
// ("1.23456789 kHz"); blank_before_unit 0 joins number and unit ("1.5kHz") for narrow
// labels. Buffer and size as above (a null buffer ignores the size).
char* fine_freq_printf(double hz, int blank_before_unit, char* buffer, int size);

// The frequency rounded to `digits` decimals of a MHz (0 to MHZ_DISPLAY_DIGITS_MAX) as an instrument display
// shows it; with a buffer, also its text ("10.000 MHz").
double MHz_display_estimate(double hz, int digits, char* buffer, int size);

}
