// The acquisition dialog and the two options dialogs as control tables, in dialog units.
#include "calvaro/dialog_ids.h"
#include "calvaro/dialog_layouts.h"

#include <vector>

namespace {

using K = ControlKind;

const char* const CHANNEL_NAMES[4] = {"Ch 1", "Ch 2", "Ch 3", "Ch 4"};

std::vector<ControlSpec> acq_controls()
{
    std::vector<ControlSpec> c = {
        {id_static, K::static_text, "Caption", 7, 9, 40, 8},
        {IDC_TRACE, K::edit, "", 50, 7, 185, 12},
        {id_static, K::static_text, "Notes", 7, 25, 40, 8},
        {IDC_NOTES, K::edit, "", 50, 23, 185, 12},
        {id_static, K::static_text, "Duration", 7, 41, 40, 8},
        {IDC_DURATION, K::edit, "", 50, 39, 50, 12, cs_right},
        {IDC_DURATION_TYPE, K::combo_box, nullptr, 105, 39, 60, 60},
        {id_static, K::static_text, "Run until", 7, 57, 40, 8},
        {IDC_STOP_CONDITION, K::combo_box, nullptr, 50, 55, 185, 60},
        {IDC_MEASURE_STABILITY, K::check_box, "Measure stability", 7, 72, 110, 10},
        {IDC_MEASURE_PM, K::check_box, "Measure phase noise", 7, 84, 110, 10},
        {IDC_MEASURE_AM, K::check_box, "Measure AM noise", 7, 96, 110, 10},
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

// A labelled field of the options dialogs: label at x, control 96 units to its right.
void field(std::vector<ControlSpec>& c, const char* label, int id, ControlKind kind, int x, int y, int width = 60)
{
    c.push_back({id_static, K::static_text, label, x, y + 2, 94, 8});
    c.push_back({id, kind, kind == K::combo_box ? nullptr : "", x + 96, y, width, kind == K::combo_box ? 80 : 12,
                 kind == K::edit ? cs_right : cs_none});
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
    field(c, "FFT window", IDC_FFT_WINDOW, K::combo_box, 14, 56, 80);
    field(c, "Spur threshold (dB)", IDC_SPUR_THRESHOLD, K::edit, 14, 72);
    field(c, "Minimum spur offset (Hz)", 1062, K::edit, 14, 88);
    field(c, "Output decimation", 1066, K::edit, 14, 104);
    field(c, "Dither level", 1052, K::combo_box, 14, 120, 40);
    field(c, "Cross spectrum estimator", 1081, K::combo_box, 14, 136, 80);
    c.push_back({id_static, K::group_box, " Noise ", 7, 158, 250, 120});
    c.push_back({1063, K::check_box, "Expand graph limits automatically", 14, 169, 160, 10});
    field(c, "L(f) max (dBc/Hz)", 1031, K::edit, 14, 182);
    field(c, "L(f) min (dBc/Hz)", 1032, K::edit, 14, 198);
    field(c, "Min offset (Hz)", 1033, K::edit, 14, 214);
    field(c, "Max offset (Hz)", 1034, K::edit, 14, 230);
    field(c, "Additional PN gain (dB)", 1037, K::edit, 14, 246);
    field(c, "Additional AM gain (dB)", 1038, K::edit, 14, 262);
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
    field(c, "Bin density", 1042, K::edit, 272, 96);
    field(c, "Bin threshold", 1043, K::edit, 272, 112);
    field(c, "Trace history", 1044, K::edit, 272, 128);
    c.push_back({1290, K::check_box, "Always use cross ADEV when possible", 272, 142, 170, 10});
    c.push_back({id_static, K::group_box, " Inputs and system ", 265, 158, 250, 120});
    c.push_back({1292, K::check_box, "Secondary plots for cross ADEV", 272, 169, 170, 10});
    field(c, "DUT splitter", 1087, K::combo_box, 272, 182, 80);
    field(c, "REF splitter", 1086, K::combo_box, 272, 198, 80);
    field(c, "System power", IDC_SYSTEM_POWER, K::combo_box, 272, 214, 100);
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
    field(c, "Decimation", 1012, K::edit, 7, 7);
    field(c, "Clock signal generator", 1068, K::edit, 7, 23);
    field(c, "Clock signal monitor", 1069, K::edit, 7, 39);
    field(c, "Clock oscillator offset (Hz)", 1070, K::edit, 7, 55);
    field(c, "I/O blocks", 1071, K::edit, 7, 71);
    field(c, "I/O block size", 1074, K::edit, 7, 87);
    field(c, "Clock delay", 1201, K::edit, 7, 103);
    field(c, "Internal reference port", 1293, K::edit, 7, 119, 90);
    field(c, "VR mode", 1308, K::combo_box, 7, 135, 60);
    c.push_back({1072, K::check_box, "DCS", 7, 153, 60, 10});
    c.push_back({1080, K::check_box, "Reset ADCs", 70, 153, 70, 10});
    c.push_back({1200, K::check_box, "Status diagnostics", 145, 153, 90, 10});
    c.push_back({id_static, K::group_box, " Auxiliary temperature log ", 7, 168, 240, 76});
    field(c, "Interval (s)", 1303, K::edit, 14, 180);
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
