#include "nordane/front/acq_dialog_controls.h"

#include "core/form_lines.h"

#include <iterator>
#include <span>
#include <vector>

namespace {

using K = ControlKind;
// Combo boxes are placed at the height given, which is their closed height; the list drops below.
constexpr int COMBO_HEIGHT = 13;
constexpr int S = id_static;

// The main table below its form lines.
const ControlSpec MAIN_BELOW_FORM[] = {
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

// The advanced page's two FFT channels on one line.
const ControlSpec FFT_CHANNELS[] = {
    {S, K::static_text, "FFT", 8, 58, 20, 8},
    {S, K::static_text, "0", 30, 58, 8, 8},
    {IDC_FFT_0, K::edit, "", 40, 56, 35, 12},
    {S, K::static_text, "1", 80, 58, 8, 8},
    {IDC_FFT_1, K::edit, "", 90, 56, 35, 12},
};

const ControlSpec UTILITY_PAGE[] = {
    {IDC_UPDATE_FIRMWARE, K::button, "Update firmware...", 8, 10, 110, 14},
    {IDC_SAVE_SCRIPT, K::button, "Save measurement script ...", 8, 30, 110, 14},
};

void append(std::vector<ControlSpec>& c, std::span<const ControlSpec> rows)
{
    c.insert(c.end(), rows.begin(), rows.end());
}

std::vector<ControlSpec> main_controls()
{
    std::vector<ControlSpec> c;
    FORM_LINES form(c, {7, 58, 68, 80, COMBO_HEIGHT});
    form.edit("Caption", IDC_CAPTION, 6, 180, cs_none).edit("Additional Notes", IDC_NOTES, 21, 180, cs_none);
    form.edit("Duration", IDC_DURATION, 36, 60);
    c.push_back({IDC_DURATION_TYPE, K::combo_box, nullptr, 132, 36, 60, COMBO_HEIGHT});
    form.combo("Run Until", IDC_RUN_UNTIL, 51, 180);
    // A frequency in Hz with the check box that measures or copies it.
    const auto frequency = [&](const char* caption, int id, int y, int check_id, const char* check_caption) {
        form.edit(caption, id, y).unit("Hz", 151, 12);
        c.push_back({check_id, K::check_box, check_caption, 168, y + 1, 80, 10});
    };
    frequency("Reference Freq", IDC_REF_FREQ, 66, IDC_AUTO_REF, "Measure");
    frequency("Input Freq", IDC_INPUT_FREQ, 81, IDC_AUTO_INPUT, "Measure");
    frequency("DUT Freq", IDC_DUT_FREQ, 96, IDC_AUTO_DUT, "Use Input Freq");
    append(c, MAIN_BELOW_FORM);
    return c;
}

std::vector<ControlSpec> stability_page()
{
    std::vector<ControlSpec> c;
    FORM_LINES form(c, {8, 70, 82, 50, COMBO_HEIGHT});
    form.edit("Bin Density", IDC_BIN_DENSITY, 8).edit("Bin Threshold", IDC_BIN_THRESHOLD, 24);
    form.edit("Trace History", IDC_TRACE_HISTORY, 40).edit("Output Decimation", IDC_OUTPUT_DECIMATION, 56);
    form.unit(":1", 135, 12);
    c.push_back({S, K::static_text, "Measurement BW", 180, 10, 70, 8});
    c.push_back({IDC_MEASUREMENT_BW, K::combo_box, nullptr, 180, 22, 170, COMBO_HEIGHT});
    return c;
}

std::vector<ControlSpec> noise_page()
{
    std::vector<ControlSpec> c;
    FORM_LINES graph(c, {8, 50, 60, 50, COMBO_HEIGHT});
    graph.edit("Graph Top", IDC_GRAPH_TOP, 6).unit("dBc/Hz", 113, 30);
    graph.edit("Graph Bottom", IDC_GRAPH_BOTTOM, 20).unit("dBc/Hz", 113, 30);
    graph.edit("Graph Left", IDC_GRAPH_LEFT, 34).unit("Hz", 113, 30);
    graph.edit("Graph Right", IDC_GRAPH_RIGHT, 48).unit("Hz", 113, 30);
    c.push_back({IDC_AUTOSCALE_NOISE, K::check_box, "Expand Graph Limits Automatically", 8, 64, 140, 10});
    graph.edit("PN Gain", IDC_PN_GAIN, 78).unit("dB", 113, 20);
    graph.edit("AM Gain", IDC_AM_GAIN, 92).unit("dB", 113, 20);
    add_check_column(c, 160, 8, 14, 200,
                     {{IDC_SCALE_PN, "Scale PN by DUT:Input Frequency Ratio"},
                      {IDC_SCALE_JITTER, "Scale Jitter to DUT Frequency"},
                      {IDC_OVERLAPPED, "Overlapped Acquisition"},
                      {IDC_ATTENUATE_SPURS, "Attenuate Instrument Spurs"}});
    FORM_LINES spectrum(c, {160, 60, 224, 50, COMBO_HEIGHT});
    spectrum.combo("FFT Window", IDC_FFT_WINDOW, 66, 70);
    spectrum.edit("Spur Threshold", IDC_SPUR_THRESHOLD, 82).unit("dB", 277, 20);
    return c;
}

std::vector<ControlSpec> advanced_page()
{
    std::vector<ControlSpec> c;
    FORM_LINES form(c, {8, 60, 70, 50, COMBO_HEIGHT});
    form.edit("FPGA Decimation", IDC_FPGA_DECIMATION, 8).unit(":1", 123, 12);
    form.edit("ADC Clock", IDC_ADC_CLOCK, 24, 60).unit("Hz", 133, 12);
    form.edit("EFC DAC", IDC_EFC, 40);
    append(c, FFT_CHANNELS);
    form.edit("Stability", IDC_STABILITY_CH, 72, 80, cs_none).edit("Reference", IDC_REF_CH, 88, 80, cs_none);
    FORM_LINES labels(c, {160, 20, 184, 60, COMBO_HEIGHT});
    labels.edit("Ch 0", IDC_CH0_LABEL, 8, 0, cs_none).edit("Ch 1", IDC_CH1_LABEL, 24, 0, cs_none);
    labels.edit("Ch 2", IDC_CH2_LABEL, 40, 0, cs_none);
    c.push_back({IDC_EDIT_SEGMENT_TABLE, K::button, "Edit segment table ...", 254, 8, 100, 14});
    c.push_back({IDC_SELECT_SEGMENT_TABLE, K::button, "Select segment table ...", 254, 26, 100, 14});
    add_check_column(c, 160, 60, 13, 190,
                     {{IDC_CROSS_ADEV, "Enable cross ADEV support"},
                      {IDC_CANCEL_CM_DRIFT, "Cancel common-mode drift"},
                      {IDC_WARNINGS_AS_ERRORS, "Treat warnings as errors"},
                      {IDC_INPUT_SPLITTER, "3 dB splitter at Ch 0 / Ch 2 "}});
    return c;
}

DialogSpec page_of(std::span<const ControlSpec> controls)
{
    return {"", 394, 112, controls.data(), controls.size()};
}

}  // namespace

const DialogSpec& acq_dialog_spec()
{
    static const std::vector<ControlSpec> controls = main_controls();
    static const DialogSpec spec = {"Acquire data from Corvane Design Nordane", 420, 332, controls.data(),
                                    controls.size()};
    return spec;
}

const DialogSpec& tab_page_spec(int tab)
{
    static const std::vector<ControlSpec> stability = stability_page();
    static const std::vector<ControlSpec> noise = noise_page();
    static const std::vector<ControlSpec> advanced = advanced_page();
    static const DialogSpec pages[4] = {page_of(stability), page_of(noise), page_of(advanced), page_of(UTILITY_PAGE)};
    return pages[tab];
}

const char* const TAB_CAPTIONS[4] = {"Frequency Stability", "Noise and Jitter", "Advanced", "Utility"};
