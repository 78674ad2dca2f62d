// Second-order IIR sections: the notch design and the running filter.
#pragma once

extern "C" {

// Coefficients and state of one section (nine doubles, copied by value into every running
// copy): y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2].
typedef struct DSP_BIQUAD {
    double b0, b1, b2, a1, a2;
    double x1, x2, y1, y2;
} DSP_BIQUAD;

// The bandwidth in octaves of a band of quality factor Q (centre / -3 dB width):
// 2 asinh(1 / (2 Q)) / ln 2. 0 for Q not above 0.
double DSP_Q_to_BW_octaves(double Q);

// Designs a notch at centre_hz for the sample rate, with -3 dB points bandwidth_octaves apart
// (exact in the analogue prototype; the bilinear transform keeps the notch and the unity gain
// at 0 Hz and the Nyquist frequency exact, and narrows the band slightly towards Nyquist).
// The state is cleared. False, with the record unchanged, when the rate or bandwidth is not
// above 0 or the centre is not strictly between 0 Hz and the Nyquist frequency.
bool DSP_biquad_notch_design(DSP_BIQUAD* filter, double rate, double centre_hz,
                             double bandwidth_octaves);

// Filters one sample; the record keeps the state.
double DSP_biquad_process(DSP_BIQUAD* filter, double sample);

}
