#include "nordane/engine/noise_chain.h"

#include "common/table_row.h"

#include <cmath>
#include <cstdio>
#include <new>

NOISE_CHAIN::NOISE_CHAIN(NOISE_HOST& host, const CHAIN_SETTINGS& settings) : host(host), settings(settings) {}

bool NOISE_CHAIN::build_kind(const SEGMENT_TABLE& table, int kind, CHAIN& chain)
{
    std::vector<double> rates = segment_input_rates(table, settings.sample_rate);
    for (size_t i = 0; i < table.segments.size(); ++i) {
        const SEGMENT& segment = table.segments[i];
        STAGE_SPEC spec;
        spec.index = static_cast<int>(i);
        spec.name = table_row_name(segment.line, "seg");
        spec.kind = kind;
        spec.input_rate = rates[i];
        spec.decimation = segment.decimation;
        spec.fft_length = segment.fft_length;
        spec.overlap = settings.overlapped && segment.fft_length > 0
                           ? static_cast<int>(std::lround(segment.fft_length * settings.overlap_fraction))
                           : 0;
        spec.attenuate_spurs = settings.attenuate_spurs;
        spec.window_code = settings.window_code;
        spec.f_lo = segment.f_lo;
        spec.f_hi = segment.f_hi;
        spec.lpf = segment.lpf;
        spec.hpf = segment.hpf;
        try {
            chain.push_back(std::make_unique<FILTER_STAGE>(host, spec));
        } catch (const std::bad_alloc&) {
            host_printf(host, REPORT::FAILURE, "Out of memory (segment %d failed)", spec.index);
            return false;
        }
        if (!chain.back()->is_ready()) {
            chain.pop_back();
            return false;
        }
        if (host.stop_requested())
            return false;
    }
    return true;
}

bool NOISE_CHAIN::build(const SEGMENT_TABLE& table)
{
    segment_count = static_cast<int>(table.segments.size());
    int raw_channels = (settings.flags & MEASURE_RAW) ? 2 : 0;
    // The host draws the record under the run's lock: it is sized under it too.
    host.lock();
    const bool allocated = host.alloc_fpn_records(static_cast<int>(settings.flags & 0x7f), segment_count, raw_channels);
    host.unlock();
    if (!allocated) {
        host_printf(host, REPORT::FAILURE, "Out of memory");
        return false;
    }
    if ((settings.flags & MEASURE_PN_COLUMN) && !build_kind(table, 0, pm))
        return false;
    if ((settings.flags & MEASURE_AM_COLUMN) && !build_kind(table, 0, am))
        return false;
    if ((settings.flags & MEASURE_SPECTRUM) && !build_kind(table, STAGE_KIND_SPECTRUM, spectrum))
        return false;
    size_t bins = 0;
    for (const SEGMENT& segment : table.segments)
        if (segment.fft_length > 0)
            bins += static_cast<size_t>(segment.fft_length);
    try {
        composite_offsets.assign(bins, 0.0);
        composite_pm.assign(bins, 0.0);
        composite_am.assign(bins, 0.0);
        composite_correction.assign(bins, 0.0);
        spur_work.assign(bins, 0.0);
        pm_spur_list.reserve(SPUR_LIST_CAPACITY);
        am_spur_list.reserve(SPUR_LIST_CAPACITY);
    } catch (const std::bad_alloc&) {
        host_printf(host, REPORT::FAILURE, "Out of memory");
        return false;
    }
    return true;
}

void NOISE_CHAIN::publish_stage(FILTER_STAGE& stage, bool pm_columns)
{
    stage.transform(nullptr);
    stage.accumulate();
    host.lock();
    double *level = nullptr, *floor = nullptr;
    if (pm_columns) {
        stage.raw_pn_records();
        host.fpn_stage_records(stage.index(), nullptr, nullptr, &level, &floor, nullptr, nullptr, nullptr);
    } else {
        host.fpn_stage_records(stage.index(), nullptr, nullptr, nullptr, nullptr, &level, &floor, nullptr);
    }
    stage.result_db(level, floor);
    stage.report_count();
    stage.mark_updated();
    host.unlock();
    stage.reload_overlap();
}

void NOISE_CHAIN::feed_noise(CHAIN& chain, const double* samples, int count, bool pm_columns)
{
    for (int s = 0; s < count; ++s) {
        const double* vector = samples + 2 * s;
        for (auto& stage : chain) {
            if (!stage->input(vector, nullptr))
                break;
            if (stage->frame_full())
                publish_stage(*stage, pm_columns);
            vector = stage->decimated_a();
        }
    }
}

void NOISE_CHAIN::process(const double* pm_block, const double* am_block, const double* spectrum_block, int samples,
                          const double* spectrum_offsets)
{
    if (pm_block && !pm.empty())
        feed_noise(pm, pm_block, samples, true);
    if (am_block && !am.empty())
        feed_noise(am, am_block, samples, false);
    if (spectrum_block && !spectrum.empty())
        for (int s = 0; s < samples; ++s) {
            const double* a = spectrum_block + 4 * s;
            const double* b = a + 2;
            for (auto& stage : spectrum) {
                if (!stage->input(a, b))
                    break;
                if (stage->frame_full()) {
                    stage->transform(spectrum_offsets);
                    host.lock();
                    stage->raw_spectrum_records();
                    stage->mark_updated();
                    host.unlock();
                    stage->reload_overlap();
                }
                a = stage->decimated_a();
                b = stage->decimated_b();
            }
        }
    if (!pm.empty() || !am.empty()) {
        publish_floor();
        publish_spurs();
    }
}

