// A frequency rounded as an instrument display shows it.
#pragma once

// The frequency rounded half away from zero to `digits` decimal places (a negative count rounds
// to tens, hundreds, ...); its text, "%.*f" in the "C" locale, goes into text when one is given.
double MHz_display_estimate(double frequency, int digits, char* text, int text_size);
