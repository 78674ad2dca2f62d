#include "script/script_calls.h"
#include "script/script_function_handlers.h"

#include <array>
#include <utility>

namespace {

// The global functions of every script context, in the order they are registered.
constexpr SCRIPT_FUNCTION script_functions[] = {
    {"Print", 0, NO_MAXIMUM, nullptr, script_print},
    {"AcqClearParams", 0, 0, "Usage: AcqClearParams()", nullptr},
    {"AcqSetParam", 2, 2, "Usage: AcqSetParam(key_string, value_string)", nullptr},
    {"AcqParam", 1, 1, "Usage: AcqParam(key_string)", nullptr},
    {"AcqStrParam", 1, 1, "Usage: AcqStrParam(key_string)", nullptr},
    {"AcqNumParam", 1, 1, "Usage: AcqNumParam(key_string)", nullptr},
    {"AcqNumAcquiredPoints", 0, 0, "Usage: AcqNumAcquiredPoints()", nullptr},
    {"AcqStartAcquisition", 2, NO_MAXIMUM, "Usage: AcqStartAcquisition(menu_entry, skip_dialog [, user_value])", nullptr},
    {"AcqStopAcquisition", 0, 0, "Usage: AcqStopAcquisition()", nullptr},
    {"AcqSetupEnd", 0, 0, "Usage: AcqSetupEnd()", nullptr},
    {"AcqGetPMSpurTable", 2, 2, "Usage: AcqGetPMSpurTable(offset_array, amplitude_array)", nullptr},
    {"AcqGetAMSpurTable", 2, 2, "Usage: AcqGetAMSpurTable(offset_array, amplitude_array)", nullptr},
    {"AcqGetXDEVChart", 3, 4, "Usage: AcqGetXDEVChart(selection, tau_array, sigma_array [, min_tau])", nullptr},
    {"AcqGetXDEVBins", 3, 3, "Usage: AcqGetXDEVBins(selection, tau_array, sigma_array)", nullptr},
    {"AcqFreqMHz", 0, 1, "Usage: AcqFreqMHz([avg_secs])", nullptr},
    {"AcqFreqErr", 0, 1, "Usage: AcqFreqErr([avg_secs])", nullptr},
    {"AcqReadPMNoiseTrace", 1, 1, "Usage: AcqReadPMNoiseTrace(offset)", nullptr},
    {"AcqReadAMNoiseTrace", 1, 1, "Usage: AcqReadAMNoiseTrace(offset)", nullptr},
    {"AcqReadPMNoiseFloor", 1, 1, "Usage: AcqReadPMNoiseFloor(offset)", nullptr},
    {"AcqReadAMNoiseFloor", 1, 1, "Usage: AcqReadAMNoiseFloor(offset)", nullptr},
    {"AcqCheckOptions", 1, NO_MAXIMUM, "Usage: AcqCheckOptions(option_name [{, option_name}])", nullptr},
    {"AcqNumChannels", 0, 0, "Usage: AcqNumChannels()", nullptr},
    {"AcqChannel", 1, NO_MAXIMUM, "Usage: AcqChannel([user_value, ] channel)", nullptr},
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
    {"MeasurementSelectView", 1, 1, "Usage: MeasurementSelectView(hotkey)", nullptr},
    {"MeasurementDeferSelectView", 1, 1, "Usage: MeasurementDeferSelectView(hotkey)", nullptr},
    {"MeasurementView", 0, 0, "Usage: MeasurementView()", nullptr},
    {"MaskLoadFile", 0, 2, "Usage: MaskLoadFile(mask_filename)", nullptr},
    {"MaskSelect", 0, 2, "Usage: MaskSelect([mask_name [, mask_num]])", nullptr},
    {"MaskResultMargin", 0, 1, "Usage: MaskResultMargin([mask_num])", nullptr},
    {"MaskResultValid", 0, 1, "Usage: MaskResultValid([mask_num])", nullptr},
    {"FileExitApplication", 0, 1, "Usage: FileExitApplication([result])", file_exit_application},
    {"FileClosePlot", 0, 1, "Usage: FileClosePlot([selection])", nullptr},
    {"FileCloseAllPlots", 0, 0, "Usage: FileCloseAllPlots()", nullptr},
    {"FileCloseAllChannels", 0, 0, "Usage: FileCloseAllChannels()", nullptr},
    {"FileNumLoadedPlots", 0, 0, "Usage: FileNumLoadedPlots()", nullptr},
    {"FileNumUnsavedPlots", 0, 0, "Usage: FileNumUnsavedPlots()", nullptr},
    {"FileSaveText", 3, 4, "Usage: FileSaveText(path, [subdir,] filename, contents)", nullptr},
    {"FileSave", 2, 3, "Usage: FileSave(path, [subdir,] filename)", nullptr},
    {"FileLoad", 2, 3, "Usage: FileLoad(path, [subdir,] filename)", nullptr},
    {"FileExists", 1, 3, "Usage: FileExists(path [, [subdir,] filename)", nullptr},
    {"FileExportASCIIData", 3, 4, "Usage: FileExportASCIIData(descriptor, path, [subdir,] filename)", nullptr},
    {"FileExecute", 1, NO_MAXIMUM, "Usage: FileExecute(path_to_file [,params])", nullptr},
    {"FileExecuteWait", 1, NO_MAXIMUM, "Usage: FileExecuteWait(path_to_file [,params])", nullptr},
    {"FileImageURI", 0, 0, "Usage: FileImageURI()", nullptr},
    {"LegendSelect", 1, 2, "Usage: LegendSelect(field_name and/or status)", nullptr},
    {"TraceMarkSpurs", 0, 1, "Usage: TraceMarkSpurs([boolean])", nullptr},
    {"TraceSuppressSpurs", 0, 1, "Usage: TraceSuppressSpurs([boolean])", nullptr},
    {"TraceSmoothNoise", 0, 1, "Usage: TraceSmoothNoise([boolean])", nullptr},
    {"TracePhaseZero", 0, 1, "Usage: TracePhaseZero([boolean])", nullptr},
    {"TraceFreqZero", 0, 1, "Usage: TraceFreqZero([boolean])", nullptr},
    {"TracePhaseFreqZero", 0, 1, "Usage: TracePhaseFreqZero([boolean])", nullptr},
    {"TracePhaseFreqTrend", 0, 1, "Usage: TracePhaseFreqTrend([boolean])", nullptr},
    {"TracePhaseFreqResid", 0, 1, "Usage: TracePhaseFreqResid([boolean])", nullptr},
    {"TracePhaseFreqAutoY", 0, 1, "Usage: TracePhaseFreqAutoY([boolean])", nullptr},
    {"TraceXDEVSpline", 0, 1, "Usage: TraceXDEVSpline([boolean])", nullptr},
    {"TraceXDEVBars", 0, 1, "Usage: TraceXDEVBars([boolean])", nullptr},
    {"TraceXDEVClipBW", 0, 1, "Usage: TraceXDEVClipBW([boolean])", nullptr},
    {"TraceXDEVClipConfidence", 0, 1, "Usage: TraceXDEVClipConfidence([boolean])", nullptr},
    {"TraceAvgWindow", 0, 1, "Usage: TraceAvgWindow([secs])", nullptr},
    {"TraceShowCorrGain", 0, 1, "Usage: TraceShowCorrGain([boolean])", nullptr},
    {"TraceShowSlopes", 0, 1, "Usage: TraceShowSlopes([boolean])", nullptr},
    {"TraceShowImag", 0, 1, "Usage: TraceShowImag([boolean])", nullptr},
    {"TraceShowNoiseFloor", 0, 1, "Usage: TraceShowNoiseFloor([boolean])", nullptr},
    {"TraceShowRaw", 0, 1, "Usage: TraceShowRaw([boolean])", nullptr},
    {"TraceShowOriginal", 0, 1, "Usage: TraceShowOriginal([boolean])", nullptr},
    {"TraceShowHatStatistics", 0, 1, "Usage: TraceShowHatStatistics([boolean])", nullptr},
    {"TraceShowCrossStatistics", 0, 1, "Usage: TraceShowCross([boolean])", nullptr},
    {"TraceOverlayAMPM", 0, 1, "Usage: TraceOverlayAMPM([boolean])", nullptr},
    {"TraceNCorneredHat", 0, 1, "Usage: TraceShowHatStatistics([boolean])", nullptr},
    {"TraceTickMarks", 0, 1, "Usage: TraceTickMarks([boolean])", nullptr},
    {"TraceThickness", 0, 1, "Usage: TraceThickness([num])", nullptr},
    {"DisplayYAxisHz", 0, 1, "Usage: DisplayYAxisHz([boolean])", nullptr},
    {"DisplayShowNumTab", 0, 1, "Usage: DisplayShowNumTab([boolean])", nullptr},
    {"DisplayShowIntTraces", 0, 1, "Usage: DisplayShowIntTraces([boolean])", nullptr},
    {"DisplayOverlayMode", 0, 1, "Usage: DisplayOverlayMode([boolean])", nullptr},
    {"DisplayRefresh", 0, 1, "Usage: DisplayRefresh([bitmask])", nullptr},
    {"DisplayFontSize", 0, 1, "Usage: DisplayFontSize([points])", nullptr},
    {"DisplaySpotTau", 0, 1, "Usage: DisplaySpotTau(secs)", nullptr},
    {"DisplaySpotTime", 0, 1, "Usage: DisplaySpotTime(secs)", nullptr},
    {"DisplaySpotOffset", 0, 1, "Usage: DisplaySpotOffset(Hz)", nullptr},
    {"DisplaySpotLowerOffset", 0, 1, "Usage: DisplaySpotLowerOffset(Hz)", nullptr},
    {"DisplaySpotUpperOffset", 0, 1, "Usage: DisplaySpotUpperOffset(Hz)", nullptr},
    {"DisplaySelectPlot", 1, 1, "Usage: DisplaySelectPlot(selection)", nullptr},
    {"DisplayPlotVisibility", 1, 2, "Usage: DisplayPlotVisibility(selection [, status])", nullptr},
    {"DisplayNoiseMarkers", 0, 1, "Usage: DisplayNoiseMarkers([string])", nullptr},
    {"SynthWrite", 2, NO_MAXIMUM, "Usage: SynthWrite(<port>,<command text>)", nullptr},
    {"SynthQuery", 2, NO_MAXIMUM, "Usage: SynthQuery(<port>,<query text>)", nullptr},
    {"SwitchWrite", 2, NO_MAXIMUM, "Usage: SwitchWrite(<port>,<command text>)", nullptr},
    {"SwitchQuery", 2, NO_MAXIMUM, "Usage: SwitchQuery(<port>,<query text>)", nullptr},
    {"SetupDetectSignals", 0, 0, "Usage: SetupDetectSignals()", nullptr},
    {"SetupDetectedValid", 1, 1, "Usage: SetupDetectedValid(channel)", nullptr},
    {"SetupDetectedAmpldBfs", 1, 1, "Usage: SetupDetectedAmpldBfs(channel)", nullptr},
    {"SetupDetectedFreqHz", 1, 1, "Usage: SetupDetectedFreqHz(channel)", nullptr},
    {"SetupMeasureSignals", 0, 0, "Usage: SetupMeasureSignals()", nullptr},
    {"SetupMeasuredAmpldBm", 1, 1, "Usage: SetupMeasuredAmpldBm(channel)", nullptr},
    {"SetupMeasuredFreqHz", 1, 1, "Usage: SetupMeasuredFreqHz(channel)", nullptr},
    {"SetupSetDefaultAttenuation", 0, 0, "Usage: SetupSetDefaultAttenuation()", nullptr},
    {"SetupStrQuery", 1, 1, "Usage: SetupStrQuery(parameter name)", nullptr},
    {"SetupNumQuery", 1, 1, "Usage: SetupNumQuery(parameter name)", nullptr},
    {"SetupNumWrite", 2, 2, "Usage: SetupNumWrite(parameter_name, value)", nullptr},
    {"CVLockDevice", 0, 0, "Usage: CVLockDevice()", nullptr},
    {"CVReleaseDeviceLock", 1, 1, "Usage: CVReleaseDeviceLock(device_ID)", nullptr},
    {"CVClearDeviceList", 0, 1, "Usage: CVClearDeviceList([device_ID])", nullptr},
    {"CVContendedLocks", 0, 0, "Usage: CVContendedLocks()", nullptr},
    {"CVAlarm", 2, 2, "Usage: CVAlarm(device_ID, value)", nullptr},
    {"DeviceFindByID", 2, 2, "Usage: DeviceFindByID(VID, PID)", nullptr},
    {"DeviceTx", 2, 2, "Usage: DeviceTx(port, text)", nullptr},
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
        if (function.handler == nullptr)
            call.fail_named("not available in this version");
        function.handler(call);
    } catch (const SCRIPT_ERROR& error) {
        isolate->ThrowException(v8_text(isolate, error.text));
    }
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
