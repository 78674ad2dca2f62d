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
    {"AcqClearParams", 0, 0, "Usage: AcqClearParams()", false},
    {"AcqSetParam", 2, 2, "Usage: AcqSetParam(key_string, value_string)", false},
    {"AcqParam", 1, 1, "Usage: AcqParam(key_string)", false},
    {"AcqStrParam", 1, 1, "Usage: AcqStrParam(key_string)", false},
    {"AcqNumParam", 1, 1, "Usage: AcqNumParam(key_string)", false},
    {"AcqNumAcquiredPoints", 0, 0, "Usage: AcqNumAcquiredPoints()", false},
    {"AcqStartAcquisition", 2, ANY, "Usage: AcqStartAcquisition(menu_entry, skip_dialog [, user_value])", false},
    {"AcqStopAcquisition", 0, 0, "Usage: AcqStopAcquisition()", false},
    {"AcqSetupEnd", 0, 0, "Usage: AcqSetupEnd()", false},
    {"AcqGetPMSpurTable", 2, 2, "Usage: AcqGetPMSpurTable(offset_array, amplitude_array)", false},
    {"AcqGetAMSpurTable", 2, 2, "Usage: AcqGetAMSpurTable(offset_array, amplitude_array)", false},
    {"AcqGetXDEVChart", 3, 4, "Usage: AcqGetXDEVChart(selection, tau_array, sigma_array [, min_tau])", false},
    {"AcqGetXDEVBins", 3, 3, "Usage: AcqGetXDEVBins(selection, tau_array, sigma_array)", false},
    {"AcqFreqMHz", 0, 1, "Usage: AcqFreqMHz([avg_secs])", false},
    {"AcqFreqErr", 0, 1, "Usage: AcqFreqErr([avg_secs])", false},
    {"AcqReadPMNoiseTrace", 1, 1, "Usage: AcqReadPMNoiseTrace(offset)", false},
    {"AcqReadAMNoiseTrace", 1, 1, "Usage: AcqReadAMNoiseTrace(offset)", false},
    {"AcqReadPMNoiseFloor", 1, 1, "Usage: AcqReadPMNoiseFloor(offset)", false},
    {"AcqReadAMNoiseFloor", 1, 1, "Usage: AcqReadAMNoiseFloor(offset)", false},
    {"AcqCheckOptions", 1, ANY, "Usage: AcqCheckOptions(option_name [{, option_name}])", false},
    {"AcqNumChannels", 0, 0, "Usage: AcqNumChannels()", false},
    {"AcqChannel", 1, ANY, "Usage: AcqChannel([user_value, ] channel)", false},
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
    {"MeasurementSelectView", 1, 1, "Usage: MeasurementSelectView(hotkey)", false},
    {"MeasurementDeferSelectView", 1, 1, "Usage: MeasurementDeferSelectView(hotkey)", false},
    {"MeasurementView", 0, 0, "Usage: MeasurementView()", false},
    {"MaskLoadFile", 0, 2, "Usage: MaskLoadFile(mask_filename)", false},
    {"MaskSelect", 0, 2, "Usage: MaskSelect([mask_name [, mask_num]])", false},
    {"MaskResultMargin", 0, 1, "Usage: MaskResultMargin([mask_num])", false},
    {"MaskResultValid", 0, 1, "Usage: MaskResultValid([mask_num])", false},
    {"FileExitApplication", 0, 1, "Usage: FileExitApplication([result])", true},
    {"FileClosePlot", 0, 1, "Usage: FileClosePlot([selection])", false},
    {"FileCloseAllPlots", 0, 0, "Usage: FileCloseAllPlots()", false},
    {"FileCloseAllChannels", 0, 0, "Usage: FileCloseAllChannels()", false},
    {"FileNumLoadedPlots", 0, 0, "Usage: FileNumLoadedPlots()", false},
    {"FileNumUnsavedPlots", 0, 0, "Usage: FileNumUnsavedPlots()", false},
    {"FileSaveText", 3, 4, "Usage: FileSaveText(path, [subdir,] filename, contents)", false},
    {"FileSave", 2, 3, "Usage: FileSave(path, [subdir,] filename)", false},
    {"FileLoad", 2, 3, "Usage: FileLoad(path, [subdir,] filename)", false},
    {"FileExists", 1, 3, "Usage: FileExists(path [, [subdir,] filename)", false},
    {"FileExportASCIIData", 3, 4, "Usage: FileExportASCIIData(descriptor, path, [subdir,] filename)", false},
    {"FileExecute", 1, ANY, "Usage: FileExecute(path_to_file [,params])", false},
    {"FileExecuteWait", 1, ANY, "Usage: FileExecuteWait(path_to_file [,params])", false},
    {"FileImageURI", 0, 0, "Usage: FileImageURI()", false},
    {"LegendSelect", 1, 2, "Usage: LegendSelect(field_name and/or status)", false},
    {"TraceMarkSpurs", 0, 1, "Usage: TraceMarkSpurs([boolean])", false},
    {"TraceSuppressSpurs", 0, 1, "Usage: TraceSuppressSpurs([boolean])", false},
    {"TraceSmoothNoise", 0, 1, "Usage: TraceSmoothNoise([boolean])", false},
    {"TracePhaseZero", 0, 1, "Usage: TracePhaseZero([boolean])", false},
    {"TraceFreqZero", 0, 1, "Usage: TraceFreqZero([boolean])", false},
    {"TracePhaseFreqZero", 0, 1, "Usage: TracePhaseFreqZero([boolean])", false},
    {"TracePhaseFreqTrend", 0, 1, "Usage: TracePhaseFreqTrend([boolean])", false},
    {"TracePhaseFreqResid", 0, 1, "Usage: TracePhaseFreqResid([boolean])", false},
    {"TracePhaseFreqAutoY", 0, 1, "Usage: TracePhaseFreqAutoY([boolean])", false},
    {"TraceXDEVSpline", 0, 1, "Usage: TraceXDEVSpline([boolean])", false},
    {"TraceXDEVBars", 0, 1, "Usage: TraceXDEVBars([boolean])", false},
    {"TraceXDEVClipBW", 0, 1, "Usage: TraceXDEVClipBW([boolean])", false},
    {"TraceXDEVClipConfidence", 0, 1, "Usage: TraceXDEVClipConfidence([boolean])", false},
    {"TraceAvgWindow", 0, 1, "Usage: TraceAvgWindow([secs])", false},
    {"TraceShowCorrGain", 0, 1, "Usage: TraceShowCorrGain([boolean])", false},
    {"TraceShowSlopes", 0, 1, "Usage: TraceShowSlopes([boolean])", false},
    {"TraceShowImag", 0, 1, "Usage: TraceShowImag([boolean])", false},
    {"TraceShowNoiseFloor", 0, 1, "Usage: TraceShowNoiseFloor([boolean])", false},
    {"TraceShowRaw", 0, 1, "Usage: TraceShowRaw([boolean])", false},
    {"TraceShowOriginal", 0, 1, "Usage: TraceShowOriginal([boolean])", false},
    {"TraceShowHatStatistics", 0, 1, "Usage: TraceShowHatStatistics([boolean])", false},
    {"TraceShowCrossStatistics", 0, 1, "Usage: TraceShowCross([boolean])", false},
    {"TraceOverlayAMPM", 0, 1, "Usage: TraceOverlayAMPM([boolean])", false},
    {"TraceNCorneredHat", 0, 1, "Usage: TraceShowHatStatistics([boolean])", false},
    {"TraceTickMarks", 0, 1, "Usage: TraceTickMarks([boolean])", false},
    {"TraceThickness", 0, 1, "Usage: TraceThickness([num])", false},
    {"DisplayYAxisHz", 0, 1, "Usage: DisplayYAxisHz([boolean])", false},
    {"DisplayShowNumTab", 0, 1, "Usage: DisplayShowNumTab([boolean])", false},
    {"DisplayShowIntTraces", 0, 1, "Usage: DisplayShowIntTraces([boolean])", false},
    {"DisplayOverlayMode", 0, 1, "Usage: DisplayOverlayMode([boolean])", false},
    {"DisplayRefresh", 0, 1, "Usage: DisplayRefresh([bitmask])", false},
    {"DisplayFontSize", 0, 1, "Usage: DisplayFontSize([points])", false},
    {"DisplaySpotTau", 0, 1, "Usage: DisplaySpotTau(secs)", false},
    {"DisplaySpotTime", 0, 1, "Usage: DisplaySpotTime(secs)", false},
    {"DisplaySpotOffset", 0, 1, "Usage: DisplaySpotOffset(Hz)", false},
    {"DisplaySpotLowerOffset", 0, 1, "Usage: DisplaySpotLowerOffset(Hz)", false},
    {"DisplaySpotUpperOffset", 0, 1, "Usage: DisplaySpotUpperOffset(Hz)", false},
    {"DisplaySelectPlot", 1, 1, "Usage: DisplaySelectPlot(selection)", false},
    {"DisplayPlotVisibility", 1, 2, "Usage: DisplayPlotVisibility(selection [, status])", false},
    {"DisplayNoiseMarkers", 0, 1, "Usage: DisplayNoiseMarkers([string])", false},
    {"SynthWrite", 2, ANY, "Usage: SynthWrite(<port>,<command text>)", false},
    {"SynthQuery", 2, ANY, "Usage: SynthQuery(<port>,<query text>)", false},
    {"SwitchWrite", 2, ANY, "Usage: SwitchWrite(<port>,<command text>)", false},
    {"SwitchQuery", 2, ANY, "Usage: SwitchQuery(<port>,<query text>)", false},
    {"SetupDetectSignals", 0, 0, "Usage: SetupDetectSignals()", false},
    {"SetupDetectedValid", 1, 1, "Usage: SetupDetectedValid(channel)", false},
    {"SetupDetectedAmpldBfs", 1, 1, "Usage: SetupDetectedAmpldBfs(channel)", false},
    {"SetupDetectedFreqHz", 1, 1, "Usage: SetupDetectedFreqHz(channel)", false},
    {"SetupMeasureSignals", 0, 0, "Usage: SetupMeasureSignals()", false},
    {"SetupMeasuredAmpldBm", 1, 1, "Usage: SetupMeasuredAmpldBm(channel)", false},
    {"SetupMeasuredFreqHz", 1, 1, "Usage: SetupMeasuredFreqHz(channel)", false},
    {"SetupSetDefaultAttenuation", 0, 0, "Usage: SetupSetDefaultAttenuation()", false},
    {"SetupStrQuery", 1, 1, "Usage: SetupStrQuery(parameter name)", false},
    {"SetupNumQuery", 1, 1, "Usage: SetupNumQuery(parameter name)", false},
    {"SetupNumWrite", 2, 2, "Usage: SetupNumWrite(parameter_name, value)", false},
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