void NOISE_CHAIN::publish_final()
{
    if (pm.empty() && am.empty())
        return;
    floor_published = spurs_published = false;
    publish_floor();
    publish_spurs();
}

void NOISE_CHAIN::publish_floor()
{
    int64_t now = host.elapsed_us();
    if (floor_published && now - floor_time < FLOOR_INTERVAL_US)
        return;
    floor_published = true;
    floor_time = now;
    host.lock();
    double *pm_levels = nullptr, *pm_offsets = nullptr, *am_levels = nullptr, *am_offsets = nullptr;
    int *pm_count = nullptr, *am_count = nullptr;
    int capacity = host.fpn_floor_records(&pm_levels, &pm_offsets, &pm_count, &am_levels, &am_offsets, &am_count);
    if (pm_count)
        *pm_count = 0;
    if (am_count)
        *am_count = 0;
    for (int segment = segment_count - 1; segment >= 0; --segment) {
        uint8_t* updated = nullptr;
        double *pn_floor = nullptr, *am_floor = nullptr, *offsets = nullptr;
        host.fpn_stage_records(segment, &updated, nullptr, nullptr, &pn_floor, nullptr, &am_floor, &offsets);
        int first = 0, bins = 0;
        if (!updated || !*updated || !offsets || !host.fpn_stage_visible_range(segment, &first, &bins) || bins < 1)
            continue;
        if (!pm.empty() && pn_floor && pm_count)
            stage_floor_points(segment, first, bins, pn_floor, offsets, pm_levels, pm_offsets, pm_count, capacity);
        if (!am.empty() && am_floor && am_count)
            stage_floor_points(segment, first, bins, am_floor, offsets, am_levels, am_offsets, am_count, capacity);
    }
    host.unlock();
}

void NOISE_CHAIN::publish_spur_list(const std::vector<SPUR>& list, NOISE_HOST::SPUR_TABLE& table, int capacity,
                                    const char* kind)
{
    if (!table.count)
        return;
    double previous = -9999.0;
    for (const SPUR& spur : list) {
        if (*table.count >= capacity) {
            host_printf(host, REPORT::DEBUG, "Too many %s spurs!\n", kind);
            return;
        }
        double rounded = spur_label_offset(spur.offset);
        if (rounded == previous)
            continue;
        int k = *table.count;
        snprintf(table.labels[k], SPUR_LABEL_SIZE, "%.1lf", rounded);
        table.levels[k] = spur.level;
        table.offsets[k] = spur.offset;
        table.upper_widths[k] = spur.upper_width;
        table.lower_widths[k] = spur.lower_width;
        table.upper_noise[k] = spur.upper_foot;
        table.lower_noise[k] = spur.lower_foot;
        *table.count += 1;
        previous = rounded;
    }
}

void NOISE_CHAIN::publish_spurs()
{
    int64_t now = host.elapsed_us();
    if (spurs_published && now - spur_time < SPUR_INTERVAL_US)
        return;
    spurs_published = true;
    spur_time = now;
    host.lock();
    NOISE_HOST::SPUR_TABLE pm_table, am_table;
    int capacity = host.fpn_spur_records(pm_table, am_table);
    if (pm_table.count)
        *pm_table.count = 0;
    if (am_table.count)
        *am_table.count = 0;

    int n = 0;
    int room = total_bins();
    for (int segment = segment_count - 1; segment >= 0; --segment) {
        uint8_t* updated = nullptr;
        int* averages = nullptr;
        double *pn = nullptr, *am_column = nullptr, *offsets = nullptr;
        host.fpn_stage_records(segment, &updated, &averages, &pn, nullptr, &am_column, nullptr, &offsets);
        int first = 0, bins = 0;
        if (!updated || !*updated || !averages || *averages < 1 || !offsets ||
            !host.fpn_stage_visible_range(segment, &first, &bins) || bins < 1 || n + bins > room)
            continue;
        FILTER_STAGE* pm_stage_here = pm.empty() ? nullptr : pm[segment].get();
        FILTER_STAGE* am_stage_here = am.empty() ? nullptr : am[segment].get();
        for (int j = 0; j < bins; ++j) {
            composite_offsets[n + j] = offsets[first + j];
            if (pm_stage_here && pn) {
                composite_pm[n + j] = pn[first + j];
                composite_correction[n + j] = pm_stage_here->neqbw_db();
            }
            if (am_stage_here && am_column) {
                composite_am[n + j] = am_column[first + j];
                composite_correction[n + j] = am_stage_here->neqbw_db();
            }
        }
        n += bins;
    }
    SPUR_SEARCH search;
    search.threshold_db = settings.spur_threshold;
    if (!pm.empty()) {
        pm_spur_list.clear();
        find_spurs(pm_spur_list, composite_pm.data(), composite_offsets.data(), composite_correction.data(), n, search,
                   spur_work.data());
        publish_spur_list(pm_spur_list, pm_table, capacity, "PM");
    }
    if (!am.empty()) {
        am_spur_list.clear();
        find_spurs(am_spur_list, composite_am.data(), composite_offsets.data(), composite_correction.data(), n, search,
                   spur_work.data());
        publish_spur_list(am_spur_list, am_table, capacity, "AM");
    }
    host.unlock();
}
