// The Calvaro's acquisition options: ACQ_SETTINGS holds one typed member per option, each bound
// to its entry of the acquisition request's option store, so the plug-in reads members while the option file,
// the dialogs, presets and the host work on the store. The members are declared in the order of
// the option table (acq_option_table.cpp), which is the store's order and the option file's.
#pragma once

#include "core/option_table.h"

#include <cstddef>
#include <cstdint>

inline constexpr int ACQ_OPTION_COUNT = 187;

// The option table in registration order.
const OPTION_ROW* acq_option_rows();

// Texts that the acquire entry rewrites before each acquisition request: the role and rate
// choices and the top of the specified frequencies. Development mode adds the slowest rate.
void prepare_acq_option_texts(bool development_mode);

// Writes an option's text; its member follows.
template <class V>
void write_option(OPTION_MEMBER<V>& member, const char* text)
{
    if (member.entry)
        member.entry->set_text(text);
}

class ACQ_SETTINGS : public OPTION_RECORD {
public:
    // Registers every option into the store in table order. A name the store already holds is
    // reported by the store and leaves that member unbound; the others are registered.
    explicit ACQ_SETTINGS(KVDLGSTORE& option_store) : OPTION_RECORD(option_store, acq_option_rows(), ACQ_OPTION_COUNT)
    {
    }

