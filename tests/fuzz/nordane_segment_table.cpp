// A Nordane segment table as a user's editor may leave it, as arbitrary bytes after one byte of
// run options ("Overlapped" and its overlap, window, spur attenuation, frequency spectrum): the
// table read as a noise run reads it, its PM, AM and spectrum stages built as the run builds them,
// and blocks of samples processed as the FFT worker processes them, with floors and spurs
// published after each block.
#include "fuzz/fuzz_input.h"
#include "nordane/engine/noise_chain.h"
#include "nordane/engine/segment_table.h"
#include "plugins/nordane/recording_host.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int BLOCK = 1024;
constexpr int BLOCKS = 2;
constexpr double OVERLAPS[] = {0, 0.5, 0.756, 0.9};   // as "Overlap %" allows

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t options_byte = 0;
    std::string text;
    SEGMENT_TABLE table;
    std::string error;
    if (!options_and_text(data, size, options_byte, text))
        return 0;
    if (!parse_segment_table(text, table, error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    long long points = 0;
    for (const SEGMENT& segment : table.segments) {
        FUZZ_CHECK(segment.fft_length == 0 || (segment.fft_length >= 2 && segment.fft_length <= SEGMENT_MAX_FFT_LENGTH));
        FUZZ_CHECK(segment.decimation >= 1);
        points += segment.fft_length;
    }
    FUZZ_CHECK(points <= SEGMENT_TABLE_MAX_POINTS);
    if (table.segments.empty())
        return 0;

    RECORDING_HOST host;
    host.step_us = 500000;   // every block publishes floors, every third spurs
    CHAIN_SETTINGS settings;
    settings.flags = MEASURE_PM | MEASURE_AM | ((options_byte & 0x10) != 0 ? MEASURE_SPECTRUM : 0);
    settings.sample_rate = 78.05e6 / 330;
    settings.overlapped = (options_byte & 1) != 0;
    settings.overlap_fraction = OVERLAPS[(options_byte >> 1) & 3];
    settings.window_code = (options_byte & 8) != 0 ? 4 : 0;
    settings.attenuate_spurs = (options_byte & 0x20) != 0;
    NOISE_CHAIN chain(host, settings);
    if (!chain.build(table)) {
        FUZZ_CHECK(host.has_report(REPORT::FAILURE, ""));
        return 0;
    }
    std::vector<double> noise(2 * BLOCK), spectrum(4 * BLOCK);
    const double offsets[2] = {0, 0};
    for (int b = 0; b < BLOCKS; ++b) {
        for (int n = 0; n < BLOCK; ++n) {
            const double t = b * BLOCK + n;
            noise[2 * n] = 1e-3 * std::sin(0.01 * t);
            noise[2 * n + 1] = 1e-3 * std::sin(0.01 * t + 0.1);
            for (int k = 0; k < 4; ++k)
                spectrum[4 * n + k] = std::cos(0.02 * t + k);
        }
        chain.process(noise.data(), noise.data(), spectrum.data(), BLOCK, offsets);
    }
    return 0;
}
