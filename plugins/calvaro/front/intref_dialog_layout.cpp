// The internal reference module's configuration, calibration options and automatic calibration
// dialogs as control tables, in dialog units.
#include "calvaro/front/dialog_ids.h"
#include "calvaro/front/dialog_layouts.h"
#include "core/form_lines.h"

#include <vector>

namespace {

using K = ControlKind;

// The lines of a group: captions at x, 40 wide, their fields 42 units to the right.
FORM_LINES lines_at(std::vector<ControlSpec>& c, int x)
{
    return FORM_LINES(c, {x, 40, x + 42, 40, 60});
}

// A caption and its read-only value field.
void value(std::vector<ControlSpec>& c, const char* label, int id, int x, int y, int width = 70)
{
    lines_at(c, x).edit(label, id, y, width, cs_read_only);
}

// A caption and its edit field.
void entry(std::vector<ControlSpec>& c, const char* label, int id, int x, int y)
{
    lines_at(c, x).edit(label, id, y);
}

std::vector<ControlSpec> config_controls()
{
    std::vector<ControlSpec> c;
    c.push_back({1203, K::group_box, "INT REF 1", 7, 5, 300, 196});
    value(c, "Reference", IDC_IR1_REFERENCE, 14, 16);
    value(c, "Status", IDC_IR1_STATUS, 14, 30, 100);
    value(c, "Error (s)", IDC_IR1_ERROR, 160, 16, 90);
    c.push_back({id_static, K::static_text, "Mode", 160, 32, 40, 8});
    c.push_back({IDC_IR1_MODE, K::combo_box, nullptr, 202, 30, 98, 80});
    c.push_back({IDC_CSAC_GROUP, K::group_box, "Internal atomic standard", 14, 46, 140, 64});
    entry(c, "Time (s)", IDC_CSAC_TIME, 20, 57);
    entry(c, "Damping", IDC_CSAC_DAMPING, 20, 71);
    value(c, "Status", IDC_CSAC_STATUS, 20, 85, 60);
    c.push_back({IDC_CSAC_POWER, K::check_box, "Power on", 20, 99, 60, 10});
    c.push_back({id_static, K::group_box, "External 10 MHz", 14, 112, 140, 50});
    entry(c, "Time (s)", IDC_EXT10_TIME, 20, 123);
    entry(c, "Damping", IDC_EXT10_DAMPING, 20, 137);
    value(c, "Status", IDC_EXT10_STATUS, 20, 150, 60);
    c.push_back({1215, K::group_box, "External 1PPS", 160, 46, 140, 150});
    entry(c, "P", IDC_PPS_P, 166, 57);
    entry(c, "I", IDC_PPS_I, 166, 71);
    entry(c, "Damping", IDC_PPS_DAMPING, 166, 85);
    entry(c, "DAC gain", IDC_PPS_DAC_GAIN, 166, 99);
    value(c, "Status", IDC_PPS_STATUS, 166, 115, 80);
    value(c, "Freq err", IDC_PPS_FREQ_ERR, 166, 129, 80);
    value(c, "Health", IDC_PPS_HEALTH, 166, 143, 80);
    c.push_back({1230, K::group_box, "INT REF 2", 314, 5, 200, 120});
    value(c, "Reference", IDC_IR2_REFERENCE, 320, 16);
    value(c, "Status", IDC_IR2_STATUS, 320, 30, 100);
    value(c, "Error (s)", IDC_IR2_ERROR, 320, 44, 100);
    c.push_back({id_static, K::static_text, "Mode", 320, 60, 40, 8});
    c.push_back({IDC_IR2_MODE, K::combo_box, nullptr, 362, 58, 100, 60});
    c.push_back({id_static, K::group_box, "INT REF 1", 320, 74, 188, 46});
    entry(c, "Time (s)", IDC_IR1_TIME, 326, 85);
    entry(c, "Damping", IDC_IR1_DAMPING, 326, 99);
    c.push_back({IDC_OPTIONS_GROUP, K::group_box, "Options", 314, 128, 200, 73});
    c.push_back({IDC_TERMINAL_MODE, K::check_box, "SCPI terminal", 320, 140, 90, 10});
    c.push_back({IDC_ENABLE_OUTPUTS, K::check_box, "Enable outputs", 320, 154, 90, 10});
    c.push_back({id_static, K::static_text, "Alerts", 320, 170, 40, 8});
    c.push_back({IDC_LOCK_ALERTS, K::combo_box, nullptr, 362, 168, 140, 60});
    c.push_back({IDC_HELP_TITLE, K::static_text, "", 7, 206, 507, 10});
    c.push_back({IDC_HELP_TEXT, K::static_text, "", 7, 218, 507, 70});
    c.push_back({IDC_TERMINAL_IN, K::edit, "", 7, 218, 507, 54, cs_multiline | cs_read_only | cs_hidden | cs_disabled});
    c.push_back({IDC_TERMINAL_OUT, K::edit, "", 7, 276, 330, 12, cs_hidden | cs_disabled});
    c.push_back({IDC_TERMINAL_SEND, K::button, "Send", 341, 275, 55, 14, cs_hidden | cs_disabled});
    c.push_back({IDC_TERMINAL_HELP, K::button, "Help", 400, 275, 55, 14, cs_hidden | cs_disabled});
    c.push_back({IDC_TERMINAL_CLEAR, K::button, "Clear", 459, 275, 55, 14, cs_hidden | cs_disabled});
    const ControlSpec buttons[] = {
        {id_ok, K::button, "OK", 7, 296, 55, 14, cs_default},
        {IDC_APPLY, K::button, "Apply", 66, 296, 55, 14},
        {id_cancel, K::button, "Cancel", 125, 296, 55, 14},
        {IDC_COLD_START, K::button, "Cold start", 219, 296, 60, 14},
        {IDC_WARM_START, K::button, "Warm start", 283, 296, 60, 14},
        {IDC_RESTORE_DEFAULTS, K::button, "Restore PLL defaults", 347, 296, 85, 14},
        {IDC_CALIBRATION, K::button, "Calibration...", 436, 296, 78, 14},
    };
    c.insert(c.end(), std::begin(buttons), std::end(buttons));
    return c;
}

std::vector<ControlSpec> calibration_controls()
{
    std::vector<ControlSpec> c;
    const std::pair<int, const char*> groups[] = {
        {IDC_CAL_IR1, " INT REF 1 "}, {IDC_CAL_IR2, " INT REF 2 "}, {IDC_CAL_STD, " Internal atomic frequency standard "}};
    for (int g = 0; g < 3; ++g) {
        const int base = groups[g].first;
        const int y = 5 + 62 * g;
        c.push_back({base, K::group_box, groups[g].second, 7, y, 330, 58});
        c.push_back({id_static, K::static_text, "DAC voltage", 14, y + 14, 45, 8});
        c.push_back({base + CAL_DAC, K::edit, "", 60, y + 12, 50, 12, cs_right});
        c.push_back({id_static, K::static_text, "Cal value", 120, y + 14, 35, 8});
        c.push_back({base + CAL_VALUE, K::edit, "", 158, y + 12, 50, 12, cs_right | cs_read_only});
        c.push_back({base + CAL_HISTORY, K::static_text, "", 14, y + 30, 200, 8});
        c.push_back({base + CAL_STORE, K::button, "Store user cal", 14, y + 40, 70, 14});
        c.push_back({base + CAL_RECALL_USER, K::button, "Recall user cal", 88, y + 40, 70, 14});
        c.push_back({base + CAL_RECALL_FACT, K::button, "Recall factory cal", 162, y + 40, 75, 14});
    }
    c.push_back({IDC_AUTO_CAL, K::button, "Auto user cal", 241, 5 + 124 + 40, 70, 14});
    c.push_back({IDC_HELP_TITLE, K::static_text, "", 7, 192, 330, 10});
    c.push_back({IDC_HELP_TEXT, K::static_text, "", 7, 204, 330, 50});
    c.push_back({id_ok, K::button, "OK", 282, 258, 55, 14, cs_default});
    return c;
}

const ControlSpec AUTOCAL_CONTROLS[] = {
    {IDC_AUTOCAL_MESSAGE, K::static_text, "", 7, 7, 230, 10},
    {IDC_AUTOCAL_PROGRESS, K::progress_bar, nullptr, 7, 21, 230, 10},
    {id_cancel, K::button, "Cancel", 95, 37, 55, 14},
};

}  // namespace

const DialogSpec& intref_config_layout()
{
    static const std::vector<ControlSpec> controls = config_controls();
    static const DialogSpec spec = {"Internal reference configuration", 521, 316, controls.data(), controls.size()};
    return spec;
}

const DialogSpec& intref_calibration_layout()
{
    static const std::vector<ControlSpec> controls = calibration_controls();
    static const DialogSpec spec = {"Internal reference calibration options", 344, 278, controls.data(),
                                    controls.size()};
    return spec;
}

const DialogSpec& intref_autocal_layout()
{
    static const DialogSpec spec = {"Atomic standard user calibration (Approx. 5 minutes)", 244, 57, AUTOCAL_CONTROLS,
                                    std::size(AUTOCAL_CONTROLS)};
    return spec;
}
