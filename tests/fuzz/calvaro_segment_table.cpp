// A Calvaro segment table as a user's editor may leave it, as arbitrary bytes after one byte of
// run options (wideband allowed, "Overlapped" and its overlap, estimator, window): the table read
// as the engine reads it, its wideband and narrowband chains of segments built as the engine
// builds them, and samples fed down each chain as the FFT workers feed them, every full frame
// transformed, averaged, published and reloaded with its overlap.
#include "calvaro/engine/fft_segment.h"
#include "calvaro/engine/segment_table.h"
#include "fuzz/fuzz_input.h"
#include "plugins/calvaro/recording_host.h"

#include <array>
#include <cmath>
#include <string>

namespace {

constexpr double NARROWBAND_HZ = 114.489725e6 / 460;
constexpr double WIDEBAND_HZ = 114.489725e6 / 46;
constexpr int SAMPLES = 2048;
constexpr double OVERLAPS[] = {0, 0.5, 0.756, 0.9};

void feed(SEGMENT_CHAIN& chain, RECORDING_HOST& host)
{
    for (int n = 0; n < SAMPLES; ++n) {
        const double values[2] = {std::sin(0.01 * n), std::cos(0.013 * n)};
        const double* in = values;
        for (auto& segment : chain) {
            if (!segment->input(in))
                break;
            in = segment->output();
            if (!segment->frame_ready())
                continue;
            segment->transform();
            segment->accumulate();
            segment->prepare_publication(false);
            const STAGE_RECORD record = host.stage_records(segment->stage());
            segment->publish(record.pm, record.pm_floor);
            segment->report_count(record);
            segment->mark_updated(record);
            segment->reload_overlap();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t options_byte = 0;
    std::string text;
    SEGMENT_TABLE table;
    std::string error;
    if (!options_and_text(data, size, options_byte, text))
        return 0;
    if (!parse_segment_table(text, (options_byte & 1) != 0, table, error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    long long points = 0;
    for (const auto* rows : {&table.nb, &table.wb}) {
        for (const SEGMENT_ROW& row : *rows) {
            FUZZ_CHECK(row.points == 0 || (row.points >= 2 && row.points <= SEGMENT_MAX_POINTS));
            FUZZ_CHECK(row.decimation >= 1);
            points += row.points;
        }
    }
    FUZZ_CHECK(points <= SEGMENT_TABLE_MAX_POINTS);
    for (const SEGMENT_ROW& row : table.wb)
        FUZZ_CHECK(row.points <= WIDEBAND_SEGMENT_MAX_POINTS);

    RECORDING_HOST host;
    host.keep_raw = (options_byte & 0x80) != 0;
    const SEGMENT_OPTIONS options{OVERLAPS[(options_byte >> 1) & 3], (options_byte >> 3) % 3,
                                  (options_byte & 0x20) != 0 ? 4 : 0};
    std::array<double, WIDEBAND_COMPENSATION_SIZE> compensation;
    compensation.fill(1.0);
    SEGMENT_CHAIN wideband, narrowband;
    int stage = 0;
    if (!build_segment_chain(host, table.wb, true, WIDEBAND_HZ, compensation.data(), options, stage, wideband) ||
        !build_segment_chain(host, table.nb, false, NARROWBAND_HZ, nullptr, options, stage, narrowband)) {
        FUZZ_CHECK(!host.failures.empty());
        return 0;
    }
    feed(wideband, host);
    feed(narrowband, host);
    return 0;
}
