// NOISE_CHAIN: the stages of a noise run, one per segment and measured kind (PM, AM, spectrum),
// fed from the samples of one transfer, and the floor and spur summaries published from them.
#pragma once

#include "nordane/engine/engine_host.h"
#include "nordane/engine/filter_stage.h"
#include "nordane/engine/noise_summary.h"
#include "nordane/engine/segment_table.h"

#include <memory>
#include <vector>

// Measurement flags. The bits below MEASURE_STABILITY are the host's noise-record column flags.
inline constexpr int MEASURE_SPECTRUM = 0x2;
inline constexpr int MEASURE_RAW = 0x6;
inline constexpr int MEASURE_PM = 0x1c;
inline constexpr int MEASURE_PN_COLUMN = 0x8;
inline constexpr int MEASURE_AM = 0x60;
inline constexpr int MEASURE_AM_COLUMN = 0x20;
inline constexpr int MEASURE_NOISE_KINDS = 0x7e;
inline constexpr uint32_t MEASURE_STABILITY = 0x80000000u;

inline constexpr int64_t FLOOR_INTERVAL_US = 500000;
inline constexpr int64_t SPUR_INTERVAL_US = 1500000;

struct CHAIN_SETTINGS {
    uint32_t flags = 0;
    double sample_rate = 0;
    bool overlapped = false;
    double overlap_fraction = 0;   // of the FFT length
    bool attenuate_spurs = false;
    int window_code = 0;
    double spur_threshold = 10.0;  // dB
};

class NOISE_CHAIN {
public:
    NOISE_CHAIN(NOISE_HOST& host, const CHAIN_SETTINGS& settings);

    // Allocates the host's noise record and builds every stage; false after a failure report.
    bool build(const SEGMENT_TABLE& table);

    // The samples of one transfer: pm and am hold (channel 0, channel 1) pairs, spectrum holds
    // (I input, I reference, Q input, Q reference) quadruples; a null block is not measured.
    // spectrum_offsets: the two channels' level corrections in dB.
    void process(const double* pm, const double* am, const double* spectrum, int samples,
                 const double* spectrum_offsets);
    // Each limits itself in rate by the host's clock.
    void publish_floor();
    void publish_spurs();
    // Both at once, from every frame made: after the last transfer of a run.
    void publish_final();

    int segments() const { return segment_count; }
    int total_bins() const { return static_cast<int>(composite_offsets.size()); }
    FILTER_STAGE* pm_stage(int segment) { return segment < static_cast<int>(pm.size()) ? pm[segment].get() : nullptr; }
    FILTER_STAGE* am_stage(int segment) { return segment < static_cast<int>(am.size()) ? am[segment].get() : nullptr; }
    FILTER_STAGE* spectrum_stage(int segment)
    {
        return segment < static_cast<int>(spectrum.size()) ? spectrum[segment].get() : nullptr;
    }
    const std::vector<SPUR>& pm_spurs() const { return pm_spur_list; }
    const std::vector<SPUR>& am_spurs() const { return am_spur_list; }

private:
    using CHAIN = std::vector<std::unique_ptr<FILTER_STAGE>>;
    bool build_kind(const SEGMENT_TABLE& table, int kind, CHAIN& chain);
    void feed_noise(CHAIN& chain, const double* samples, int count, bool pm_columns);
    void publish_stage(FILTER_STAGE& stage, bool pm_columns);
    void publish_spur_list(const std::vector<SPUR>& list, NOISE_HOST::SPUR_TABLE& table, int capacity,
                           const char* kind);

    NOISE_HOST& host;
    CHAIN_SETTINGS settings;
    int segment_count = 0;
    CHAIN pm, am, spectrum;
    std::vector<SPUR> pm_spur_list, am_spur_list;
    std::vector<double> composite_offsets, composite_pm, composite_am, composite_correction, spur_work;
    int64_t floor_time = 0, spur_time = 0;
    bool floor_published = false, spurs_published = false;
};
