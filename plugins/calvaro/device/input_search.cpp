// The search for what is connected: candidate ADC clocks until every input shows a tone in a
// usable band, a 100 kHz clock shift that tells each input's Nyquist zone, the preferred clock
// when all inputs carry standard frequencies, and attenuators set from the levels seen.
#include "calvaro/device/io_context.h"

#include "calvaro/device/dds_tuning.h"
#include "platform/dsp/detrend.h"
#include "platform/dsp/memory.h"
#include "platform/dsp/tone_search.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int CAPTURE_SAMPLES = 4096;
constexpr uint32_t CAPTURE_TIMEOUT_MS = 1000;
constexpr double SHIFT_HZ = 100e3;
constexpr double EDGE_HZ = 3e6;
constexpr double BAND0_LOW_HZ = 0.9e6;
constexpr int MAX_PLAUSIBLE_ZONE = 24;
constexpr double TONE_SHIFT_LIMIT_HZ = 10000;
constexpr std::array<int, 4> STANDARD_MHZ = {5, 10, 80, 100};

// A specified frequency folded into the first zone at clock d.
double folded_specified(double hz, double d)
{
    while (hz > d)
        hz -= d;
    return hz > d / 2 ? d - hz : hz;
}

bool usable_tone(double tone_hz, int band, double nyquist_hz)
{
    return tone_hz >= (band == 0 ? BAND0_LOW_HZ : EDGE_HZ) && tone_hz <= nyquist_hz - EDGE_HZ;
}

}  // namespace

int QRUSB2_IO_CONTEXT::band_for_frequency(double hz)
{
    int band = 0;
    double best = -1;
    if (mod4 && hz > 200e6) {
        band = 3;
    } else {
        const double mhz = hz / 1e6;
        for (int b = 0; b < 4; ++b) {
            const double low = band_low_mhz[static_cast<size_t>(b)], high = band_high_mhz[static_cast<size_t>(b)];
            if (mhz < low || mhz > high)
                continue;
            const double margin = std::min(mhz - low, high - mhz);
            if (margin > best) {
                best = margin;
                band = b;
            }
        }
    }
    if (!quiet)
        printf(CV_DEBUG, "   Band %d selected for %.1lf MHz, PBM = %.1lf MHz", band, hz / 1e6, std::max(best, 0.0));
    return band;
}

bool QRUSB2_IO_CONTEXT::read_tone_and_level(int channel, double clock_hz, double* tone_hz, double* level_dbfs)
{
    std::vector<int16_t> raw(static_cast<size_t>(CAPTURE_SAMPLES) * 4);
    if (read_raw_samples(raw.data(), CAPTURE_SAMPLES, CAPTURE_TIMEOUT_MS) < CAPTURE_SAMPLES) {
        printf(CV_FAILURE, "Error reading sample data");
        return false;
    }
    const int16_t* first = raw.data() + channel;
    if (level_dbfs) {
        double* values = DSP_S16_to_DOUBLE(first, CAPTURE_SAMPLES, 32768.0, 8);
        if (!values)
            return false;
        DSP_remove_linear(values, CAPTURE_SAMPLES);
        const auto [low, high] = std::minmax_element(values, values + CAPTURE_SAMPLES);
        *level_dbfs = 20 * std::log10((*high - *low) / 2);
        DSP_free(values);
    }
    if (tone_hz)
        *tone_hz = DSP_dominant_tone_S16(first, CAPTURE_SAMPLES, 8, clock_hz, 0, 0);
    return true;
}

