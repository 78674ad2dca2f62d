// The precise frequencies and levels of the inputs, measured from the narrowband stream with the
// mixers tuned to the searched tones, and the setup queries that search and measure.
#include "calvaro/device/io_context.h"

#include "calvaro/device/dds_tuning.h"
#include "calvaro/device/stream_checker.h"
#include "calvaro/device/tone_measurement.h"
#include "platform/sys/clocks.h"

#include <cmath>
#include <cstring>

namespace {

constexpr double NB_DECIMATION = 460;
constexpr double IQ_SCALE = 1.0 / 2147483648.0;

bool ends_line(const char* text) { return text[0] && text[std::strlen(text) - 1] == '\n'; }

}  // namespace

void QRUSB2_IO_CONTEXT::load_dds(double clock_hz, const double frequency_hz[4], double residual_hz[4])
{
    std::array<uint32_t, 4> words{};
    for (int c = 0; c < 4; ++c) {
        const DDS_TUNING t = dds_tuning(clock_hz, frequency_hz[c]);
        words[static_cast<size_t>(c)] = t.word;
        residual_hz[c] = t.residual_hz;
        printf(CV_DEBUG, "   DDS Ch %d: %llX (%.6lf MHz %+.9lf Hz, zone %d)", c, static_cast<unsigned long long>(t.word),
               t.folded_hz / 1e6, t.residual_hz, t.zone);
    }
    load_dds(words);
}

bool QRUSB2_IO_CONTEXT::measure_inputs(int reference_channel, double reference_hz, double clock_hz,
                                       double* measured_clock_hz, unsigned channel_mask, const double tone_hz[4],
                                       double measured_hz[4], double measured_dbfs[4], int duration_ms)
{
    double residual[4];
    load_dds(clock_hz, tone_hz, residual);
    const double narrowband_hz = clock_hz / NB_DECIMATION;
    if (!start_transfers())
        return false;
    select_streams(1);
    set_run(true);
    TONE_MEASUREMENT tones;
    CV_STREAM_CHECKER checker(true);
    // The packets made before the unit takes the new session token carry the old one: the transfer
    // that sends it and, on a host held off, every other transfer the ring held by then. A
    // measurement that has fewer than two samples when its duration has passed reads on until
    // samples come, for at most the ring's transfers after the one that sent the token: those
    // queued after it hold only packets made after it.
    const int64_t end_ms = monotonic_ms() + duration_ms;
    int transfers = 0;
    const auto reading = [&] {
        return monotonic_ms() < end_ms || (tones.samples() < 2 && transfers <= transfer_count);
    };
    bool streaming = true;
    while (streaming && reading()) {
        if (!wait_transfer(1000, true, false))
            break;
        ++transfers;
        const uint8_t* buffer = next_buffer();
        for (int p = 0; p < packets_per_transfer && streaming; ++p) {
            const uint8_t* packet = buffer + static_cast<size_t>(p) * CV_PACKET_SIZE;
            switch (checker.check(packet, p, packets_per_transfer)) {
            case CV_STREAM_CHECKER::VERDICT::send_token:
                set_session_token(checker.token());
                printf(CV_DEBUG, "   Session token: 0x%.02X\n", checker.token());
                break;
            case CV_STREAM_CHECKER::VERDICT::narrowband:
                for (int s = 0; s < checker.sample_count(); ++s) {
                    const uint8_t* sample = packet + CV_PAYLOAD_OFFSET + s * CV_SAMPLE_BYTES;
                    double iq[4][2];
                    for (int c = 0; c < 4; ++c) {
                        iq[c][0] = static_cast<int32_t>(cv_u32(sample + 8 * c)) * IQ_SCALE;
                        iq[c][1] = static_cast<int32_t>(cv_u32(sample + 8 * c + 4)) * IQ_SCALE;
                    }
                    tones.add(iq, channel_mask);
                }
                break;
            case CV_STREAM_CHECKER::VERDICT::failed:
            case CV_STREAM_CHECKER::VERDICT::unknown:
                // The set-up's own stream: the measurement that follows streams afresh.
                printf(CV_FAILURE,
                       "%s%sThe set-up's input measurement ends there with the %lld samples it had; the measurement "
                       "itself streams afresh and loses nothing by it.",
                       checker.message(), ends_line(checker.message()) ? "" : "\n",
                       static_cast<long long>(tones.samples()));
                streaming = false;
                break;
            default:
                break;
            }
        }
        queue_transfer();
    }
    cancel_transfers();
    stop_transfers();
    set_run(false);
    flush_data_path(true, 250);

    // Fewer than two samples leave every result as it was.
    double frequency[4] = {}, level[4] = {};
    bool measured = true;
    for (int c = 0; c < 4; ++c) {
        if ((channel_mask & (1u << c)) &&
            !tones.result(c, narrowband_hz, residual[c], tone_hz[c], &frequency[c], &level[c]))
            measured = false;
    }
    if (!measured)
        return false;
    const double v = reference_channel >= 0 ? reference_scale(reference_hz, frequency[reference_channel]) : 1;
    if (measured_clock_hz)
        *measured_clock_hz = v * clock_hz;
    for (int c = 0; c < 4; ++c) {
        if (channel_mask & (1u << c)) {
            measured_hz[c] = frequency[c] * v;
            measured_dbfs[c] = level[c];
        }
    }
    return true;
}

bool CV_IO_CONTEXT::search_inputs()
{
    search = SEARCH_RESULT{};
    double clock = 0;
    return search_signals(search, nullptr, &clock, false, nullptr, nullptr) && (search_clock_hz = clock, true);
}

bool CV_IO_CONTEXT::measure_input_levels()
{
    if (!measure_inputs(-1, 0, search_clock_hz, &measured_clock_hz, 0xF, search.input_hz.data(), measured_hz.data(),
                        measured_dbfs.data(), 500))
        return false;
    for (size_t c = 0; c < 4; ++c)
        calibrated_dbm[c] = std::round(calibrated_level(measured_hz[c], search.attenuation_db[c], measured_dbfs[c], 1) * 10) / 10;
    return true;
}
