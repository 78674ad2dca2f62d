#include "script/script_calls.h"
#include "script/script_function_handlers.h"

#include <array>
#include <utility>

namespace {

// The global functions of every script context, in the order they are registered.
constexpr SCRIPT_FUNCTION script_functions[] = {
    {"Print", 0, NO_MAXIMUM, nullptr, script_print},
    {"AcqClearParams", 0, 0, "Usage: AcqClearParams()", acq_clear_params},
    {"AcqSetParam", 2, 2, "Usage: AcqSetParam(key_string, value_string)", acq_set_param},
    {"AcqParam", 1, 1, "Usage: AcqParam(key_string)", acq_param},
    {"AcqStrParam", 1, 1, "Usage: AcqStrParam(key_string)", acq_param},
    {"AcqNumParam", 1, 1, "Usage: AcqNumParam(key_string)", acq_num_param},
    {"AcqNumAcquiredPoints", 0, 0, "Usage: AcqNumAcquiredPoints()", acq_num_acquired_points},
    {"AcqStartAcquisition", 2, NO_MAXIMUM, "Usage: AcqStartAcquisition(menu_entry, skip_dialog [, user_value])", acq_start_acquisition},
    {"AcqStopAcquisition", 0, 0, "Usage: AcqStopAcquisition()", acq_stop_acquisition},
    {"AcqSetupEnd", 0, 0, "Usage: AcqSetupEnd()", acq_setup_end},
    {"AcqGetPMSpurTable", 2, 2, "Usage: AcqGetPMSpurTable(offset_array, amplitude_array)", acq_get_pm_spur_table},
    {"AcqGetAMSpurTable", 2, 2, "Usage: AcqGetAMSpurTable(offset_array, amplitude_array)", acq_get_am_spur_table},
    {"AcqGetXDEVChart", 3, 4, "Usage: AcqGetXDEVChart(selection, tau_array, sigma_array [, min_tau])", acq_get_xdev_chart},
    {"AcqGetXDEVBins", 3, 3, "Usage: AcqGetXDEVBins(selection, tau_array, sigma_array)", acq_get_xdev_bins},
    {"AcqFreqMHz", 0, 1, "Usage: AcqFreqMHz([avg_secs])", acq_freq_mhz},
    {"AcqFreqErr", 0, 1, "Usage: AcqFreqErr([avg_secs])", acq_freq_err},
    {"AcqReadPMNoiseTrace", 1, 1, "Usage: AcqReadPMNoiseTrace(offset)", acq_read_pm_noise_trace},
    {"AcqReadAMNoiseTrace", 1, 1, "Usage: AcqReadAMNoiseTrace(offset)", acq_read_am_noise_trace},
    {"AcqReadPMNoiseFloor", 1, 1, "Usage: AcqReadPMNoiseFloor(offset)", acq_read_pm_noise_floor},
    {"AcqReadAMNoiseFloor", 1, 1, "Usage: AcqReadAMNoiseFloor(offset)", acq_read_am_noise_floor},
    {"AcqCheckOptions", 1, NO_MAXIMUM, "Usage: AcqCheckOptions(option_name [{, option_name}])", acq_check_options},
    {"AcqNumChannels", 0, 0, "Usage: AcqNumChannels()", acq_num_channels},
    {"AcqChannel", 1, NO_MAXIMUM, "Usage: AcqChannel([user_value, ] channel)", acq_channel},
    {"TimeSleep", 0, 2, "Usage: TimeSleep(msec)", time_sleep},
    {"TimeSetTimer", 0, 2, "Usage: TimeSetTimer(msec [, persist])", time_set_timer},
    {"TimeSecsSinceTrigger", 0, 0, "Usage: TimeSecsSinceTrigger()", time_secs_since_trigger},
    {"TimeMinsSinceTrigger", 0, 0, "Usage: TimeMinsSinceTrigger()", time_mins_since_trigger},
    {"TimeHoursSinceTrigger", 0, 0, "Usage: TimeHoursSinceTrigger()", time_hours_since_trigger},
    {"ScriptHostFilename", 0, 1, "Usage: ScriptHostFilename(bool full_path)", script_host_filename},
    {"ScriptStrParam", 1, 1, "Usage: ScriptStrParam(index)", script_str_param},
    {"ScriptNumParam", 1, 1, "Usage: ScriptNumParam(index)", script_num_param},
    {"ScriptParamCount", 0, 0, "Usage: ScriptParamCount()", script_param_count},
    {"ScriptFilename", 1, 1, "Usage: ScriptFilename(bool full_path)", script_filename},
    {"ScriptShowTTY", 0, 1, "Usage: ScriptShowTTY([boolean])", script_show_tty},
    {"ScriptClearTTY", 0, 0, "Usage: ScriptClearTTY()", script_clear_tty},
    {"ScriptSetTTYHeader", 1, 2, "Usage: ScriptSetTTYHeader(linenum [,text])", script_set_tty_header},
    {"ScriptAlertBox", 2, 2, "Usage: ScriptAlertBox(caption, message)", script_alert_box},
    {"ScriptPlaySound", 1, 1, "Usage: ScriptPlaySound(filename)", script_play_sound},
    {"ScriptMessageBox", 3, 7, "Usage: ScriptMessageBox(caption, message, btn1_text [, btn2_text [, btn3_txt [, btn4_txt [, btn5_txt]]]])", script_message_box},
    {"ScriptSetWindowPos", 0, 1, "Usage: ScriptSetWindowPos([descriptor])", script_set_window_pos},
    {"ScriptSetWindowTitle", 1, 1, "Usage: ScriptSetWindowTitle(title)", script_set_window_title},
    {"ScriptGetString", 4, 6, "Usage: ScriptGetString(caption, message, usertext_object, btn1_text [, btn2_text [, btn3_txt]])", script_get_string},
    {"ScriptMinsToHMS", 1, 1, "Usage: ScriptMinsToHMS(minutes)", script_mins_to_hms},
    {"ScriptNumVal", 2, 2, "Usage: ScriptNumVal(format_spec, value)", script_num_val},
    {"ScriptLastStatusMsg", 0, 0, "Usage: ScriptLastStatusMsg()", script_last_status_msg},
    {"ScriptBoundToPlot", 0, 0, "Usage: ScriptBoundToPlot()", script_bound_to_plot},
    {"ScriptBindToPlot", 1, 1, "Usage: ScriptBindToPlot(selection)", script_bind_to_plot},
    {"ScriptUnbind", 0, 0, "Usage: ScriptUnbind()", script_unbind},
    {"ScriptEnd", 0, 0, "Usage: ScriptEnd()", script_end},
    {"MeasurementSelectView", 1, 1, "Usage: MeasurementSelectView(hotkey)", measurement_select_view},
    {"MeasurementDeferSelectView", 1, 1, "Usage: MeasurementDeferSelectView(hotkey)", measurement_defer_select_view},
    {"MeasurementView", 0, 0, "Usage: MeasurementView()", measurement_view},
    {"MaskLoadFile", 0, 2, "Usage: MaskLoadFile(mask_filename)", mask_load_file},
    {"MaskSelect", 0, 2, "Usage: MaskSelect([mask_name [, mask_num]])", mask_select},
    {"MaskResultMargin", 0, 1, "Usage: MaskResultMargin([mask_num])", mask_result_margin},
    {"MaskResultValid", 0, 1, "Usage: MaskResultValid([mask_num])", mask_result_valid},
    {"FileExitApplication", 0, 1, "Usage: FileExitApplication([result])", file_exit_application},
    {"FileClosePlot", 0, 1, "Usage: FileClosePlot([selection])", file_close_plot},
    {"FileCloseAllPlots", 0, 0, "Usage: FileCloseAllPlots()", file_close_all_plots},
    {"FileCloseAllChannels", 0, 0, "Usage: FileCloseAllChannels()", file_close_all_channels},
    {"FileNumLoadedPlots", 0, 0, "Usage: FileNumLoadedPlots()", file_num_loaded_plots},
    {"FileNumUnsavedPlots", 0, 0, "Usage: FileNumUnsavedPlots()", file_num_unsaved_plots},
    {"FileSaveText", 3, 4, "Usage: FileSaveText(path, [subdir,] filename, contents)", file_save_text},
    {"FileSave", 2, 3, "Usage: FileSave(path, [subdir,] filename)", file_save},
    {"FileLoad", 2, 3, "Usage: FileLoad(path, [subdir,] filename)", file_load},
    {"FileExists", 1, 3, "Usage: FileExists(path [, [subdir,] filename)", file_exists},
    {"FileExportASCIIData", 3, 4, "Usage: FileExportASCIIData(descriptor, path, [subdir,] filename)", file_export_ascii_data},
    {"FileExecute", 1, NO_MAXIMUM, "Usage: FileExecute(path_to_file [,params])", file_execute},
    {"FileExecuteWait", 1, NO_MAXIMUM, "Usage: FileExecuteWait(path_to_file [,params])", file_execute_wait},
    {"FileImageURI", 0, 0, "Usage: FileImageURI()", file_image_uri},
    {"LegendSelect", 1, 2, "Usage: LegendSelect(field_name and/or status)", legend_select},
    {"TraceMarkSpurs", 0, 1, "Usage: TraceMarkSpurs([boolean])", trace_mark_spurs},
    {"TraceSuppressSpurs", 0, 1, "Usage: TraceSuppressSpurs([boolean])", trace_suppress_spurs},
    {"TraceSmoothNoise", 0, 1, "Usage: TraceSmoothNoise([boolean])", trace_smooth_noise},
    {"TracePhaseZero", 0, 1, "Usage: TracePhaseZero([boolean])", trace_phase_zero},
    {"TraceFreqZero", 0, 1, "Usage: TraceFreqZero([boolean])", trace_freq_zero},
    {"TracePhaseFreqZero", 0, 1, "Usage: TracePhaseFreqZero([boolean])", trace_phase_freq_zero},
    {"TracePhaseFreqTrend", 0, 1, "Usage: TracePhaseFreqTrend([boolean])", trace_phase_freq_trend},
    {"TracePhaseFreqResid", 0, 1, "Usage: TracePhaseFreqResid([boolean])", trace_phase_freq_resid},
    {"TracePhaseFreqAutoY", 0, 1, "Usage: TracePhaseFreqAutoY([boolean])", trace_phase_freq_auto_y},
    {"TraceXDEVSpline", 0, 1, "Usage: TraceXDEVSpline([boolean])", trace_xdev_spline},
    {"TraceXDEVBars", 0, 1, "Usage: TraceXDEVBars([boolean])", trace_xdev_bars},
    {"TraceXDEVClipBW", 0, 1, "Usage: TraceXDEVClipBW([boolean])", trace_xdev_clip_bw},
    {"TraceXDEVClipConfidence", 0, 1, "Usage: TraceXDEVClipConfidence([boolean])", trace_xdev_clip_confidence},
    {"TraceAvgWindow", 0, 1, "Usage: TraceAvgWindow([secs])", trace_avg_window},
    {"TraceShowCorrGain", 0, 1, "Usage: TraceShowCorrGain([boolean])", trace_show_corr_gain},
    {"TraceShowSlopes", 0, 1, "Usage: TraceShowSlopes([boolean])", trace_show_slopes},
    {"TraceShowImag", 0, 1, "Usage: TraceShowImag([boolean])", trace_show_imag},
    {"TraceShowNoiseFloor", 0, 1, "Usage: TraceShowNoiseFloor([boolean])", trace_show_noise_floor},
    {"TraceShowRaw", 0, 1, "Usage: TraceShowRaw([boolean])", trace_show_raw},
    {"TraceShowOriginal", 0, 1, "Usage: TraceShowOriginal([boolean])", trace_show_original},
    {"TraceShowHatStatistics", 0, 1, "Usage: TraceShowHatStatistics([boolean])", trace_show_hat_statistics},
    {"TraceShowCrossStatistics", 0, 1, "Usage: TraceShowCross([boolean])", trace_show_cross_statistics},
    {"TraceOverlayAMPM", 0, 1, "Usage: TraceOverlayAMPM([boolean])", trace_overlay_am_pm},
    {"TraceNCorneredHat", 0, 1, "Usage: TraceShowHatStatistics([boolean])", trace_show_hat_statistics},
    {"TraceTickMarks", 0, 1, "Usage: TraceTickMarks([boolean])", trace_tick_marks},
    {"TraceThickness", 0, 1, "Usage: TraceThickness([num])", trace_thickness},
    {"DisplayYAxisHz", 0, 1, "Usage: DisplayYAxisHz([boolean])", display_y_axis_hz},
    {"DisplayShowNumTab", 0, 1, "Usage: DisplayShowNumTab([boolean])", display_show_num_tab},
    {"DisplayShowIntTraces", 0, 1, "Usage: DisplayShowIntTraces([boolean])", display_show_int_traces},
    {"DisplayOverlayMode", 0, 1, "Usage: DisplayOverlayMode([boolean])", display_overlay_mode},
    {"DisplayRefresh", 0, 1, "Usage: DisplayRefresh([bitmask])", display_refresh},
    {"DisplayFontSize", 0, 1, "Usage: DisplayFontSize([points])", display_font_size},
    {"DisplaySpotTau", 0, 1, "Usage: DisplaySpotTau(secs)", display_spot_tau},
    {"DisplaySpotTime", 0, 1, "Usage: DisplaySpotTime(secs)", display_spot_time},
    {"DisplaySpotOffset", 0, 1, "Usage: DisplaySpotOffset(Hz)", display_spot_offset},
    {"DisplaySpotLowerOffset", 0, 1, "Usage: DisplaySpotLowerOffset(Hz)", display_spot_lower_offset},
    {"DisplaySpotUpperOffset", 0, 1, "Usage: DisplaySpotUpperOffset(Hz)", display_spot_upper_offset},
    {"DisplaySelectPlot", 1, 1, "Usage: DisplaySelectPlot(selection)", display_select_plot},
    {"DisplayPlotVisibility", 1, 2, "Usage: DisplayPlotVisibility(selection [, status])", display_plot_visibility},
    {"DisplayNoiseMarkers", 0, 1, "Usage: DisplayNoiseMarkers([string])", display_noise_markers},
    {"SynthWrite", 2, NO_MAXIMUM, "Usage: SynthWrite(<port>,<command text>)", synth_write},
    {"SynthQuery", 2, NO_MAXIMUM, "Usage: SynthQuery(<port>,<query text>)", synth_query},
    {"SwitchWrite", 2, NO_MAXIMUM, "Usage: SwitchWrite(<port>,<command text>)", switch_write},
    {"SwitchQuery", 2, NO_MAXIMUM, "Usage: SwitchQuery(<port>,<query text>)", switch_query},
    {"SetupDetectSignals", 0, 0, "Usage: SetupDetectSignals()", setup_detect_signals},
    {"SetupDetectedValid", 1, 1, "Usage: SetupDetectedValid(channel)", setup_detected_valid},
    {"SetupDetectedAmpldBfs", 1, 1, "Usage: SetupDetectedAmpldBfs(channel)", setup_detected_ampld_dbfs},
    {"SetupDetectedFreqHz", 1, 1, "Usage: SetupDetectedFreqHz(channel)", setup_detected_freq_hz},
    {"SetupMeasureSignals", 0, 0, "Usage: SetupMeasureSignals()", setup_measure_signals},
    {"SetupMeasuredAmpldBm", 1, 1, "Usage: SetupMeasuredAmpldBm(channel)", setup_measured_ampld_dbm},
    {"SetupMeasuredFreqHz", 1, 1, "Usage: SetupMeasuredFreqHz(channel)", setup_measured_freq_hz},
    {"SetupSetDefaultAttenuation", 0, 0, "Usage: SetupSetDefaultAttenuation()", setup_set_default_attenuation},
    {"SetupStrQuery", 1, 1, "Usage: SetupStrQuery(parameter name)", setup_str_query},
    {"SetupNumQuery", 1, 1, "Usage: SetupNumQuery(parameter name)", setup_num_query},
    {"SetupNumWrite", 2, 2, "Usage: SetupNumWrite(parameter_name, value)", setup_num_write},
    {"CVLockDevice", 0, 0, "Usage: CVLockDevice()", cv_lock_device},
    {"CVReleaseDeviceLock", 1, 1, "Usage: CVReleaseDeviceLock(device_ID)", cv_release_device_lock},
    {"CVClearDeviceList", 0, 1, "Usage: CVClearDeviceList([device_ID])", cv_clear_device_list},
    {"CVContendedLocks", 0, 0, "Usage: CVContendedLocks()", cv_contended_locks},
    {"CVAlarm", 2, 2, "Usage: CVAlarm(device_ID, value)", cv_alarm},
    {"DeviceFindByID", 2, 2, "Usage: DeviceFindByID(VID, PID)", device_find_by_id},
    {"DeviceTx", 2, 2, "Usage: DeviceTx(port, text)", device_tx},
};
static_assert(std::size(script_functions) == SCRIPT_FUNCTION_COUNT);

void dispatch(const SCRIPT_FUNCTION& function, const v8::FunctionCallbackInfo<v8::Value>& info)
{
    v8::Isolate* isolate = info.GetIsolate();
    SCRIPT_SLOT& slot = calling_slot(isolate);
    if (slot_calls(slot).stopped) {
        terminate_script_execution();
        return;
    }
    NATIVE_CALL native;
    try {
        SCRIPT_CALL call(info, function, slot);
        const int count = info.Length();
        if (count < function.min_args || (function.max_args != NO_MAXIMUM && count > function.max_args))
            call.usage();
        function.handler(call);
    } catch (const SCRIPT_ERROR& error) {
        isolate->ThrowException(v8_text(isolate, error.text));
    }
    stop_scripts_holding_a_close();
    if (slot_calls(slot).stopped)
        terminate_script_execution();
}

template <size_t I>
void callback(const v8::FunctionCallbackInfo<v8::Value>& info)
{
    dispatch(script_functions[I], info);
}

template <size_t... I>
constexpr std::array<v8::FunctionCallback, sizeof...(I)> make_callbacks(std::index_sequence<I...>)
{
    return {&callback<I>...};
}

constexpr auto callbacks = make_callbacks(std::make_index_sequence<SCRIPT_FUNCTION_COUNT>());

}  // namespace

SCRIPT_CONTEXT* build_script_globals(v8::Isolate* isolate)
{
    v8::Local<v8::ObjectTemplate> globals = v8::ObjectTemplate::New(isolate);
    for (size_t i = 0; i < SCRIPT_FUNCTION_COUNT; ++i)
        globals->Set(v8_text(isolate, script_functions[i].name), v8::FunctionTemplate::New(isolate, callbacks[i]));
    v8::Local<v8::Context> context = v8::Context::New(isolate, nullptr, globals);
    if (context.IsEmpty())
        return nullptr;
    auto* made = new SCRIPT_CONTEXT;
    made->context.Reset(isolate, context);
    return made;
}
