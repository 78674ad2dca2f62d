// Spectral-analysis windows with their noise bandwidth and gains.
#pragma once

extern "C" {

// Window codes.
enum {
    DSP_WINDOW_FLAT_TOP = 0,          // HFT95 flat top: amplitudes read within 0.01 dB
    DSP_WINDOW_BLACKMAN_HARRIS = 3,   // 4-term Blackman-Harris, side lobes near -92 dB
    DSP_WINDOW_HANN = 4,
    DSP_WINDOW_KAISER = 5,            // Kaiser; the parameter is its design attenuation in dB
};

// Fills window[0..n-1] with the window of the given code. An even n gives the periodic
// (DFT-even) window that spectral analysis wants; an odd n gives the symmetric window about
// the centre sample that an FIR kernel of that length wants. Kaiser's beta follows from the
// parameter (the attenuation in dB) by Kaiser's formula; the other windows ignore it.
// The outputs, each optional: noise-equivalent bandwidth in bins (n sum w^2 / (sum w)^2),
// coherent gain in dB (20 log10 of the mean) and incoherent gain in dB (10 log10 of the mean
// square). False for an unknown code, n < 1 or a null window.
bool DSP_FFT_make_window(int code, int n, double* window, double* noise_bandwidth_bins,
                         double* coherent_gain_dB, double* incoherent_gain_dB,
                         double parameter);

}

namespace varnex::dsp {

// Modified Bessel function of the first kind, order 0.
double bessel_i0(double x);

// Kaiser's beta for a stop-band attenuation in dB.
double kaiser_beta(double attenuation_dB);

// The Kaiser window of the given beta at t in [-1, 1] (1 at t = 0).
double kaiser_value(double beta, double t);

}