    OPTION_BOOL measure_stability{store, rows.next(KV_BLN)};
    OPTION_BOOL measure_pm_noise{store, rows.next(KV_BLN)};
    OPTION_BOOL measure_am_noise{store, rows.next(KV_BLN)};
    OPTION_BOOL pm_ok{store, rows.next(KV_BLN)};
    OPTION_BOOL am_ok{store, rows.next(KV_BLN)};
    OPTION_TEXT trace{store, rows.next(KV_STR)};
    OPTION_TEXT notes{store, rows.next(KV_STR)};
    OPTION_DOUBLE duration{store, rows.next(KV_DBL)};
    OPTION_INT duration_type{store, rows.next(KV_S32)};
    OPTION_TEXT instrument{store, rows.next(KV_STR)};
    OPTION_TEXT device_id{store, rows.next(KV_STR)};
    OPTION_TEXT options{store, rows.next(KV_STR)};
    OPTION_TEXT adc_format{store, rows.next(KV_STR)};
    OPTION_TEXT reference_id{store, rows.next(KV_STR)};
    OPTION_TEXT ir_ch1{store, rows.next(KV_STR)};
    OPTION_TEXT ir_ch2{store, rows.next(KV_STR)};
    OPTION_TEXT fpga_version{store, rows.next(KV_STR)};
    OPTION_TEXT usb_version{store, rows.next(KV_STR)};
    OPTION_INT last_n_tic_points{store, rows.next(KV_S32)};
    OPTION_INT role_override{store, rows.next(KV_S32)};
    OPTION_BOOL auto_clock{store, rows.next(KV_BLN)};
    OPTION_BOOL scale_pn_to_dut{store, rows.next(KV_BLN)};
    OPTION_BOOL scale_jitter_to_dut{store, rows.next(KV_BLN)};
    OPTION_BOOL overlapped{store, rows.next(KV_BLN)};
    OPTION_BOOL attenuate_instrument_spurs{store, rows.next(KV_BLN)};
    OPTION_DOUBLE overlap_percent{store, rows.next(KV_DBL)};
    OPTION_DOUBLE input_freq{store, rows.next(KV_DBL)};
    OPTION_TEXT multichannel_input_hz{store, rows.next(KV_STR)};
    OPTION_TEXT multichannel_ref_hz{store, rows.next(KV_STR)};
    OPTION_DOUBLE ref_freq{store, rows.next(KV_DBL)};
    OPTION_DOUBLE input_amplitude{store, rows.next(KV_DBL)};
    OPTION_TEXT multichannel_input_dbm{store, rows.next(KV_STR)};
    OPTION_DOUBLE ref_amplitude{store, rows.next(KV_DBL)};
    OPTION_TEXT multichannel_ref_dbm{store, rows.next(KV_STR)};
    OPTION_TEXT multichannel_input_precision{store, rows.next(KV_STR)};
    OPTION_TEXT multichannel_input_estimation{store, rows.next(KV_STR)};
    OPTION_TEXT multichannel_ref_precision{store, rows.next(KV_STR)};
    OPTION_TEXT multichannel_ref_estimation{store, rows.next(KV_STR)};
    OPTION_DOUBLE adc_clock{store, rows.next(KV_DBL)};
    OPTION_BOOL cancel_cm_drift{store, rows.next(KV_BLN)};
    OPTION_TEXT fft_0{store, rows.next(KV_STR)};
    OPTION_TEXT fft_1{store, rows.next(KV_STR)};
    OPTION_TEXT stability_ch{store, rows.next(KV_STR)};
    OPTION_TEXT ch_1_label{store, rows.next(KV_STR)};
    OPTION_TEXT ch_2_label{store, rows.next(KV_STR)};
    OPTION_TEXT ch_3_label{store, rows.next(KV_STR)};
    OPTION_TEXT ch_4_label{store, rows.next(KV_STR)};
    OPTION_BOOL ch_1_enabled{store, rows.next(KV_BLN)};
    OPTION_BOOL ch_2_enabled{store, rows.next(KV_BLN)};
    OPTION_BOOL ch_3_enabled{store, rows.next(KV_BLN)};
    OPTION_BOOL ch_4_enabled{store, rows.next(KV_BLN)};
    OPTION_INT ch_1_stability_ref{store, rows.next(KV_S32)};
    OPTION_INT ch_2_stability_ref{store, rows.next(KV_S32)};
    OPTION_INT ch_3_stability_ref{store, rows.next(KV_S32)};
    OPTION_INT ch_4_stability_ref{store, rows.next(KV_S32)};
    OPTION_INT ch_1_noise_ref{store, rows.next(KV_S32)};
    OPTION_INT ch_2_noise_ref{store, rows.next(KV_S32)};
    OPTION_INT ch_3_noise_ref{store, rows.next(KV_S32)};
    OPTION_INT ch_4_noise_ref{store, rows.next(KV_S32)};
    OPTION_INT ch_1_freq_mode{store, rows.next(KV_S32)};
    OPTION_INT ch_2_freq_mode{store, rows.next(KV_S32)};
    OPTION_INT ch_3_freq_mode{store, rows.next(KV_S32)};
    OPTION_INT ch_4_freq_mode{store, rows.next(KV_S32)};
    OPTION_DOUBLE ch_1_rounding{store, rows.next(KV_DBL)};
    OPTION_DOUBLE ch_2_rounding{store, rows.next(KV_DBL)};
    OPTION_DOUBLE ch_3_rounding{store, rows.next(KV_DBL)};
    OPTION_DOUBLE ch_4_rounding{store, rows.next(KV_DBL)};
    OPTION_DOUBLE ch_1_specified_frequency{store, rows.next(KV_DBL)};
    OPTION_DOUBLE ch_2_specified_frequency{store, rows.next(KV_DBL)};
    OPTION_DOUBLE ch_3_specified_frequency{store, rows.next(KV_DBL)};
    OPTION_DOUBLE ch_4_specified_frequency{store, rows.next(KV_DBL)};
    OPTION_BOOL ch1_en{store, rows.next(KV_BLN)};
    OPTION_BOOL ch2_en{store, rows.next(KV_BLN)};
    OPTION_BOOL ch3_en{store, rows.next(KV_BLN)};
    OPTION_BOOL ch4_en{store, rows.next(KV_BLN)};
    OPTION_INT ch1_sref{store, rows.next(KV_S32)};
    OPTION_INT ch2_sref{store, rows.next(KV_S32)};
    OPTION_INT ch3_sref{store, rows.next(KV_S32)};
    OPTION_INT ch4_sref{store, rows.next(KV_S32)};
    OPTION_INT ch1_nref{store, rows.next(KV_S32)};
    OPTION_INT ch2_nref{store, rows.next(KV_S32)};
    OPTION_INT ch3_nref{store, rows.next(KV_S32)};
    OPTION_INT ch4_nref{store, rows.next(KV_S32)};
    OPTION_INT ch1_mode{store, rows.next(KV_S32)};
    OPTION_INT ch2_mode{store, rows.next(KV_S32)};
    OPTION_INT ch3_mode{store, rows.next(KV_S32)};
    OPTION_INT ch4_mode{store, rows.next(KV_S32)};
    OPTION_DOUBLE ch1_rspec{store, rows.next(KV_DBL)};
    OPTION_DOUBLE ch2_rspec{store, rows.next(KV_DBL)};
    OPTION_DOUBLE ch3_rspec{store, rows.next(KV_DBL)};
    OPTION_DOUBLE ch4_rspec{store, rows.next(KV_DBL)};
    OPTION_DOUBLE ch1_fspec{store, rows.next(KV_DBL)};
    OPTION_DOUBLE ch2_fspec{store, rows.next(KV_DBL)};
    OPTION_DOUBLE ch3_fspec{store, rows.next(KV_DBL)};
    OPTION_DOUBLE ch4_fspec{store, rows.next(KV_DBL)};
    OPTION_INT stability_channel_count{store, rows.next(KV_S32)};
    OPTION_TEXT ref_ch{store, rows.next(KV_STR)};
    OPTION_DOUBLE sample_rate{store, rows.next(KV_DBL)};
    OPTION_DOUBLE l_f_max_scale{store, rows.next(KV_DBL)};
    OPTION_DOUBLE l_f_min_scale{store, rows.next(KV_DBL)};
    OPTION_DOUBLE pn_max_offset{store, rows.next(KV_DBL)};
    OPTION_DOUBLE pn_min_offset{store, rows.next(KV_DBL)};
    OPTION_INT input_splitter_dut{store, rows.next(KV_S32)};
    OPTION_INT input_splitter_ref{store, rows.next(KV_S32)};
    OPTION_DOUBLE addl_pn_gain{store, rows.next(KV_DBL)};
    OPTION_DOUBLE addl_am_gain{store, rows.next(KV_DBL)};
    OPTION_DOUBLE dut_freq{store, rows.next(KV_DBL)};
    OPTION_BOOL auto_dut{store, rows.next(KV_BLN)};
    OPTION_INT input_precision{store, rows.next(KV_S32)};
    OPTION_INT ref_precision{store, rows.next(KV_S32)};
    OPTION_BOOL input_estimated{store, rows.next(KV_BLN)};
    OPTION_BOOL ref_estimated{store, rows.next(KV_BLN)};
    OPTION_INT decimation{store, rows.next(KV_S32)};
    OPTION_TEXT segment_table{store, rows.next(KV_STR)};
    OPTION_DOUBLE spur_threshold{store, rows.next(KV_DBL)};
    OPTION_DOUBLE spur_min_hz{store, rows.next(KV_DBL)};
    OPTION_INT fft_win_index{store, rows.next(KV_S32)};
    OPTION_TEXT fft_window{store, rows.next(KV_STR)};
    OPTION_INT rate_index{store, rows.next(KV_S32)};
    OPTION_DOUBLE enbw{store, rows.next(KV_DBL)};
    OPTION_INT output_decimation{store, rows.next(KV_S32)};
    OPTION_DOUBLE sample_interval{store, rows.next(KV_DBL)};
    OPTION_INT data_type{store, rows.next(KV_S32)};
    OPTION_INT bin_density{store, rows.next(KV_S32)};
    OPTION_INT bin_threshold{store, rows.next(KV_S32)};
    OPTION_INT trace_history{store, rows.next(KV_S32)};
    OPTION_INT stop_condition{store, rows.next(KV_S32)};
    OPTION_BOOL warnings_treated_as_errors{store, rows.next(KV_BLN)};
    OPTION_TEXT clock_signal_generator{store, rows.next(KV_STR)};
    OPTION_TEXT clock_signal_monitor{store, rows.next(KV_STR)};
    OPTION_DOUBLE clock_oscillator_offset{store, rows.next(KV_DBL)};
    OPTION_TEXT ir_port{store, rows.next(KV_STR)};
    OPTION_INT vr_mode{store, rows.next(KV_S32)};
    OPTION_BOOL dcs{store, rows.next(KV_BLN)};
    OPTION_BOOL status_diags{store, rows.next(KV_BLN)};
    OPTION_INT clock_delay{store, rows.next(KV_S32)};
    OPTION_INT io_blocks{store, rows.next(KV_S32)};
    OPTION_INT io_block_size{store, rows.next(KV_S32)};
    OPTION_INT dither_level{store, rows.next(KV_S32)};
    OPTION_INT syx_estimator_index{store, rows.next(KV_S32)};
    OPTION_TEXT syx_estimator{store, rows.next(KV_STR)};
    OPTION_BOOL unwrapped{store, rows.next(KV_BLN)};
    OPTION_INT driver_version{store, rows.next(KV_S32)};
    OPTION_BOOL reset_adcs{store, rows.next(KV_BLN)};
    OPTION_INT role{store, rows.next(KV_S32)};
    OPTION_TEXT cross_id{store, rows.next(KV_STR)};
    OPTION_INT power_plan{store, rows.next(KV_S32)};
    OPTION_INT os_power_scheme{store, rows.next(KV_S32)};
    OPTION_INT ext_converter{store, rows.next(KV_S32)};
    OPTION_DOUBLE ext_lo{store, rows.next(KV_DBL)};
    OPTION_DOUBLE ext_n{store, rows.next(KV_DBL)};
    OPTION_BOOL autoscale_noise{store, rows.next(KV_BLN)};
    OPTION_DOUBLE max_sigma{store, rows.next(KV_DBL)};
    OPTION_DOUBLE min_sigma{store, rows.next(KV_DBL)};
    OPTION_DOUBLE max_tau_s{store, rows.next(KV_DBL)};
    OPTION_DOUBLE min_tau_s{store, rows.next(KV_DBL)};
    OPTION_BOOL autoscale_deviation{store, rows.next(KV_BLN)};
    OPTION_BOOL prefer_cross_adev{store, rows.next(KV_BLN)};
    OPTION_BOOL secondary_stability_plots{store, rows.next(KV_BLN)};
    OPTION_INT int_ref_1_lock_mode{store, rows.next(KV_S32)};
    OPTION_INT int_ref_2_lock_mode{store, rows.next(KV_S32)};
    OPTION_DOUBLE csac_loop_time{store, rows.next(KV_DBL)};
    OPTION_DOUBLE ext_10m_loop_time{store, rows.next(KV_DBL)};
    OPTION_DOUBLE int_ref_1_loop_time{store, rows.next(KV_DBL)};
    OPTION_DOUBLE csac_damping{store, rows.next(KV_DBL)};
    OPTION_DOUBLE ext_10m_damping{store, rows.next(KV_DBL)};
    OPTION_DOUBLE int_ref_1_damping{store, rows.next(KV_DBL)};
    OPTION_DOUBLE csac_lpf{store, rows.next(KV_DBL)};
    OPTION_DOUBLE ext_10m_lpf{store, rows.next(KV_DBL)};
    OPTION_DOUBLE int_ref_1_lpf{store, rows.next(KV_DBL)};
    OPTION_DOUBLE ext_1pps_p{store, rows.next(KV_DBL)};
    OPTION_DOUBLE ext_1pps_i{store, rows.next(KV_DBL)};
    OPTION_INT ext_1pps_damping{store, rows.next(KV_S32)};
    OPTION_DOUBLE ext_1pps_dac_gain{store, rows.next(KV_DBL)};
    OPTION_BOOL csac_power{store, rows.next(KV_BLN)};
    OPTION_BOOL enable_100m_out{store, rows.next(KV_BLN)};
    OPTION_BOOL terminal_mode{store, rows.next(KV_BLN)};
    OPTION_INT lock_alerts{store, rows.next(KV_S32)};
    OPTION_DOUBLE aux_log_secs{store, rows.next(KV_DBL)};
    OPTION_BOOL aux_log_ir1{store, rows.next(KV_BLN)};
    OPTION_BOOL aux_log_ir2{store, rows.next(KV_BLN)};
    OPTION_BOOL aux_log_irvr{store, rows.next(KV_BLN)};
    OPTION_BOOL aux_log_csac_pcb{store, rows.next(KV_BLN)};
    OPTION_BOOL aux_log_csac_rb{store, rows.next(KV_BLN)};
    OPTION_BOOL aux_log_csac_vcsel{store, rows.next(KV_BLN)};
    OPTION_BOOL aux_log_fpga{store, rows.next(KV_BLN)};
    OPTION_BOOL aux_log_pocxo{store, rows.next(KV_BLN)};

private:
    // Registration ends with the table: the store holds the options in table order.
    bool registered = finish_registration();
    bool finish_registration();
};