bool QRUSB2_IO_CONTEXT::search_signals(SEARCH_RESULT& r, const unsigned* channel_mask, double* clock_hz,
                                       bool use_given_clock, bool* error, const double* specified_hz)
{
    r = SEARCH_RESULT{};
    r.not_found.fill(true);
    r.level_dbfs.fill(-999);
    if (error)
        *error = false;
    const double threshold = mod4 ? -44 : -38;
    set_default_attenuation();
    auto masked = [&](int c) { return channel_mask && !(*channel_mask & (1u << c)); };
    auto lock_clock = [&]() {
        if (check_clock_pll())
            return true;
        cv_sleep_ms(100);
        if (check_clock_pll())
            return true;
        printf(CV_FAILURE, "      Clock synthesizer self-calibration failed");
        return false;
    };

    std::vector<double> candidates;
    if (use_given_clock && clock_hz)
        candidates.push_back(*clock_hz);
    else
        for (double mhz : CANDIDATE_CLOCKS_MHZ)
            candidates.push_back(mhz * 1e6);

    std::array<double, 4> tone_d{};
    double d = 0;
    bool succeeded = false, read_error = false;
    for (double candidate : candidates) {
        d = candidate;
        const double e = d / 2;
        printf(CV_DEBUG, "   CLOCK_set_output_MHz(%.6lf)", d / 1e6);
        set_adc_clock(d / 1e6, true);
        if (!lock_clock())
            return false;
        bool ok = true;
        for (int c = 0; c < 4 && ok && !read_error; ++c) {
            const size_t k = static_cast<size_t>(c);
            tone_d[k] = 0;
            if (masked(c))
                continue;
            if (specified_hz && specified_hz[c] != 0) {
                const double j = folded_specified(specified_hz[c], d);
                ++quiet;
                const int band = band_for_frequency(specified_hz[c]);
                --quiet;
                if (usable_tone(j, band, e)) {
                    r.not_found[k] = false;
                    tone_d[k] = j;
                    printf(CV_DEBUG, "ADC %d specified freq %.1lf MHz in range (%.1lf MHz)", c, specified_hz[c] / 1e6,
                           j / 1e6);
                } else {
                    printf(CV_DEBUG, "ADC %d specified freq %.1lf MHz out of range (%.1lf MHz)", c,
                           specified_hz[c] / 1e6, j / 1e6);
                    ok = false;
                }
                continue;
            }
            bool accepted = false;
            for (int band = 0; band < 4 && !accepted; ++band) {
                printf(CV_DEBUG, "%s", "");
                printf(CV_DEBUG, "      Selecting band %d (%.1lf-%.1lf MHz)", band, band_low_mhz[static_cast<size_t>(band)],
                       band_high_mhz[static_cast<size_t>(band)]);
                select_band(c, band);
                printf(CV_DEBUG, "      Reading from ADC %d ... ;", c);
                double m = 0, l = 0;
                // A stopped run ends the search as a read that did not happen: nothing is reported.
                if (stop_asked()) {
                    if (error)
                        *error = true;
                    return false;
                }
                if (!read_tone_and_level(c, d, &m, &l)) {
                    read_error = true;
                    break;
                }
                printf(CV_DEBUG, "%.6lf MHz, %.1lf dBfs", m / 1e6, l);
                if (usable_tone(m, band, e) && l > threshold) {
                    tone_d[k] = m;
                    r.not_found[k] = false;
                    accepted = true;
                }
            }
            if (!accepted) {
                printf(CV_DEBUG, "      No signal found in channel %d with current clock", c);
                ok = false;
            }
        }
        if (read_error) {
            if (error)
                *error = true;
            break;
        }
        if (ok) {
            succeeded = true;
            break;
        }
    }
    if (read_error) {
        printf(CV_FAILURE, "      Error reading sample data.  If this message persists, please contact technical support.");
        return false;
    }
    if (!succeeded) {
        printf(CV_FAILURE, "      No signal found in one or more channels");
        return false;
    }

    // Alias detection: the tones' shift when the clock moves by 100 kHz tells their zones.
    const double e = d / 2, f = d + SHIFT_HZ;
    printf(CV_DEBUG, "%s", "");
    printf(CV_DEBUG, "   Shifting clock to %.6lf MHz", f / 1e6);
    set_adc_clock(f / 1e6, true);
    if (!lock_clock())
        return false;
    printf(CV_DEBUG, "   Reading ADC data (alias detection) ... ");
    if (stop_asked()) {
        if (error)
            *error = true;
        return false;
    }
    std::vector<int16_t> raw(static_cast<size_t>(CAPTURE_SAMPLES) * 4);
    if (read_raw_samples(raw.data(), CAPTURE_SAMPLES, CAPTURE_TIMEOUT_MS) < CAPTURE_SAMPLES)
        return false;
    bool detected = true;
    for (int c = 0; c < 4 && detected; ++c) {
        const size_t k = static_cast<size_t>(c);
        if (masked(c))
            continue;
        const double l_f = specified_hz && specified_hz[c] != 0
                               ? folded_specified(specified_hz[c], f)
                               : DSP_dominant_tone_S16(raw.data() + c, CAPTURE_SAMPLES, 8, f, 0, 0);
        const double l = tone_d[k];
        const double m = l_f - l;
        const double kk = std::round(std::fabs(m) / SHIFT_HZ);
        const int p = 2 * static_cast<int>(kk);
        if (p > MAX_PLAUSIBLE_ZONE) {
            printf(CV_FAILURE, "Implausible clock shift on channel %d (tone %.1lf MHz, shift %.1lf Hz, nyq %d)", c,
                   l / 1e6, m, p);
            detected = false;
            break;
        }
        const double mod = std::fabs(std::fabs(m) - kk * SHIFT_HZ);
        if (mod > TONE_SHIFT_LIMIT_HZ) {
            printf(CV_FAILURE,
                   "Implausible tone shift on channel %d (tone %.1lf MHz, shift %.1lf Hz, mult %.1lf Hz, mod %.1lf Hz, "
                   "limit %.1lf Hz)",
                   c, l / 1e6, m, kk * SHIFT_HZ, mod, TONE_SHIFT_LIMIT_HZ);
            detected = false;
            break;
        }
        if (p > 0 && m > 0) {
            r.zone[k] = p;
            r.input_hz[k] = p * e - l;
        } else {
            r.zone[k] = p + 1;
            r.input_hz[k] = p * e + l;
        }
        printf(CV_DEBUG, "      %d: %.6lf MHz: zone %d, input %.6lf MHz", c, l_f / 1e6, r.zone[k], r.input_hz[k] / 1e6);
    }
    printf(CV_DEBUG, "   Retuning clock to %.6lf MHz", d / 1e6);
    set_adc_clock(d / 1e6, true);
    if (!lock_clock() || !detected)
        return false;

    const double preferred = CANDIDATE_CLOCKS_MHZ[0] * 1e6;
    if (!use_given_clock && d != preferred) {
        bool standard = true;
        for (double hz : r.input_hz) {
            const int mhz = static_cast<int>(std::round(hz / 50e3) * 50e3 / 1e6);
            standard = standard && std::find(STANDARD_MHZ.begin(), STANDARD_MHZ.end(), mhz) != STANDARD_MHZ.end();
        }
        if (standard) {
            printf(CV_DEBUG, "   Using preferred clock %.6lf MHz", preferred / 1e6);
            set_adc_clock(preferred / 1e6, true);
            if (!lock_clock())
                return false;
            d = preferred;
        }
    }
    if (clock_hz)
        *clock_hz = d;

    for (int c = 0; c < 4; ++c) {
        const size_t k = static_cast<size_t>(c);
        if (masked(c))
            continue;
        r.found[k] = true;
        r.band[k] = band_for_frequency(r.input_hz[k]);
        select_band(c, r.band[k]);
        if (read_tone_and_level(c, d, nullptr, &r.level_dbfs[k])) {
            double db = std::max(r.level_dbfs[k] + 12, 0.0);
            set_attenuator(c, db);
            r.attenuation_db[k] = db;
        } else {
            r.found[k] = false;
        }
    }
    for (int c = 0; c < 4; ++c) {
        const size_t k = static_cast<size_t>(c);
        if (!r.found[k])
            continue;
        select_band(c, r.band[k]);
        printf(CV_DEBUG, "   Reading from ADC %d ... ;", c);
        if (!read_tone_and_level(c, d, nullptr, &r.level_dbfs[k])) {
            r.found[k] = false;
            continue;
        }
        printf(CV_DEBUG, "%10.6lf MHz, zone %d, %.1lf dBfs (att %.1lf dB)", r.input_hz[k] / 1e6, r.zone[k],
               r.level_dbfs[k], r.attenuation_db[k]);
    }
    return true;
}

