// The 133 script functions as the script API lists them: names in registration order, the
// range of argument counts and the usage text thrown outside it, and which ones have bodies.
#include "script_test_support.h"

#include <vector>

namespace {

constexpr int ANY = -1;

struct LISTED {
    const char* name;
    int min;
    int max;   // ANY: no maximum
    const char* usage;
    bool built;
};

// Typed from the script API's tables.
const LISTED listed[] = {
    {"Print", 0, ANY, nullptr, true},
    {"AcqClearParams", 0, 0, "Usage: AcqClearParams()", true},
    {"AcqSetParam", 2, 2, "Usage: AcqSetParam(key_string, value_string)", true},
    {"AcqParam", 1, 1, "Usage: AcqParam(key_string)", true},
    {"AcqStrParam", 1, 1, "Usage: AcqStrParam(key_string)", true},
    {"AcqNumParam", 1, 1, "Usage: AcqNumParam(key_string)", true},
    {"AcqNumAcquiredPoints", 0, 0, "Usage: AcqNumAcquiredPoints()", true},
    {"AcqStartAcquisition", 2, ANY, "Usage: AcqStartAcquisition(menu_entry, skip_dialog [, user_value])", true},
    {"AcqStopAcquisition", 0, 0, "Usage: AcqStopAcquisition()", true},
    {"AcqSetupEnd", 0, 0, "Usage: AcqSetupEnd()", true},
    {"AcqGetPMSpurTable", 2, 2, "Usage: AcqGetPMSpurTable(offset_array, amplitude_array)", true},
    {"AcqGetAMSpurTable", 2, 2, "Usage: AcqGetAMSpurTable(offset_array, amplitude_array)", true},
    {"AcqGetXDEVChart", 3, 4, "Usage: AcqGetXDEVChart(selection, tau_array, sigma_array [, min_tau])", true},
    {"AcqGetXDEVBins", 3, 3, "Usage: AcqGetXDEVBins(selection, tau_array, sigma_array)", true},
    {"AcqFreqMHz", 0, 1, "Usage: AcqFreqMHz([avg_secs])", true},
    {"AcqFreqErr", 0, 1, "Usage: AcqFreqErr([avg_secs])", true},
    {"AcqReadPMNoiseTrace", 1, 1, "Usage: AcqReadPMNoiseTrace(offset)", true},
    {"AcqReadAMNoiseTrace", 1, 1, "Usage: AcqReadAMNoiseTrace(offset)", true},
    {"AcqReadPMNoiseFloor", 1, 1, "Usage: AcqReadPMNoiseFloor(offset)", true},
    {"AcqReadAMNoiseFloor", 1, 1, "Usage: AcqReadAMNoiseFloor(offset)", true},
    {"AcqCheckOptions", 1, ANY, "Usage: AcqCheckOptions(option_name [{, option_name}])", true},
    {"AcqNumChannels", 0, 0, "Usage: AcqNumChannels()", true},
    {"AcqChannel", 1, ANY, "Usage: AcqChannel([user_value, ] channel)", true},
    {"TimeSleep", 0, 2, "Usage: TimeSleep(msec)", true},
    {"TimeSetTimer", 0, 2, "Usage: TimeSetTimer(msec [, persist])", true},
    {"TimeSecsSinceTrigger", 0, 0, "Usage: TimeSecsSinceTrigger()", true},
    {"TimeMinsSinceTrigger", 0, 0, "Usage: TimeMinsSinceTrigger()", true},
    {"TimeHoursSinceTrigger", 0, 0, "Usage: TimeHoursSinceTrigger()", true},
    {"ScriptHostFilename", 0, 1, "Usage: ScriptHostFilename(bool full_path)", true},
    {"ScriptStrParam", 1, 1, "Usage: ScriptStrParam(index)", true},
    {"ScriptNumParam", 1, 1, "Usage: ScriptNumParam(index)", true},
    {"ScriptParamCount", 0, 0, "Usage: ScriptParamCount()", true},
    {"ScriptFilename", 1, 1, "Usage: ScriptFilename(bool full_path)", true},
    {"ScriptShowTTY", 0, 1, "Usage: ScriptShowTTY([boolean])", true},
    {"ScriptClearTTY", 0, 0, "Usage: ScriptClearTTY()", true},
    {"ScriptSetTTYHeader", 1, 2, "Usage: ScriptSetTTYHeader(linenum [,text])", true},
    {"ScriptAlertBox", 2, 2, "Usage: ScriptAlertBox(caption, message)", true},
    {"ScriptPlaySound", 1, 1, "Usage: ScriptPlaySound(filename)", true},
    {"ScriptMessageBox", 3, 7,
     "Usage: ScriptMessageBox(caption, message, btn1_text [, btn2_text [, btn3_txt [, btn4_txt [, btn5_txt]]]])", true},
    {"ScriptSetWindowPos", 0, 1, "Usage: ScriptSetWindowPos([descriptor])", true},
    {"ScriptSetWindowTitle", 1, 1, "Usage: ScriptSetWindowTitle(title)", true},
    {"ScriptGetString", 4, 6,
     "Usage: ScriptGetString(caption, message, usertext_object, btn1_text [, btn2_text [, btn3_txt]])", true},
    {"ScriptMinsToHMS", 1, 1, "Usage: ScriptMinsToHMS(minutes)", true},
    {"ScriptNumVal", 2, 2, "Usage: ScriptNumVal(format_spec, value)", true},
    {"ScriptLastStatusMsg", 0, 0, "Usage: ScriptLastStatusMsg()", true},
    {"ScriptBoundToPlot", 0, 0, "Usage: ScriptBoundToPlot()", true},
    {"ScriptBindToPlot", 1, 1, "Usage: ScriptBindToPlot(selection)", true},
    {"ScriptUnbind", 0, 0, "Usage: ScriptUnbind()", true},
    {"ScriptEnd", 0, 0, "Usage: ScriptEnd()", true},
    {"MeasurementSelectView", 1, 1, "Usage: MeasurementSelectView(hotkey)", true},
    {"MeasurementDeferSelectView", 1, 1, "Usage: MeasurementDeferSelectView(hotkey)", true},
    {"MeasurementView", 0, 0, "Usage: MeasurementView()", true},
    {"MaskLoadFile", 0, 2, "Usage: MaskLoadFile(mask_filename)", false},
    {"MaskSelect", 0, 2, "Usage: MaskSelect([mask_name [, mask_num]])", true},
    {"MaskResultMargin", 0, 1, "Usage: MaskResultMargin([mask_num])", true},
    {"MaskResultValid", 0, 1, "Usage: MaskResultValid([mask_num])", true},
    {"FileExitApplication", 0, 1, "Usage: FileExitApplication([result])", true},
    {"FileClosePlot", 0, 1, "Usage: FileClosePlot([selection])", false},
    {"FileCloseAllPlots", 0, 0, "Usage: FileCloseAllPlots()", false},
    {"FileCloseAllChannels", 0, 0, "Usage: FileCloseAllChannels()", false},
    {"FileNumLoadedPlots", 0, 0, "Usage: FileNumLoadedPlots()", true},
    {"FileNumUnsavedPlots", 0, 0, "Usage: FileNumUnsavedPlots()", true},
    {"FileSaveText", 3, 4, "Usage: FileSaveText(path, [subdir,] filename, contents)", true},
    {"FileSave", 2, 3, "Usage: FileSave(path, [subdir,] filename)", true},
    {"FileLoad", 2, 3, "Usage: FileLoad(path, [subdir,] filename)", false},
    {"FileExists", 1, 3, "Usage: FileExists(path [, [subdir,] filename)", true},
    {"FileExportASCIIData", 3, 4, "Usage: FileExportASCIIData(descriptor, path, [subdir,] filename)", false},
    {"FileExecute", 1, ANY, "Usage: FileExecute(path_to_file [,params])", false},
    {"FileExecuteWait", 1, ANY, "Usage: FileExecuteWait(path_to_file [,params])", false},
    {"FileImageURI", 0, 0, "Usage: FileImageURI()", false},
    {"LegendSelect", 1, 2, "Usage: LegendSelect(field_name and/or status)", true},
    {"TraceMarkSpurs", 0, 1, "Usage: TraceMarkSpurs([boolean])", true},
    {"TraceSuppressSpurs", 0, 1, "Usage: TraceSuppressSpurs([boolean])", true},
    {"TraceSmoothNoise", 0, 1, "Usage: TraceSmoothNoise([boolean])", true},
    {"TracePhaseZero", 0, 1, "Usage: TracePhaseZero([boolean])", true},
    {"TraceFreqZero", 0, 1, "Usage: TraceFreqZero([boolean])", true},
    {"TracePhaseFreqZero", 0, 1, "Usage: TracePhaseFreqZero([boolean])", true},
    {"TracePhaseFreqTrend", 0, 1, "Usage: TracePhaseFreqTrend([boolean])", true},
    {"TracePhaseFreqResid", 0, 1, "Usage: TracePhaseFreqResid([boolean])", true},
    {"TracePhaseFreqAutoY", 0, 1, "Usage: TracePhaseFreqAutoY([boolean])", true},
    {"TraceXDEVSpline", 0, 1, "Usage: TraceXDEVSpline([boolean])", true},
    {"TraceXDEVBars", 0, 1, "Usage: TraceXDEVBars([boolean])", true},
    {"TraceXDEVClipBW", 0, 1, "Usage: TraceXDEVClipBW([boolean])", true},
    {"TraceXDEVClipConfidence", 0, 1, "Usage: TraceXDEVClipConfidence([boolean])", true},
    {"TraceAvgWindow", 0, 1, "Usage: TraceAvgWindow([secs])", true},
    {"TraceShowCorrGain", 0, 1, "Usage: TraceShowCorrGain([boolean])", true},
    {"TraceShowSlopes", 0, 1, "Usage: TraceShowSlopes([boolean])", true},
    {"TraceShowImag", 0, 1, "Usage: TraceShowImag([boolean])", true},
    {"TraceShowNoiseFloor", 0, 1, "Usage: TraceShowNoiseFloor([boolean])", true},
    {"TraceShowRaw", 0, 1, "Usage: TraceShowRaw([boolean])", true},
    {"TraceShowOriginal", 0, 1, "Usage: TraceShowOriginal([boolean])", true},
    {"TraceShowHatStatistics", 0, 1, "Usage: TraceShowHatStatistics([boolean])", true},
    {"TraceShowCrossStatistics", 0, 1, "Usage: TraceShowCross([boolean])", true},
    {"TraceOverlayAMPM", 0, 1, "Usage: TraceOverlayAMPM([boolean])", true},
    {"TraceNCorneredHat", 0, 1, "Usage: TraceShowHatStatistics([boolean])", true},
    {"TraceTickMarks", 0, 1, "Usage: TraceTickMarks([boolean])", true},
    {"TraceThickness", 0, 1, "Usage: TraceThickness([num])", true},
    {"DisplayYAxisHz", 0, 1, "Usage: DisplayYAxisHz([boolean])", true},
    {"DisplayShowNumTab", 0, 1, "Usage: DisplayShowNumTab([boolean])", true},
    {"DisplayShowIntTraces", 0, 1, "Usage: DisplayShowIntTraces([boolean])", true},
    {"DisplayOverlayMode", 0, 1, "Usage: DisplayOverlayMode([boolean])", true},
    {"DisplayRefresh", 0, 1, "Usage: DisplayRefresh([bitmask])", true},
    {"DisplayFontSize", 0, 1, "Usage: DisplayFontSize([points])", true},
    {"DisplaySpotTau", 0, 1, "Usage: DisplaySpotTau(secs)", true},
    {"DisplaySpotTime", 0, 1, "Usage: DisplaySpotTime(secs)", true},
    {"DisplaySpotOffset", 0, 1, "Usage: DisplaySpotOffset(Hz)", true},
    {"DisplaySpotLowerOffset", 0, 1, "Usage: DisplaySpotLowerOffset(Hz)", true},
    {"DisplaySpotUpperOffset", 0, 1, "Usage: DisplaySpotUpperOffset(Hz)", true},
    {"DisplaySelectPlot", 1, 1, "Usage: DisplaySelectPlot(selection)", true},
    {"DisplayPlotVisibility", 1, 2, "Usage: DisplayPlotVisibility(selection [, status])", true},
    {"DisplayNoiseMarkers", 0, 1, "Usage: DisplayNoiseMarkers([string])", true},
    {"SynthWrite", 2, ANY, "Usage: SynthWrite(<port>,<command text>)", true},
    {"SynthQuery", 2, ANY, "Usage: SynthQuery(<port>,<query text>)", true},
    {"SwitchWrite", 2, ANY, "Usage: SwitchWrite(<port>,<command text>)", true},
    {"SwitchQuery", 2, ANY, "Usage: SwitchQuery(<port>,<query text>)", true},
    {"SetupDetectSignals", 0, 0, "Usage: SetupDetectSignals()", true},
    {"SetupDetectedValid", 1, 1, "Usage: SetupDetectedValid(channel)", true},
    {"SetupDetectedAmpldBfs", 1, 1, "Usage: SetupDetectedAmpldBfs(channel)", true},
    {"SetupDetectedFreqHz", 1, 1, "Usage: SetupDetectedFreqHz(channel)", true},
    {"SetupMeasureSignals", 0, 0, "Usage: SetupMeasureSignals()", true},
    {"SetupMeasuredAmpldBm", 1, 1, "Usage: SetupMeasuredAmpldBm(channel)", true},
    {"SetupMeasuredFreqHz", 1, 1, "Usage: SetupMeasuredFreqHz(channel)", true},
    {"SetupSetDefaultAttenuation", 0, 0, "Usage: SetupSetDefaultAttenuation()", true},
    {"SetupStrQuery", 1, 1, "Usage: SetupStrQuery(parameter name)", true},
    {"SetupNumQuery", 1, 1, "Usage: SetupNumQuery(parameter name)", true},
    {"SetupNumWrite", 2, 2, "Usage: SetupNumWrite(parameter_name, value)", true},
    {"CVLockDevice", 0, 0, "Usage: CVLockDevice()", false},
    {"CVReleaseDeviceLock", 1, 1, "Usage: CVReleaseDeviceLock(device_ID)", false},
    {"CVClearDeviceList", 0, 1, "Usage: CVClearDeviceList([device_ID])", false},
    {"CVContendedLocks", 0, 0, "Usage: CVContendedLocks()", false},
    {"CVAlarm", 2, 2, "Usage: CVAlarm(device_ID, value)", false},
    {"DeviceFindByID", 2, 2, "Usage: DeviceFindByID(VID, PID)", false},
    {"DeviceTx", 2, 2, "Usage: DeviceTx(port, text)", false},
};
static_assert(std::size(listed) == 133);

std::string call_text(const char* name, int count)
{
    std::string call = std::string("try { String(") + name + "(";
    for (int i = 0; i < count; ++i)
        call += i == 0 ? "0" : ", 0";
    return call + ")) } catch (e) { 'threw: ' + e }";
}

using ScriptFunctionTable = ScriptTest;

TEST_F(ScriptFunctionTable, EveryContextHoldsTheFunctionsInTheirOrder)
{
    SCRIPT_SLOT& slot = live_script();
    std::string names;
    for (const LISTED& f : listed)
        names += std::string(names.empty() ? "" : ",") + f.name;
    const std::string own = eval(slot, "var listed = new Set('" + names + "'.split(','));"
                                       "Object.getOwnPropertyNames(globalThis).filter(n => listed.has(n)).join(',')");
    EXPECT_EQ(own, names);
}

TEST_F(ScriptFunctionTable, OneArgumentOutsideTheRangeThrowsExactlyTheUsage)
{
    SCRIPT_SLOT& slot = live_script();
    for (const LISTED& f : listed) {
        if (f.max == ANY && f.min == 0)
            continue;   // Print takes any number
        const int outside = f.max == ANY ? f.min - 1 : f.max + 1;
        EXPECT_EQ(eval(slot, call_text(f.name, outside)), std::string("threw: ") + f.usage) << f.name;
    }
    EXPECT_TRUE(slot.is_live()) << "a caught usage error does not end the script";
}

TEST_F(ScriptFunctionTable, FunctionsNotBuiltYetSaySo)
{
    SCRIPT_SLOT& slot = live_script();
    for (const LISTED& f : listed) {
        if (f.built)
            continue;
        EXPECT_EQ(eval(slot, call_text(f.name, f.min)), std::string("threw: ") + f.name + "(): not available in this version")
            << f.name;
    }
}

}  // namespace
