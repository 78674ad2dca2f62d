#include "nordane/acq_dialog_controls.h"

#include <iterator>

namespace {

using K = ControlKind;
// Combo boxes are placed at the height given, which is their closed height; the list drops below.
constexpr int S = id_static;

const ControlSpec MAIN_CONTROLS[] = {
    {S, K::static_text, "Caption", 7, 8, 58, 8},
    {IDC_CAPTION, K::edit, "", 68, 6, 180, 12},
    {S, K::static_text, "Additional Notes", 7, 23, 58, 8},
    {IDC_NOTES, K::edit, "", 68, 21, 180, 12},
    {S, K::static_text, "Duration", 7, 38, 58, 8},
    {IDC_DURATION, K::edit, "", 68, 36, 60, 12, cs_right},
    {IDC_DURATION_TYPE, K::combo_box, nullptr, 132, 36, 60, 13},
    {S, K::static_text, "Run Until", 7, 53, 58, 8},
    {IDC_RUN_UNTIL, K::combo_box, nullptr, 68, 51, 180, 13},
    {S, K::static_text, "Reference Freq", 7, 68, 58, 8},
    {IDC_REF_FREQ, K::edit, "", 68, 66, 80, 12, cs_right},
    {S, K::static_text, "Hz", 151, 68, 12, 8},
    {IDC_AUTO_REF, K::check_box, "Measure", 168, 67, 80, 10},
    {S, K::static_text, "Input Freq", 7, 83, 58, 8},
    {IDC_INPUT_FREQ, K::edit, "", 68, 81, 80, 12, cs_right},
    {S, K::static_text, "Hz", 151, 83, 12, 8},
    {IDC_AUTO_INPUT, K::check_box, "Measure", 168, 82, 80, 10},
    {S, K::static_text, "DUT Freq", 7, 98, 58, 8},
    {IDC_DUT_FREQ, K::edit, "", 68, 96, 80, 12, cs_right},
    {S, K::static_text, "Hz", 151, 98, 12, 8},
    {IDC_AUTO_DUT, K::check_box, "Use Input Freq", 168, 97, 80, 10},
    {S, K::group_box, " Available Measurements ", 7, 119, 406, 24},
    {IDC_MEASURE_STABILITY, K::check_box, "Frequency Stability", 24, 129, 84, 10},
    {IDC_MEASURE_PM, K::check_box, "Phase Noise and Jitter", 112, 129, 96, 10},
    {IDC_MEASURE_AM, K::check_box, "AM Noise", 212, 129, 60, 10},
    {IDC_MEASURE_SPECTRUM, K::check_box, "Frequency Spectrum", 276, 129, 84, 10},
    {IDC_INSTRUMENT_PICTURE, K::picture, nullptr, 258, 6, 155, 48},
    {S, K::static_text, "Instrument", 258, 58, 60, 8},
    {IDC_DEVICES, K::combo_box, nullptr, 258, 68, 155, 13},
    {id_ok, K::button, "Start Measurement", 258, 84, 155, 14, cs_default},
    {id_cancel, K::button, "Cancel", 258, 100, 75, 14},
    {IDC_RESTORE_DEFAULTS, K::button, "Restore Defaults", 338, 100, 75, 14},
    {IDC_TABS, K::tab_control, nullptr, 7, 148, 406, 132},
    {IDC_HELP_TITLE, K::static_text, "", 7, 285, 406, 9},
    {IDC_HELP_TEXT, K::static_text, "", 7, 295, 406, 32},
};

const ControlSpec STABILITY_PAGE[] = {
    {S, K::static_text, "Bin Density", 8, 10, 70, 8},
    {IDC_BIN_DENSITY, K::edit, "", 82, 8, 50, 12, cs_right},
    {S, K::static_text, "Bin Threshold", 8, 26, 70, 8},
    {IDC_BIN_THRESHOLD, K::edit, "", 82, 24, 50, 12, cs_right},
    {S, K::static_text, "Trace History", 8, 42, 70, 8},
    {IDC_TRACE_HISTORY, K::edit, "", 82, 40, 50, 12, cs_right},
    {S, K::static_text, "Output Decimation", 8, 58, 70, 8},
    {IDC_OUTPUT_DECIMATION, K::edit, "", 82, 56, 50, 12, cs_right},
    {S, K::static_text, ":1", 135, 58, 12, 8},
    {S, K::static_text, "Measurement BW", 180, 10, 70, 8},
    {IDC_MEASUREMENT_BW, K::combo_box, nullptr, 180, 22, 170, 13},
};

const ControlSpec NOISE_PAGE[] = {
    {S, K::static_text, "Graph Top", 8, 8, 50, 8},
    {IDC_GRAPH_TOP, K::edit, "", 60, 6, 50, 12, cs_right},
    {S, K::static_text, "dBc/Hz", 113, 8, 30, 8},
    {S, K::static_text, "Graph Bottom", 8, 22, 50, 8},
    {IDC_GRAPH_BOTTOM, K::edit, "", 60, 20, 50, 12, cs_right},
    {S, K::static_text, "dBc/Hz", 113, 22, 30, 8},
    {S, K::static_text, "Graph Left", 8, 36, 50, 8},
    {IDC_GRAPH_LEFT, K::edit, "", 60, 34, 50, 12, cs_right},
    {S, K::static_text, "Hz", 113, 36, 30, 8},
    {S, K::static_text, "Graph Right", 8, 50, 50, 8},
    {IDC_GRAPH_RIGHT, K::edit, "", 60, 48, 50, 12, cs_right},
    {S, K::static_text, "Hz", 113, 50, 30, 8},
    {IDC_AUTOSCALE_NOISE, K::check_box, "Expand Graph Limits Automatically", 8, 64, 140, 10},
    {S, K::static_text, "PN Gain", 8, 80, 50, 8},
    {IDC_PN_GAIN, K::edit, "", 60, 78, 50, 12, cs_right},
    {S, K::static_text, "dB", 113, 80, 20, 8},
    {S, K::static_text, "AM Gain", 8, 94, 50, 8},
    {IDC_AM_GAIN, K::edit, "", 60, 92, 50, 12, cs_right},
    {S, K::static_text, "dB", 113, 94, 20, 8},
    {IDC_SCALE_PN, K::check_box, "Scale PN by DUT:Input Frequency Ratio", 160, 8, 200, 10},
    {IDC_SCALE_JITTER, K::check_box, "Scale Jitter to DUT Frequency", 160, 22, 200, 10},
    {IDC_OVERLAPPED, K::check_box, "Overlapped Acquisition", 160, 36, 200, 10},
    {IDC_ATTENUATE_SPURS, K::check_box, "Attenuate Instrument Spurs", 160, 50, 200, 10},
    {S, K::static_text, "FFT Window", 160, 68, 60, 8},
    {IDC_FFT_WINDOW, K::combo_box, nullptr, 224, 66, 70, 13},
    {S, K::static_text, "Spur Threshold", 160, 84, 60, 8},
    {IDC_SPUR_THRESHOLD, K::edit, "", 224, 82, 50, 12, cs_right},
    {S, K::static_text, "dB", 277, 84, 20, 8},
};

const ControlSpec ADVANCED_PAGE[] = {
    {S, K::static_text, "FPGA Decimation", 8, 10, 60, 8},
    {IDC_FPGA_DECIMATION, K::edit, "", 70, 8, 50, 12, cs_right},
    {S, K::static_text, ":1", 123, 10, 12, 8},
    {S, K::static_text, "ADC Clock", 8, 26, 60, 8},
    {IDC_ADC_CLOCK, K::edit, "", 70, 24, 60, 12, cs_right},
    {S, K::static_text, "Hz", 133, 26, 12, 8},
    {S, K::static_text, "EFC DAC", 8, 42, 60, 8},
    {IDC_EFC, K::edit, "", 70, 40, 50, 12, cs_right},
    {S, K::static_text, "FFT", 8, 58, 20, 8},
    {S, K::static_text, "0", 30, 58, 8, 8},
    {IDC_FFT_0, K::edit, "", 40, 56, 35, 12},
    {S, K::static_text, "1", 80, 58, 8, 8},
    {IDC_FFT_1, K::edit, "", 90, 56, 35, 12},
    {S, K::static_text, "Stability", 8, 74, 60, 8},
    {IDC_STABILITY_CH, K::edit, "", 70, 72, 80, 12},
    {S, K::static_text, "Reference", 8, 90, 60, 8},
    {IDC_REF_CH, K::edit, "", 70, 88, 80, 12},
    {S, K::static_text, "Ch 0", 160, 10, 20, 8},
    {IDC_CH0_LABEL, K::edit, "", 184, 8, 60, 12},
    {S, K::static_text, "Ch 1", 160, 26, 20, 8},
    {IDC_CH1_LABEL, K::edit, "", 184, 24, 60, 12},
    {S, K::static_text, "Ch 2", 160, 42, 20, 8},
    {IDC_CH2_LABEL, K::edit, "", 184, 40, 60, 12},
    {IDC_EDIT_SEGMENT_TABLE, K::button, "Edit segment table ...", 254, 8, 100, 14},
    {IDC_SELECT_SEGMENT_TABLE, K::button, "Select segment table ...", 254, 26, 100, 14},
    {IDC_CROSS_ADEV, K::check_box, "Enable cross ADEV support", 160, 60, 190, 10},
    {IDC_CANCEL_CM_DRIFT, K::check_box, "Cancel common-mode drift", 160, 73, 190, 10},
    {IDC_WARNINGS_AS_ERRORS, K::check_box, "Treat warnings as errors", 160, 86, 190, 10},
    {IDC_INPUT_SPLITTER, K::check_box, "3 dB splitter at Ch 0 / Ch 2 ", 160, 99, 190, 10},
};

const ControlSpec UTILITY_PAGE[] = {
    {IDC_UPDATE_FIRMWARE, K::button, "Update firmware...", 8, 10, 110, 14},
    {IDC_SAVE_SCRIPT, K::button, "Save measurement script ...", 8, 30, 110, 14},
};

}  // namespace

const DialogSpec ACQ_DIALOG_SPEC = {"Acquire data from Corvane Design Nordane", 420, 332, MAIN_CONTROLS,
                                    std::size(MAIN_CONTROLS)};

const DialogSpec TAB_PAGE_SPECS[4] = {
    {"", 394, 112, STABILITY_PAGE, std::size(STABILITY_PAGE)},
    {"", 394, 112, NOISE_PAGE, std::size(NOISE_PAGE)},
    {"", 394, 112, ADVANCED_PAGE, std::size(ADVANCED_PAGE)},
    {"", 394, 112, UTILITY_PAGE, std::size(UTILITY_PAGE)},
};

const char* const TAB_CAPTIONS[4] = {"Frequency Stability", "Noise and Jitter", "Advanced", "Utility"};