double QRUSB2_IO_CONTEXT::check_alias_margins(double clock_hz, unsigned channel_mask, const double input_hz[4],
                                              const int band[4])
{
    const double a = clock_hz / 2;
    double smallest = 1e300;
    for (int c = 0; c < 4; ++c) {
        if (!(channel_mask & (1u << c)))
            continue;
        const int n = band[c];
        const double s = input_hz[c];
        const double low = band_low_mhz[static_cast<size_t>(n)] * 1e6, high = band_high_mhz[static_cast<size_t>(n)] * 1e6;
        if (s < low || s > high) {
            if (!quiet)
                printf(CV_DEBUG, "      Ch %d band %d stops signal: %.3lf MHz outside (%.3lf, %.3lf)", c, n, s / 1e6,
                       low / 1e6, high / 1e6);
            return 0;
        }
        const FOLDED_INPUT folded = fold_to_first_zone(clock_hz, s);
        const int j = folded.zone;
        const double e = folded.alias_hz;
        const double na = j % 2 ? (j + 1) * a - e : j * a + e;
        const double pa = j % 2 ? (j - 1) * a - e : (j - 2) * a + e;
        const double m = j != 1 && low - pa < na - high ? low - pa : na - high;
        const char* fmt = m < 1e6 ? "   Ch %d band %d allows alias: %.3lf MHz PA=%.3lf NA=%.3lf (%.3lf, %.3lf): margin %.3lf MHz"
                                  : "   Ch %d band %d margin OK: %.3lf MHz PA=%.3lf NA=%.3lf (%.3lf, %.3lf): margin %.3lf MHz";
        if (!quiet)
            printf(CV_DEBUG, fmt, c, n, s / 1e6, pa / 1e6, na / 1e6, low / 1e6, high / 1e6, m / 1e6);
        if (m < 1e6)
            return 0;
        smallest = std::min(smallest, m);
    }
    return smallest;
}

double QRUSB2_IO_CONTEXT::spur_margin(double clock_hz, unsigned channel_mask, const double input_hz[4])
{
    SPUR_DISTANCES distances;
    const double margin = ::spur_margin(clock_hz, channel_mask, input_hz, &distances);
    printf(CV_DEBUG, "   Spur margin = %.2lf: first=%.1lf kHz, closest=%.1lf kHz", margin, distances.first_hz / 1e3,
           distances.closest_hz / 1e3);
    return margin;
}
