// Floors and spurs for the host, published by both FFT workers after each block and paced to
// every 0.5 s (floors) and 1.5 s (spurs), and once more, unpaced, after a completed run's workers
// took what their rings still held. The pacing check comes before the host's lock, which
// serialises the two workers; everything else happens under it.
#include "calvaro/engine/rf_process.h"

#include "common/worker_finish.h"

#include "platform/dsp/frequency_text.h"

#include <cmath>

namespace {

constexpr int64_t FLOOR_INTERVAL_US = 500000;
constexpr int64_t SPUR_INTERVAL_US = 1500000;
constexpr int MIN_SPUR_POINTS = 100;
enum { OFFSETS, AM_LEVEL, PM_LEVEL, AM_QUADRATURE, PM_QUADRATURE, NORMALISATION };

// Claims a publication time: true for the one caller that moves it on.
bool claim(std::atomic<int64_t>& last, int64_t now, int64_t interval)
{
    int64_t previous = last.load();
    while (previous < 0 || now - previous >= interval) {
        if (last.compare_exchange_weak(previous, now))
            return true;
    }
    return false;
}

}  // namespace

void RF_PROCESS::drain_workers()
{
    if (!nb_worker_ || !wb_worker_)
        return;
    const auto finish = [this] {
        nb_worker_->finish();
        wb_worker_->finish();
    };
    if (!finish_workers(finish, [this] { return nb_worker_->ended() && wb_worker_->ended(); },
                        [this] { return host_.thread_command() == VXL_CMD_STOP; }, std::chrono::milliseconds(10)))
        return;
    last_floors_us_ = -1;
    last_spurs_us_ = -1;
    publish_floors();
    publish_spurs();
}

void RF_PROCESS::publish_floors()
{
    if (!claim(last_floors_us_, host_.elapsed_us(), FLOOR_INTERVAL_US))
        return;
    host_.lock();
    FLOOR_RECORD pm, am;
    const int capacity = host_.floor_records(pm, am);
    if (pm.count)
        *pm.count = 0;
    if (am.count)
        *am.count = 0;
    const bool pm_measured = (mask_ & MEASURE_PM) != 0, am_measured = (mask_ & MEASURE_AM) != 0;
    const auto& nb = pm_measured ? nb_pm_ : nb_am_;
    const auto& wb = pm_measured ? wb_pm_ : wb_am_;
    for (const auto* list : {&nb, &wb}) {
        for (size_t r = list->size(); r-- > 0;) {
            const int stage = (*list)[r]->stage();
            const STAGE_RECORD record = host_.stage_records(stage);
            int first = 0, bins = 0;
            if (!record.updated || !*record.updated || !host_.stage_visible_range(stage, &first, &bins))
                continue;
            const bool highest = r == 0 && (list == &wb || wb.empty());
            const std::vector<double>& offsets = (*list)[r]->offsets();
            if (pm_measured && pm.count)
                floor_points(highest, first, bins, record.pm_floor, offsets.data(), estimator_ == 0, pm.levels,
                             pm.offsets, pm.count, capacity);
            if (am_measured && am.count)
                floor_points(highest, first, bins, record.am_floor, offsets.data(), estimator_ == 0, am.levels,
                             am.offsets, am.count, capacity);
        }
    }
    host_.unlock();
}

