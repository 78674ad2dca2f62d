// The engine's filters and chains: the segment table with the narrowband compensation filters and
// the wideband droop table, one spectrum segment per table row and measured kind, and the
// stability chains with the bandwidth they give the run.
#include "calvaro/engine/rf_process.h"

#include "calvaro/host/acq_settings.h"
#include "platform/dsp/cic_compensator.h"
#include "platform/dsp/fir.h"

#include <cmath>
#include <new>

bool RF_PROCESS::load_segment_table()
{
    std::string error;
    if (!::load_segment_table(files_.documents + CURRENT_SEGMENT_TABLE, CURRENT_SEGMENT_TABLE, wideband_allowed_,
                              table_, error)) {
        fail("%s", error.c_str());
        return false;
    }
    const CIC_FIELDS& nb = table_.nbcic;
    log("   NB QUILLET: %d:1, %d stages, delay %d, order %d, rate %.3lf MHz, cutoff %.3lf MHz\n", nb.rate_change, nb.stages,
        nb.delay, nb.order, nb.rate_hz / 1e6, nb.cutoff_hz / 1e6);
    compensation_ = DSP_FIR_create(0);
    bool made = compensation_ && DSP_FIR_CIC_compensator_design(compensation_, nb.rate_change, nb.delay, nb.stages,
                                                                 nb.rate_hz, nb.cutoff_hz, nb.order, 5, nullptr);
    for (ADC& a : adc_) {
        if (!made)
            break;
        a.fir_i = DSP_FIR_instance_create(compensation_);
        a.fir_q = DSP_FIR_instance_create(compensation_);
        made = a.fir_i && a.fir_q;
    }
    if (!made) {
        fail("NB QUILLET creation failed");
        return false;
    }
    if (!table_.wb.empty()) {
        const CIC_FIELDS& wb = table_.wbcic;
        log("   WB QUILLET: %d:1, %d stages, delay %d, order %d, rate %.3lf MHz, cutoff %.3lf MHz\n", wb.rate_change,
            wb.stages, wb.delay, wb.order, wb.rate_hz / 1e6, wb.cutoff_hz / 1e6);
        DSP_CIC_compensator_response(wb_compensation_.data(), WIDEBAND_COMPENSATION_SIZE, wb.rate_change, wb.delay,
                                     wb.stages, wb.rate_hz);
    }
    write_option(settings_.segment_table, table_.tag.c_str());
    host_.update_acquisition_parameters();
    return true;
}

bool RF_PROCESS::build_segments()
{
    const bool raw = (mask_ & (0x4 | 0x80)) != 0;
    const int stages = static_cast<int>(table_.nb.size() + table_.wb.size());
    if (!host_.alloc_fpn_records(static_cast<int>(mask_ & 0xff), stages, raw ? 2 : 0)) {
        fail("Out of memory");
        return false;
    }
    const SEGMENT_OPTIONS options{overlapped_ ? overlap_ : 0.0, estimator_, window_code_};
    size_t composite = 0;
    for (const bool am : {false, true}) {
        if (!(mask_ & (am ? MEASURE_AM : MEASURE_PM)))
            continue;
        // The wideband rows are the first stages, the narrowband rows the next.
        int stage = 0;
        if (!build_segment_chain(host_, table_.wb, true, wb_rate_, wb_compensation_.data(), options, stage,
                                 am ? wb_am_ : wb_pm_) ||
            !build_segment_chain(host_, table_.nb, false, nb_rate_, nullptr, options, stage, am ? nb_am_ : nb_pm_))
            return false;
        composite = 0;
        for (const auto* rows : {&table_.wb, &table_.nb})
            for (const SEGMENT_ROW& row : *rows)
                composite += static_cast<size_t>(row.points);
    }
    try {
        for (auto& trace : composite_)
            trace.assign(composite, 0.0);
        residual_scratch_.assign(composite, 0.0);
    } catch (const std::bad_alloc&) {
        fail("Out of memory");
        return false;
    }
    return true;
}

void RF_PROCESS::free_segments()
{
    for (auto* list : {&nb_pm_, &nb_am_, &wb_pm_, &wb_am_})
        list->clear();
    for (const SPUR_TABLE& t : spurs_) {
        if (t.peak_count || t.peak_width)
            log("   Peak spurs = %d, peak width = %d", t.peak_count, t.peak_width);
    }
    for (auto& trace : composite_)
        trace.clear();
}

bool RF_PROCESS::build_stability_chain()
{
    STABILITY_PLAN plan;
    std::string error;
    if (!build_stability_chains(rate_index_, output_decimation_, nb_rate_, combs_, vars_, plan, error)) {
        fail("%s", error.c_str());
        return false;
    }
    const STABILITY_RATE* rate = stability_rate(rate_index_);
    for (int k = 0; k < STABILITY_CHANNELS; ++k) {
        if (rate->comb_ratio > 1)
            log("   COMB[%d]: %7d:1 (%9.2lf Hz -> %9.2lf Hz)", k, rate->comb_ratio, nb_rate_, nb_rate_ / rate->comb_ratio);
        log("    VAR[%d]: %7.2lf:1 (%9.2lf Hz -> %9.2lf Hz), cutoff=%.2lf Hz, ENBW=%.2lf Hz, len=%d", k,
            nb_rate_ / rate->comb_ratio / plan.output_hz, nb_rate_ / rate->comb_ratio, plan.output_hz,
            0.285 * plan.output_hz, vars_[k].enbw_hz(), vars_[k].length());
    }
    stability_hz_ = plan.output_hz;
    extra_decimation_ = plan.extra_decimation;
    write_option(settings_.enbw, engine_text("%.16lG", plan.enbw_hz).c_str());
    write_option(settings_.sample_interval, engine_text("%.16lG", plan.interval_s).c_str());
    host_.update_acquisition_parameters();
    return host_.alloc_timing_records();
}
