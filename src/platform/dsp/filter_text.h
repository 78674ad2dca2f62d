// Filters described by a short text, as segment tables give them.
//
// Grammar (letters in any case, blanks allowed between the parts):
//     filter := kind order "/" corner
//     kind   := "LP" | "HP"        Butterworth low-pass or high-pass
//     order  := 1 to 10            number of poles
//     corner := number             the -3 dB frequency in Hz, between 0 and the Nyquist frequency
// Examples: "LP4/800", "hp2 / 0.5". The corner comes last, after the only '/', so a caller may
// rewrite that tail (for instance from a percentage of the Nyquist frequency).
// The filter is a cascade of second-order sections (one first-order section for an odd
// order) from the bilinear transform with the corner pre-warped, so the -3 dB point is exact.
#pragma once

extern "C" {

typedef struct DSP_FID DSP_FID;
typedef struct DSP_FID_INSTANCE DSP_FID_INSTANCE;

// Designs the filter of the text at *spec for the sample rate and advances *spec past it.
// On failure returns null and sets *error to a text saying what is wrong (valid until the
// next call on the same thread); on success *error is null.
DSP_FID* DSP_FID_create(double rate, char** spec, const char** error);

// The filter's delay in whole samples: its group delay at 0 Hz (low-pass) or at the Nyquist
// frequency (high-pass), rounded.
int DSP_FID_sample_delay(const DSP_FID* filter);

void DSP_FID_destroy(DSP_FID* filter);

// A running copy of the filter with its own state (null when out of memory); processing
// allocates nothing; flushing clears the state.
DSP_FID_INSTANCE* DSP_FID_instance_create(const DSP_FID* filter);
double DSP_FID_instance_process(DSP_FID_INSTANCE* instance, double sample);
// Filters n pairs of samples of a two-channel stream (channel 0, channel 1, channel 0, ...) from
// `in` to `out` (the same array or arrays that do not overlap): channel 0 through `first`, channel
// 1 through `second`, two running copies of one filter. The numbers are those of
// DSP_FID_instance_process on each sample in turn; the two channels and the sections run side by
// side, so a block costs a fraction of that.
void DSP_FID_instance_process_pairs(DSP_FID_INSTANCE* first, DSP_FID_INSTANCE* second, const double* in,
                                    double* out, int n);
void DSP_FID_instance_flush(DSP_FID_INSTANCE* instance);
void DSP_FID_instance_destroy(DSP_FID_INSTANCE* instance);

}