void RF_PROCESS::publish_spurs()
{
    const int64_t now = host_.elapsed_us();
    if (!claim(last_spurs_us_, now, SPUR_INTERVAL_US))
        return;
    host_.lock();
    SPUR_RECORD pm, am;
    const int capacity = host_.spur_records(pm, am);
    if (pm.count)
        *pm.count = 0;
    if (am.count)
        *am.count = 0;
    const bool pm_measured = (mask_ & MEASURE_PM) != 0, am_measured = (mask_ & MEASURE_AM) != 0;
    size_t n = 0;
    const size_t size = composite_[OFFSETS].size();
    for (const bool wideband : {false, true}) {
        const auto& pm_list = wideband ? wb_pm_ : nb_pm_;
        const auto& am_list = wideband ? wb_am_ : nb_am_;
        const auto& list = pm_measured ? pm_list : am_list;
        for (size_t r = list.size(); r-- > 0;) {
            const int stage = list[r]->stage();
            const STAGE_RECORD record = host_.stage_records(stage);
            int first = 0, bins = 0;
            if (!record.averages || *record.averages <= 2 || !host_.stage_visible_range(stage, &first, &bins) ||
                n + static_cast<size_t>(bins) > size)
                continue;
            const std::vector<double>& offsets = list[r]->offsets();
            for (int b = first; b < first + bins; ++b, ++n) {
                const size_t j = static_cast<size_t>(b);
                composite_[OFFSETS][n] = offsets[j];
                if (pm_measured) {
                    composite_[PM_LEVEL][n] = record.pm[j];
                    composite_[PM_QUADRATURE][n] = record.pm_floor[j];
                    composite_[NORMALISATION][n] = pm_list[r]->noise_bandwidth_db();
                }
                if (am_measured) {
                    composite_[AM_LEVEL][n] = record.am[j];
                    composite_[AM_QUADRATURE][n] = record.am_floor[j];
                    composite_[NORMALISATION][n] = am_list[r]->noise_bandwidth_db();
                }
            }
        }
    }
    if (n >= MIN_SPUR_POINTS) {
        if (pm_measured)
            publish_spur_kind(false, pm, capacity, static_cast<int>(n));
        if (am_measured)
            publish_spur_kind(true, am, capacity, static_cast<int>(n));
    }
    host_.unlock();
}

void RF_PROCESS::publish_spur_kind(bool am, SPUR_RECORD& record, int capacity, int n)
{
    const int64_t now = host_.elapsed_us();
    const double estimator_offset = estimator_ == 0 ? -3 : estimator_ == 1 ? 1 : 0;
    SPUR_TABLE& main = spurs_[am ? 1 : 0];
    SPUR_TABLE& quadrature = spurs_[am ? 3 : 2];
    const double* offsets = composite_[OFFSETS].data();
    const double* normalisation = composite_[NORMALISATION].data();
    age_spur_table(quadrature, now);
    detect_spurs(quadrature, composite_[am ? AM_QUADRATURE : PM_QUADRATURE].data(), offsets, normalisation, n,
                 spur_threshold_ - estimator_offset, now);
    main.count = 0;
    detect_spurs(main, composite_[am ? AM_LEVEL : PM_LEVEL].data(), offsets, normalisation, n, spur_threshold_, now);
    if (!record.count)
        return;
    double previous = -1;
    for (int i = 0; i < main.count; ++i) {
        const SPUR_ENTRY& spur = main.entries[static_cast<size_t>(i)];
        if (*record.count >= capacity) {
            log(am ? "Too many AM spurs!\n" : "Too many PM spurs!\n");
            break;
        }
        const double rounded = rounded_spur_offset(spur.offset_hz);
        if (rounded == previous)
            continue;
        previous = rounded;
        bool instrument = false;
        for (int q = 0; attenuate_spurs_ && q < quadrature.count && !instrument; ++q) {
            const SPUR_ENTRY& other = quadrature.entries[static_cast<size_t>(q)];
            instrument = other.level_dbc > spur.level_dbc - 10 && other.lower_edge_hz <= spur.upper_edge_hz &&
                         other.upper_edge_hz >= spur.lower_edge_hz;
        }
        const int row = (*record.count)++;
        fine_freq_printf(rounded, 0, record.labels[row], SPUR_LABEL_SIZE);
        record.offsets[row] = instrument ? -spur.offset_hz : spur.offset_hz;
        record.levels[row] = spur.level_dbc;
        record.upper_widths[row] = spur.upper_width_hz;
        record.lower_widths[row] = spur.lower_width_hz;
        record.upper_noise[row] = spur.upper_noise_db;
        record.lower_noise[row] = spur.lower_noise_db;
    }
}
