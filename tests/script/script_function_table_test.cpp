// The 133 script functions as the script API lists them: names in registration order, the
// range of argument counts and the usage text thrown outside it.
#include "script_test_support.h"

#include <vector>

namespace {

constexpr int ANY = -1;

struct LISTED {
    const char* name;
    int min;
    int max;   // ANY: no maximum
    const char* usage;
};

// Typed from the script API's tables.
const LISTED listed[] = {
    {"Print", 0, ANY, nullptr},
    {"AcqClearParams", 0, 0, "Usage: AcqClearParams()"},
    {"AcqSetParam", 2, 2, "Usage: AcqSetParam(key_string, value_string)"},
    {"AcqParam", 1, 1, "Usage: AcqParam(key_string)"},
    {"AcqStrParam", 1, 1, "Usage: AcqStrParam(key_string)"},
    {"AcqNumParam", 1, 1, "Usage: AcqNumParam(key_string)"},
    {"AcqNumAcquiredPoints", 0, 0, "Usage: AcqNumAcquiredPoints()"},
    {"AcqStartAcquisition", 2, ANY, "Usage: AcqStartAcquisition(menu_entry, skip_dialog [, user_value])"},
    {"AcqStopAcquisition", 0, 0, "Usage: AcqStopAcquisition()"},
    {"AcqSetupEnd", 0, 0, "Usage: AcqSetupEnd()"},
    {"AcqGetPMSpurTable", 2, 2, "Usage: AcqGetPMSpurTable(offset_array, amplitude_array)"},
    {"AcqGetAMSpurTable", 2, 2, "Usage: AcqGetAMSpurTable(offset_array, amplitude_array)"},
    {"AcqGetXDEVChart", 3, 4, "Usage: AcqGetXDEVChart(selection, tau_array, sigma_array [, min_tau])"},
    {"AcqGetXDEVBins", 3, 3, "Usage: AcqGetXDEVBins(selection, tau_array, sigma_array)"},
    {"AcqFreqMHz", 0, 1, "Usage: AcqFreqMHz([avg_secs])"},
    {"AcqFreqErr", 0, 1, "Usage: AcqFreqErr([avg_secs])"},
    {"AcqReadPMNoiseTrace", 1, 1, "Usage: AcqReadPMNoiseTrace(offset)"},
    {"AcqReadAMNoiseTrace", 1, 1, "Usage: AcqReadAMNoiseTrace(offset)"},
    {"AcqReadPMNoiseFloor", 1, 1, "Usage: AcqReadPMNoiseFloor(offset)"},
    {"AcqReadAMNoiseFloor", 1, 1, "Usage: AcqReadAMNoiseFloor(offset)"},
    {"AcqCheckOptions", 1, ANY, "Usage: AcqCheckOptions(option_name [{, option_name}])"},
    {"AcqNumChannels", 0, 0, "Usage: AcqNumChannels()"},
    {"AcqChannel", 1, ANY, "Usage: AcqChannel([user_value, ] channel)"},
    {"TimeSleep", 0, 2, "Usage: TimeSleep(msec)"},
    {"TimeSetTimer", 0, 2, "Usage: TimeSetTimer(msec [, persist])"},
    {"TimeSecsSinceTrigger", 0, 0, "Usage: TimeSecsSinceTrigger()"},
    {"TimeMinsSinceTrigger", 0, 0, "Usage: TimeMinsSinceTrigger()"},
    {"TimeHoursSinceTrigger", 0, 0, "Usage: TimeHoursSinceTrigger()"},
    {"ScriptHostFilename", 0, 1, "Usage: ScriptHostFilename(bool full_path)"},
    {"ScriptStrParam", 1, 1, "Usage: ScriptStrParam(index)"},
    {"ScriptNumParam", 1, 1, "Usage: ScriptNumParam(index)"},
    {"ScriptParamCount", 0, 0, "Usage: ScriptParamCount()"},
    {"ScriptFilename", 1, 1, "Usage: ScriptFilename(bool full_path)"},
    {"ScriptShowTTY", 0, 1, "Usage: ScriptShowTTY([boolean])"},
    {"ScriptClearTTY", 0, 0, "Usage: ScriptClearTTY()"},
    {"ScriptSetTTYHeader", 1, 2, "Usage: ScriptSetTTYHeader(linenum [,text])"},
    {"ScriptAlertBox", 2, 2, "Usage: ScriptAlertBox(caption, message)"},
    {"ScriptPlaySound", 1, 1, "Usage: ScriptPlaySound(filename)"},
    {"ScriptMessageBox", 3, 7,
     "Usage: ScriptMessageBox(caption, message, btn1_text [, btn2_text [, btn3_txt [, btn4_txt [, btn5_txt]]]])"},
    {"ScriptSetWindowPos", 0, 1, "Usage: ScriptSetWindowPos([descriptor])"},
    {"ScriptSetWindowTitle", 1, 1, "Usage: ScriptSetWindowTitle(title)"},
    {"ScriptGetString", 4, 6,
     "Usage: ScriptGetString(caption, message, usertext_object, btn1_text [, btn2_text [, btn3_txt]])"},
    {"ScriptMinsToHMS", 1, 1, "Usage: ScriptMinsToHMS(minutes)"},
    {"ScriptNumVal", 2, 2, "Usage: ScriptNumVal(format_spec, value)"},
    {"ScriptLastStatusMsg", 0, 0, "Usage: ScriptLastStatusMsg()"},
    {"ScriptBoundToPlot", 0, 0, "Usage: ScriptBoundToPlot()"},
    {"ScriptBindToPlot", 1, 1, "Usage: ScriptBindToPlot(selection)"},
    {"ScriptUnbind", 0, 0, "Usage: ScriptUnbind()"},
    {"ScriptEnd", 0, 0, "Usage: ScriptEnd()"},
    {"MeasurementSelectView", 1, 1, "Usage: MeasurementSelectView(hotkey)"},
    {"MeasurementDeferSelectView", 1, 1, "Usage: MeasurementDeferSelectView(hotkey)"},
    {"MeasurementView", 0, 0, "Usage: MeasurementView()"},
    {"MaskLoadFile", 0, 2, "Usage: MaskLoadFile(mask_filename)"},
    {"MaskSelect", 0, 2, "Usage: MaskSelect([mask_name [, mask_num]])"},
    {"MaskResultMargin", 0, 1, "Usage: MaskResultMargin([mask_num])"},
    {"MaskResultValid", 0, 1, "Usage: MaskResultValid([mask_num])"},
    {"FileExitApplication", 0, 1, "Usage: FileExitApplication([result])"},
    {"FileClosePlot", 0, 1, "Usage: FileClosePlot([selection])"},
    {"FileCloseAllPlots", 0, 0, "Usage: FileCloseAllPlots()"},
    {"FileCloseAllChannels", 0, 0, "Usage: FileCloseAllChannels()"},
    {"FileNumLoadedPlots", 0, 0, "Usage: FileNumLoadedPlots()"},
    {"FileNumUnsavedPlots", 0, 0, "Usage: FileNumUnsavedPlots()"},
    {"FileSaveText", 3, 4, "Usage: FileSaveText(path, [subdir,] filename, contents)"},
    {"FileSave", 2, 3, "Usage: FileSave(path, [subdir,] filename)"},
    {"FileLoad", 2, 3, "Usage: FileLoad(path, [subdir,] filename)"},
    {"FileExists", 1, 3, "Usage: FileExists(path [, [subdir,] filename)"},
    {"FileExportASCIIData", 3, 4, "Usage: FileExportASCIIData(descriptor, path, [subdir,] filename)"},
    {"FileExecute", 1, ANY, "Usage: FileExecute(path_to_file [,params])"},
    {"FileExecuteWait", 1, ANY, "Usage: FileExecuteWait(path_to_file [,params])"},
    {"FileImageURI", 0, 0, "Usage: FileImageURI()"},
    {"LegendSelect", 1, 2, "Usage: LegendSelect(field_name and/or status)"},
    {"TraceMarkSpurs", 0, 1, "Usage: TraceMarkSpurs([boolean])"},
    {"TraceSuppressSpurs", 0, 1, "Usage: TraceSuppressSpurs([boolean])"},
    {"TraceSmoothNoise", 0, 1, "Usage: TraceSmoothNoise([boolean])"},
    {"TracePhaseZero", 0, 1, "Usage: TracePhaseZero([boolean])"},
    {"TraceFreqZero", 0, 1, "Usage: TraceFreqZero([boolean])"},
    {"TracePhaseFreqZero", 0, 1, "Usage: TracePhaseFreqZero([boolean])"},
    {"TracePhaseFreqTrend", 0, 1, "Usage: TracePhaseFreqTrend([boolean])"},
    {"TracePhaseFreqResid", 0, 1, "Usage: TracePhaseFreqResid([boolean])"},
    {"TracePhaseFreqAutoY", 0, 1, "Usage: TracePhaseFreqAutoY([boolean])"},
    {"TraceXDEVSpline", 0, 1, "Usage: TraceXDEVSpline([boolean])"},
    {"TraceXDEVBars", 0, 1, "Usage: TraceXDEVBars([boolean])"},
    {"TraceXDEVClipBW", 0, 1, "Usage: TraceXDEVClipBW([boolean])"},
    {"TraceXDEVClipConfidence", 0, 1, "Usage: TraceXDEVClipConfidence([boolean])"},
    {"TraceAvgWindow", 0, 1, "Usage: TraceAvgWindow([secs])"},
    {"TraceShowCorrGain", 0, 1, "Usage: TraceShowCorrGain([boolean])"},
    {"TraceShowSlopes", 0, 1, "Usage: TraceShowSlopes([boolean])"},
    {"TraceShowImag", 0, 1, "Usage: TraceShowImag([boolean])"},
    {"TraceShowNoiseFloor", 0, 1, "Usage: TraceShowNoiseFloor([boolean])"},
    {"TraceShowRaw", 0, 1, "Usage: TraceShowRaw([boolean])"},
    {"TraceShowOriginal", 0, 1, "Usage: TraceShowOriginal([boolean])"},
    {"TraceShowHatStatistics", 0, 1, "Usage: TraceShowHatStatistics([boolean])"},
    {"TraceShowCrossStatistics", 0, 1, "Usage: TraceShowCross([boolean])"},
    {"TraceOverlayAMPM", 0, 1, "Usage: TraceOverlayAMPM([boolean])"},
    {"TraceNCorneredHat", 0, 1, "Usage: TraceShowHatStatistics([boolean])"},
    {"TraceTickMarks", 0, 1, "Usage: TraceTickMarks([boolean])"},
    {"TraceThickness", 0, 1, "Usage: TraceThickness([num])"},
    {"DisplayYAxisHz", 0, 1, "Usage: DisplayYAxisHz([boolean])"},
    {"DisplayShowNumTab", 0, 1, "Usage: DisplayShowNumTab([boolean])"},
    {"DisplayShowIntTraces", 0, 1, "Usage: DisplayShowIntTraces([boolean])"},
    {"DisplayOverlayMode", 0, 1, "Usage: DisplayOverlayMode([boolean])"},
    {"DisplayRefresh", 0, 1, "Usage: DisplayRefresh([bitmask])"},
    {"DisplayFontSize", 0, 1, "Usage: DisplayFontSize([points])"},
    {"DisplaySpotTau", 0, 1, "Usage: DisplaySpotTau(secs)"},
    {"DisplaySpotTime", 0, 1, "Usage: DisplaySpotTime(secs)"},
    {"DisplaySpotOffset", 0, 1, "Usage: DisplaySpotOffset(Hz)"},
    {"DisplaySpotLowerOffset", 0, 1, "Usage: DisplaySpotLowerOffset(Hz)"},
    {"DisplaySpotUpperOffset", 0, 1, "Usage: DisplaySpotUpperOffset(Hz)"},
    {"DisplaySelectPlot", 1, 1, "Usage: DisplaySelectPlot(selection)"},
    {"DisplayPlotVisibility", 1, 2, "Usage: DisplayPlotVisibility(selection [, status])"},
    {"DisplayNoiseMarkers", 0, 1, "Usage: DisplayNoiseMarkers([string])"},
    {"SynthWrite", 2, ANY, "Usage: SynthWrite(<port>,<command text>)"},
    {"SynthQuery", 2, ANY, "Usage: SynthQuery(<port>,<query text>)"},
    {"SwitchWrite", 2, ANY, "Usage: SwitchWrite(<port>,<command text>)"},
    {"SwitchQuery", 2, ANY, "Usage: SwitchQuery(<port>,<query text>)"},
    {"SetupDetectSignals", 0, 0, "Usage: SetupDetectSignals()"},
    {"SetupDetectedValid", 1, 1, "Usage: SetupDetectedValid(channel)"},
    {"SetupDetectedAmpldBfs", 1, 1, "Usage: SetupDetectedAmpldBfs(channel)"},
    {"SetupDetectedFreqHz", 1, 1, "Usage: SetupDetectedFreqHz(channel)"},
    {"SetupMeasureSignals", 0, 0, "Usage: SetupMeasureSignals()"},
    {"SetupMeasuredAmpldBm", 1, 1, "Usage: SetupMeasuredAmpldBm(channel)"},
    {"SetupMeasuredFreqHz", 1, 1, "Usage: SetupMeasuredFreqHz(channel)"},
    {"SetupSetDefaultAttenuation", 0, 0, "Usage: SetupSetDefaultAttenuation()"},
    {"SetupStrQuery", 1, 1, "Usage: SetupStrQuery(parameter name)"},
    {"SetupNumQuery", 1, 1, "Usage: SetupNumQuery(parameter name)"},
    {"SetupNumWrite", 2, 2, "Usage: SetupNumWrite(parameter_name, value)"},
    {"CVLockDevice", 0, 0, "Usage: CVLockDevice()"},
    {"CVReleaseDeviceLock", 1, 1, "Usage: CVReleaseDeviceLock(device_ID)"},
    {"CVClearDeviceList", 0, 1, "Usage: CVClearDeviceList([device_ID])"},
    {"CVContendedLocks", 0, 0, "Usage: CVContendedLocks()"},
    {"CVAlarm", 2, 2, "Usage: CVAlarm(device_ID, value)"},
    {"DeviceFindByID", 2, 2, "Usage: DeviceFindByID(VID, PID)"},
    {"DeviceTx", 2, 2, "Usage: DeviceTx(port, text)"},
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

}  // namespace
