// The acquisition dialog and the two options dialogs as control tables, in dialog units.
#include "calvaro/front/dialog_ids.h"
#include "calvaro/front/dialog_layouts.h"
#include "core/form_lines.h"

#include <iterator>
#include <vector>

namespace {

using K = ControlKind;

const char* const CHANNEL_NAMES[4] = {"Ch 1", "Ch 2", "Ch 3", "Ch 4"};

std::vector<ControlSpec> acq_controls()
{
    std::vector<ControlSpec> c;
    FORM_LINES form(c, {7, 40, 50, 185, 60});
    form.edit("Caption", IDC_TRACE, 7, 0, cs_none).edit("Notes", IDC_NOTES, 23, 0, cs_none);
    form.edit("Duration", IDC_DURATION, 39, 50);
    c.push_back({IDC_DURATION_TYPE, K::combo_box, nullptr, 105, 39, 60, 60});
    form.combo("Run until", IDC_STOP_CONDITION, 55);
    add_check_column(c, 7, 72, 12, 110,
                     {{IDC_MEASURE_STABILITY, "Measure stability"},
                      {IDC_MEASURE_PM, "Measure phase noise"},
                      {IDC_MEASURE_AM, "Measure AM noise"}});
    const ControlSpec settings[] = {
        {IDC_RATE_LABEL, K::static_text, "Measurement BW", 7, 112, 68, 8},
        {IDC_RATE, K::combo_box, nullptr, 77, 110, 158, 80},
        {id_static, K::group_box, " External frequency conversion ", 7, 127, 228, 48},
        {IDC_EXT_USING, K::static_text, "Using", 14, 141, 30, 8},
        {IDC_EXT_CONVERTER, K::combo_box, nullptr, 48, 139, 180, 60},
        {IDC_EXT_LO_LABEL, K::static_text, "LO", 14, 159, 15, 8},
        {IDC_EXT_LO, K::edit, "", 32, 157, 60, 12, cs_right},
        {IDC_EXT_LO_UNIT, K::static_text, "MHz", 95, 159, 20, 8},
        {IDC_EXT_N_LABEL, K::static_text, "N divisor", 125, 159, 40, 8},
        {IDC_EXT_N, K::edit, "", 168, 157, 60, 12, cs_right},
        {id_static, K::static_text, "Measurement role", 7, 181, 80, 8},
        {IDC_ROLE, K::combo_box, nullptr, 7, 191, 228, 100},
        {IDC_HELP_TITLE, K::static_text, "", 7, 209, 228, 10},
        {IDC_HELP_TEXT, K::static_text, "", 7, 221, 228, 82},
        {IDC_ROLE_TEXT_1, K::static_text, "", 7, 221, 110, 82, cs_hidden | cs_disabled},
        {IDC_ROLE_TEXT_2, K::static_text, "", 125, 221, 110, 82, cs_hidden | cs_disabled},
        {id_static, K::static_text, "Instrument", 245, 9, 40, 8},
        {IDC_DEVICE, K::combo_box, nullptr, 290, 7, 238, 80},
        {IDC_HEAD_LABEL, K::static_text, "Label", 278, 23, 45, 14},
        {IDC_HEAD_SREF, K::static_text, "Stability reference", 327, 23, 32, 14},
        {IDC_HEAD_NREF, K::static_text, "Noise reference", 361, 23, 32, 14},
        {IDC_HEAD_FREQ, K::static_text, "Frequency", 395, 23, 78, 14},
    };
    c.insert(c.end(), std::begin(settings), std::end(settings));
    for (int n = 0; n < 4; ++n) {
        const int y = 40 + 16 * n;
        c.push_back({IDC_CH_ENABLE + n, K::check_box, CHANNEL_NAMES[n], 245, y + 1, 32, 10});
        c.push_back({IDC_CH_LABEL + n, K::edit, "", 278, y, 45, 12});
        c.push_back({IDC_CH_SREF + n, K::combo_box, nullptr, 327, y, 32, 60});
        c.push_back({IDC_CH_NREF + n, K::combo_box, nullptr, 361, y, 32, 60});
        c.push_back({IDC_CH_MODE + n, K::combo_box, nullptr, 395, y, 80, 60});
        c.push_back({IDC_CH_ROUNDING + n, K::edit, "", 478, y, 32, 12, cs_right});
        c.push_back({IDC_CH_FSPEC + n, K::edit, "", 478, y, 32, 12, cs_right | cs_hidden});
        c.push_back({IDC_CH_MHZ + n, K::static_text, "MHz", 512, y + 2, 16, 8});
    }
    c.push_back({IDC_DEBUG_BUTTON, K::button, "", 245, 108, 12, 12});
    c.push_back({IDC_PICTURE_FRAME, K::picture, nullptr, 245, 124, 283, 180});
    for (int id = IDC_DIAGRAM_FIRST; id <= IDC_DIAGRAM_LAST; ++id)
        c.push_back({id, K::picture, nullptr, 245, 124, 283, 180, cs_hidden});
    const ControlSpec buttons[] = {
        {id_ok, K::button, "Start measurement", 7, 310, 75, 14, cs_default},
        {id_cancel, K::button, "Cancel", 86, 310, 50, 14},
        {IDC_RESTORE_DEFAULTS, K::button, "Restore defaults", 140, 310, 65, 14},
        {IDC_INTREF, K::button, "Internal reference...", 209, 310, 80, 14},
        {IDC_SAVE_SCRIPT, K::button, "Save script...", 293, 310, 60, 14},
        {IDC_MORE_OPTIONS, K::button, "Additional options...", 357, 310, 80, 14},
    };
    c.insert(c.end(), std::begin(buttons), std::end(buttons));
    return c;
}

// The lines of the options dialogs: captions at x, their fields 96 units to the right.
FORM_LINES option_lines(std::vector<ControlSpec>& c, int x)
{
    return FORM_LINES(c, {x, 94, x + 96, 60, 80});
}

std::vector<ControlSpec> options_controls()
{
    std::vector<ControlSpec> c;
    c.push_back({id_static, K::group_box, " Acquisition ", 7, 5, 250, 150});
    c.push_back({IDC_AUTO_CLOCK, K::check_box, "Auto clock", 14, 16, 80, 10});
    c.push_back({IDC_ADC_CLOCK_LABEL, K::static_text, "ADC clock", 100, 18, 40, 8});
    c.push_back({IDC_ADC_CLOCK, K::edit, "", 142, 16, 70, 12, cs_right});
    c.push_back({IDC_ADC_CLOCK_UNIT, K::static_text, "Hz", 215, 18, 20, 8});
    c.push_back({1058, K::check_box, "Overlapped acquisition", 14, 30, 110, 10});
    c.push_back({1060, K::check_box, "Cancel common-mode drift", 130, 30, 120, 10});
    c.push_back({1061, K::check_box, "Attenuate instrument spurs", 14, 42, 120, 10});
    c.push_back({IDC_WARNINGS_AS_ERRORS, K::check_box, "Treat warnings as errors", 130, 42, 120, 10});
    FORM_LINES left = option_lines(c, 14);
    left.combo("FFT window", IDC_FFT_WINDOW, 56, 80).edit("Spur threshold (dB)", IDC_SPUR_THRESHOLD, 72);
    left.edit("Minimum spur offset (Hz)", 1062, 88).edit("Output decimation", 1066, 104);
    left.combo("Dither level", 1052, 120, 40).combo("Cross spectrum estimator", 1081, 136, 80);
    c.push_back({id_static, K::group_box, " Noise ", 7, 158, 250, 120});
    c.push_back({1063, K::check_box, "Expand graph limits automatically", 14, 169, 160, 10});
    left.edit("L(f) max (dBc/Hz)", 1031, 182).edit("L(f) min (dBc/Hz)", 1032, 198);
    left.edit("Min offset (Hz)", 1033, 214).edit("Max offset (Hz)", 1034, 230);
    left.edit("Additional PN gain (dB)", 1037, 246).edit("Additional AM gain (dB)", 1038, 262);
    c.push_back({id_static, K::group_box, " Stability ", 265, 5, 250, 150});
    c.push_back({IDC_AUTOSCALE_DEVIATION, K::check_box, "Expand graph limits automatically", 272, 16, 160, 10});
    const char* const limit_labels[] = {"Max sigma", "Min sigma", "Max tau", "Min tau", "s", "s"};
    const int limit_ids[] = {1279, IDC_MIN_SIGMA, IDC_MAX_TAU, 1280};
    for (int i = 0; i < 4; ++i) {
        c.push_back({IDC_LIMIT_LABEL_FIRST + i, K::static_text, limit_labels[i], 272, 32 + 16 * i, 60, 8});
        c.push_back({limit_ids[i], K::edit, "", 335, 30 + 16 * i, 60, 12, cs_right});
    }
    c.push_back({IDC_LIMIT_LABEL_FIRST + 4, K::static_text, limit_labels[4], 398, 64, 10, 8});
    c.push_back({IDC_LIMIT_LABEL_FIRST + 5, K::static_text, limit_labels[5], 398, 80, 10, 8});
    FORM_LINES right = option_lines(c, 272);
    right.edit("Bin density", 1042, 96).edit("Bin threshold", 1043, 112).edit("Trace history", 1044, 128);
    c.push_back({1290, K::check_box, "Always use cross ADEV when possible", 272, 142, 170, 10});
    c.push_back({id_static, K::group_box, " Inputs and system ", 265, 158, 250, 120});
    c.push_back({1292, K::check_box, "Secondary plots for cross ADEV", 272, 169, 170, 10});
    right.combo("DUT splitter", 1087, 182, 80).combo("REF splitter", 1086, 198, 80);
    right.combo("System power", IDC_SYSTEM_POWER, 214, 100);
    c.push_back({IDC_EDIT_SEGMENTS, K::button, "Edit segments", 272, 234, 70, 14});
    c.push_back({IDC_SELECT_TABLE, K::button, "Select table...", 346, 234, 70, 14});
    c.push_back({IDC_UPDATE_FIRMWARE, K::button, "Update firmware...", 420, 234, 80, 14});
    c.push_back({IDC_HELP_TITLE, K::static_text, "", 7, 284, 508, 10});
    c.push_back({IDC_HELP_TEXT, K::static_text, "", 7, 296, 508, 60});
    c.push_back({id_ok, K::button, "OK", 400, 362, 55, 14, cs_default});
    c.push_back({id_cancel, K::button, "Cancel", 460, 362, 55, 14});
    return c;
}

std::vector<ControlSpec> debug_options_controls()
{
    std::vector<ControlSpec> c;
    FORM_LINES lines = option_lines(c, 7);
    lines.edit("Decimation", 1012, 7).edit("Clock signal generator", 1068, 23).edit("Clock signal monitor", 1069, 39);
    lines.edit("Clock oscillator offset (Hz)", 1070, 55).edit("I/O blocks", 1071, 71).edit("I/O block size", 1074, 87);
    lines.edit("Clock delay", 1201, 103).edit("Internal reference port", 1293, 119, 90).combo("VR mode", 1308, 135);
    c.push_back({1072, K::check_box, "DCS", 7, 153, 60, 10});
    c.push_back({1080, K::check_box, "Reset ADCs", 70, 153, 70, 10});
    c.push_back({1200, K::check_box, "Status diagnostics", 145, 153, 90, 10});
    c.push_back({id_static, K::group_box, " Auxiliary temperature log ", 7, 168, 240, 76});
    option_lines(c, 14).edit("Interval (s)", 1303, 180);
    const std::pair<int, const char*> sensors[] = {{1297, "IR ADC1"},   {1298, "IR ADC2"},   {1299, "IR VR"},
                                                   {1302, "kTQ PCB"},   {1300, "kTQ Rb"},    {1301, "kTQ VCSEL"},
                                                   {1304, "FPGA"},      {1305, "POCXO"}};
    for (int i = 0; i < 8; ++i)
        c.push_back({sensors[i].first, K::check_box, sensors[i].second, 14 + 58 * (i % 4), 198 + 14 * (i / 4), 56, 10});
    c.push_back({id_ok, K::button, "OK", 130, 250, 55, 14, cs_default});
    c.push_back({id_cancel, K::button, "Cancel", 190, 250, 55, 14});
    return c;
}

DialogSpec spec_of(const char* title, int width, int height, const std::vector<ControlSpec>& controls)
{
    return {title, width, height, controls.data(), controls.size()};
}

}  // namespace

const DialogSpec& acq_dialog_layout()
{
    static const std::vector<ControlSpec> controls = acq_controls();
    static const DialogSpec spec = spec_of(ACQ_DIALOG_TITLE, 535, 330, controls);
    return spec;
}

const DialogSpec& options_dialog_layout(bool debug)
{
    static const std::vector<ControlSpec> controls = options_controls();
    static const std::vector<ControlSpec> debug_controls = debug_options_controls();
    static const DialogSpec spec = spec_of("Options and preferences", 522, 382, controls);
    static const DialogSpec debug_spec = spec_of("Debug/development options", 252, 270, debug_controls);
    return debug ? debug_spec : spec;
}
