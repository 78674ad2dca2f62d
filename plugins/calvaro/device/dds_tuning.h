// The arithmetic of the narrowband mixers and of clock choice: folding an input into the first
// Nyquist zone of the ADC clock, the DDS tuning word of each mixer with the frequency error it
// leaves, and the check that no clock harmonic lands close to an input harmonic.
#pragma once

#include <cstdint>

// An input frequency folded into the first Nyquist zone of an ADC clock: the alias (Hz, 0 to
// half the clock) and the zone (1 = first zone; even zones are mirrored).
struct FOLDED_INPUT {
    double alias_hz = 0;
    int zone = 1;
};

FOLDED_INPUT fold_to_first_zone(double clock_hz, double input_hz);

// One mixer's tuning: the 32-bit word, the folded frequency it tunes to, its zone and the
// residual (tuned minus requested frequency, Hz; negated in even zones, where the word is
// mirrored). |residual| is at most clock / 2^33.
struct DDS_TUNING {
    uint32_t word = 0;
    double folded_hz = 0;
    double residual_hz = 0;
    int zone = 1;
};

DDS_TUNING dds_tuning(double clock_hz, double input_hz);

// Distances found by the spur check (Hz): the first close pair of a clock harmonic and an input
// harmonic and the closest one, 999 MHz each when none is close.
struct SPUR_DISTANCES {
    double first_hz = 999e6;
    double closest_hz = 999e6;
};

// True when the clock's harmonics keep clear of the input's by the input's spacing times the
// scale, and the closest pair's input harmonic lies above the input's harmonic floor times the
// scale.
bool check_spurs(double clock_hz, double input_hz, double scale, SPUR_DISTANCES* distances);

// The spur margin of a clock for the inputs of the mask (bit i: input i): per input the largest
// scale 1.00, 0.99, ... 0.00 that passes, 0 when none does; the smallest over the inputs. The
// smallest first and closest distances of the inputs' last checks go to *distances.
double spur_margin(double clock_hz, unsigned mask, const double input_hz[4], SPUR_DISTANCES* distances);
