// Which ADCs a run uses and how: the two FFT channels' expressions ("a" or "a-b"), the stability
// channels ("a-b" each, comma separated) and the reference channels ("1, 3").
#pragma once

#include "nordane/engine/engine_host.h"

#include <cstdint>

inline constexpr int ADC_COUNT = 4;

struct CHANNEL_PLAN {
    int fft_a[2] = {-1, -1};
    int fft_b[2] = {-1, -1};
    int stability_first[4] = {-1, -1, -1, -1};
    int stability_second[4] = {-1, -1, -1, -1};
    int stability_channels = 0;
    bool used[ADC_COUNT] = {};
    uint32_t reference_mask = 0;
    int first_input = -1;
    int first_reference = -1;

    bool is_reference(int adc) const { return (reference_mask >> adc) & 1u; }
};

struct CHANNEL_TEXTS {
    bool noise = false;       // a noise or spectrum kind is measured
    bool stability = false;
    const char* fft0 = "";
    const char* fft1 = "";
    const char* stability_ch = "";
    const char* ref_ch = "";
    int stability_channel_count = 0;
};

// Reads the expressions; false after a failure report (an ADC number outside 0 to 3 names its
// field).
bool plan_channels(NOISE_HOST& host, const CHANNEL_TEXTS& texts, CHANNEL_PLAN& plan);
