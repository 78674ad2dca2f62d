// The Nordane's acquisition options: NORDANE_SETTINGS holds one typed member per option, bound to
// its entry of the acquisition request's option store. The members are declared in the option
// file's order (option_table.cpp), which is the store's order.
#pragma once

#include "core/option_table.h"

#include <cstdint>

inline constexpr int NORDANE_OPTION_COUNT = 76;

// The option table in the option file's order.
const OPTION_ROW* nordane_option_rows();

class NORDANE_SETTINGS : public OPTION_RECORD {
public:
    // Registers every option into the store in the option file's order. A name the store already
    // holds is reported by the store and leaves that member unbound.
    explicit NORDANE_SETTINGS(KVDLGSTORE& option_store)
        : OPTION_RECORD(option_store, nordane_option_rows(), NORDANE_OPTION_COUNT)
    {
    }

    OPTION_INT property_page{store, rows.next(KV_S32)};
    OPTION_BOOL measure_stability{store, rows.next(KV_BLN)};
    OPTION_BOOL measure_pm_noise{store, rows.next(KV_BLN)};
    OPTION_BOOL measure_am_noise{store, rows.next(KV_BLN)};
    OPTION_BOOL measure_frequency_spectrum{store, rows.next(KV_BLN)};
    OPTION_TEXT trace{store, rows.next(KV_STR)};
    OPTION_TEXT notes{store, rows.next(KV_STR)};
    OPTION_DOUBLE duration{store, rows.next(KV_DBL)};
    OPTION_INT duration_type{store, rows.next(KV_S32)};
    OPTION_TEXT instrument{store, rows.next(KV_STR)};
    OPTION_TEXT device_id{store, rows.next(KV_STR)};
    OPTION_TEXT options{store, rows.next(KV_STR)};
    OPTION_TEXT fpga_version{store, rows.next(KV_STR)};
    OPTION_TEXT usb_version{store, rows.next(KV_STR)};
    OPTION_INT last_n_tic_points{store, rows.next(KV_S32)};
    OPTION_DOUBLE specified_reference_frequency{store, rows.next(KV_DBL)};
    OPTION_BOOL auto_ref{store, rows.next(KV_BLN)};
    OPTION_BOOL ref_estimated{store, rows.next(KV_BLN)};
    OPTION_DOUBLE specified_input_frequency{store, rows.next(KV_DBL)};
    OPTION_BOOL auto_input{store, rows.next(KV_BLN)};
    OPTION_BOOL input_estimated{store, rows.next(KV_BLN)};
    OPTION_DOUBLE dut_freq{store, rows.next(KV_DBL)};
    OPTION_BOOL auto_dut{store, rows.next(KV_BLN)};
    OPTION_BOOL scale_pn_to_dut{store, rows.next(KV_BLN)};
    OPTION_BOOL scale_jitter_to_dut{store, rows.next(KV_BLN)};
    OPTION_BOOL overlapped{store, rows.next(KV_BLN)};
    OPTION_BOOL attenuate_instrument_spurs{store, rows.next(KV_BLN)};
    OPTION_DOUBLE overlap_percent{store, rows.next(KV_DBL)};
    OPTION_DOUBLE input_freq{store, rows.next(KV_DBL)};
    OPTION_DOUBLE ref_freq{store, rows.next(KV_DBL)};
    OPTION_DOUBLE input_amplitude{store, rows.next(KV_DBL)};
    OPTION_TEXT multichannel_input_dbm{store, rows.next(KV_STR)};
    OPTION_DOUBLE ref_amplitude{store, rows.next(KV_DBL)};
    OPTION_DOUBLE adc_clock{store, rows.next(KV_DBL)};
    OPTION_BOOL cancel_cm_drift{store, rows.next(KV_BLN)};
    OPTION_BOOL input_splitter{store, rows.next(KV_BLN)};
    OPTION_TEXT efc{store, rows.next(KV_STR)};
    OPTION_TEXT fft_0{store, rows.next(KV_STR)};
    OPTION_TEXT fft_1{store, rows.next(KV_STR)};
    OPTION_TEXT stability_ch{store, rows.next(KV_STR)};
    OPTION_TEXT ref_ch{store, rows.next(KV_STR)};
    OPTION_TEXT ch_0_label{store, rows.next(KV_STR)};
    OPTION_TEXT ch_1_label{store, rows.next(KV_STR)};
    OPTION_TEXT ch_2_label{store, rows.next(KV_STR)};
    OPTION_INT stability_channel_count{store, rows.next(KV_S32)};
    OPTION_DOUBLE sample_rate{store, rows.next(KV_DBL)};
    OPTION_DOUBLE frq_max_scale{store, rows.next(KV_DBL)};
    OPTION_DOUBLE frq_min_scale{store, rows.next(KV_DBL)};
    OPTION_DOUBLE frq_max_offset{store, rows.next(KV_DBL)};
    OPTION_DOUBLE frq_min_offset{store, rows.next(KV_DBL)};
    OPTION_DOUBLE l_f_max_scale{store, rows.next(KV_DBL)};
    OPTION_DOUBLE l_f_min_scale{store, rows.next(KV_DBL)};
    OPTION_DOUBLE pn_max_offset{store, rows.next(KV_DBL)};
    OPTION_DOUBLE pn_min_offset{store, rows.next(KV_DBL)};
    OPTION_DOUBLE addl_pn_gain{store, rows.next(KV_DBL)};
    OPTION_DOUBLE addl_am_gain{store, rows.next(KV_DBL)};
    OPTION_INT decimation{store, rows.next(KV_S32)};
    OPTION_TEXT segment_table{store, rows.next(KV_STR)};
    OPTION_DOUBLE spur_threshold{store, rows.next(KV_DBL)};
    OPTION_INT fft_win_index{store, rows.next(KV_S32)};
    OPTION_TEXT fft_window{store, rows.next(KV_STR)};
    OPTION_INT bw_index{store, rows.next(KV_S32)};
    OPTION_DOUBLE enbw{store, rows.next(KV_DBL)};
    OPTION_INT output_decimation{store, rows.next(KV_S32)};
    OPTION_DOUBLE sample_interval{store, rows.next(KV_DBL)};
    OPTION_INT data_type{store, rows.next(KV_S32)};
    OPTION_INT bin_density{store, rows.next(KV_S32)};
    OPTION_INT bin_threshold{store, rows.next(KV_S32)};
    OPTION_INT trace_history{store, rows.next(KV_S32)};
    OPTION_INT stop_condition{store, rows.next(KV_S32)};
    OPTION_BOOL warnings_treated_as_errors{store, rows.next(KV_BLN)};
    OPTION_BOOL cross_stability_metrics{store, rows.next(KV_BLN)};
    OPTION_TEXT cross_id{store, rows.next(KV_STR)};
    OPTION_BOOL unwrapped{store, rows.next(KV_BLN)};
    OPTION_INT driver_version{store, rows.next(KV_S32)};
    OPTION_BOOL autoscale_noise{store, rows.next(KV_BLN)};

private:
    bool registered = finish(this, sizeof *this);
};
