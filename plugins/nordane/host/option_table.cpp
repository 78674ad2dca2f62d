// The Nordane's 76 acquisition options in the option file's order: key, initial value, control,
// range or choices and attribute id (legend group in the top byte; bit 1 script parameter).
#include "nordane/host/nordane_settings.h"

#include "core/assertion.h"

namespace {

const OPTION_ROW ROWS[NORDANE_OPTION_COUNT] = {
    {KV_S32, {"Property Page", "0", KVDLG_INTEGER, 0, "Property Page", nullptr, nullptr, nullptr, 0x00000000}},
    {KV_BLN, {"Measure Stability", "True", KVDLG_CHECK_ALT, 1214, "Measure Stability", nullptr, nullptr, nullptr, 0x00000002}},
    {KV_BLN, {"Measure PM Noise", "True", KVDLG_CHECK_ALT, 1215, "Measure PM Noise", nullptr, nullptr, nullptr, 0x00000002}},
    {KV_BLN, {"Measure AM Noise", "True", KVDLG_CHECK_ALT, 1216, "Measure AM Noise", nullptr, nullptr, nullptr, 0x00000002}},
    {KV_BLN, {"Measure Frequency Spectrum", "False", KVDLG_CHECK_ALT, 1231, "Measure Frequency Spectrum", nullptr, nullptr, nullptr, 0x00000000}},
    {KV_STR, {"Trace", "", KVDLG_TEXT, 1000, "Trace", nullptr, nullptr, nullptr, 0x05000003}},
    {KV_STR, {"Notes", "", KVDLG_TEXT, 1067, "Notes", nullptr, nullptr, nullptr, 0x0A000003}},
    {KV_DBL, {"Duration", "3", KVDLG_NUMBER, 1006, "Duration", "1E-6", "1E+7", nullptr, 0x3C001003}},
    {KV_S32, {"Duration Type", "2", KVDLG_COMBO, 1007, "Duration Type", nullptr, nullptr, "Seconds\nMinutes\nHours\nDays", 0x00000002}},
    {KV_STR, {"Instrument", "Nordane 6640A", KVDLG_TEXT, 0, "Instrument", nullptr, nullptr, nullptr, 0xE6000001}},
    {KV_STR, {"Device ID", "", KVDLG_TEXT, 0, "Device ID", nullptr, nullptr, nullptr, 0xE7000002}},
    {KV_STR, {"Options", "", KVDLG_TEXT, 0, "Options", nullptr, nullptr, nullptr, 0xE7000000}},
    {KV_STR, {"FPGA Version", "", KVDLG_TEXT, 0, "FPGA Version", nullptr, nullptr, nullptr, 0xEC000000}},
    {KV_STR, {"USB Version", "", KVDLG_TEXT, 0, "USB Version", nullptr, nullptr, nullptr, 0xEC000000}},
    {KV_S32, {"$last_n_TIC_points", "0", KVDLG_INTEGER, 0, "$last_n_TIC_points", nullptr, nullptr, nullptr, 0x00000000}},
    {KV_DBL, {"Specified Reference Frequency", "", KVDLG_NUMBER, 1022, "Specified Reference Frequency", "400E3", "35E6", nullptr, 0x00000002}},
    {KV_BLN, {"Auto Ref", "True", KVDLG_CHECK_ALT, 1212, "Auto Ref", nullptr, nullptr, nullptr, 0x00000002}},
    {KV_BLN, {"Ref Estimated", "True", KVDLG_CHECK_ALT, 0, "Ref Estimated", nullptr, nullptr, nullptr, 0x00000000}},
    {KV_DBL, {"Specified Input Frequency", "", KVDLG_NUMBER, 1024, "Specified Input Frequency", "400E3", "35E6", nullptr, 0x00000002}},
    {KV_BLN, {"Auto Input", "True", KVDLG_CHECK_ALT, 1219, "Auto Input", nullptr, nullptr, nullptr, 0x00000002}},
    {KV_BLN, {"Input Estimated", "True", KVDLG_CHECK_ALT, 0, "Input Estimated", nullptr, nullptr, nullptr, 0x00000000}},
    {KV_DBL, {"DUT Freq", "", KVDLG_NUMBER, 1023, "DUT Freq", "1E-15", "1E+15", nullptr, 0x13200082}},
    {KV_BLN, {"Auto DUT", "True", KVDLG_CHECK_ALT, 1213, "Auto DUT", nullptr, nullptr, nullptr, 0x00000002}},
    {KV_BLN, {"Scale PN to DUT", "True", KVDLG_CHECK_ALT, 1220, "Scale PN to DUT", nullptr, nullptr, nullptr, 0x00000002}},
    {KV_BLN, {"Scale Jitter to DUT", "True", KVDLG_CHECK_ALT, 1221, "Scale Jitter to DUT", nullptr, nullptr, nullptr, 0x00000002}},
    {KV_BLN, {"Overlapped", "False", KVDLG_CHECK_ALT, 1224, "Overlapped", nullptr, nullptr, nullptr, 0x00000002}},
    {KV_BLN, {"Attenuate Instrument Spurs", "True", KVDLG_CHECK_ALT, 1226, "Attenuate Instrument Spurs", nullptr, nullptr, nullptr, 0x00000002}},
    {KV_DBL, {"Overlap %", "0.0", KVDLG_NUMBER, 0, "Overlap %", "0.0", "90.0", nullptr, 0x61100000}},
    {KV_DBL, {"Input Freq", "", KVDLG_NUMBER, 0, "Input Freq", nullptr, nullptr, nullptr, 0x14000081}},
    {KV_DBL, {"Ref Freq", "", KVDLG_NUMBER, 0, "Ref Freq", "1E6", "150E6", nullptr, 0x1E000080}},
    {KV_DBL, {"Input Amplitude", "", KVDLG_NUMBER, 0, "Input Amplitude", nullptr, nullptr, nullptr, 0x19100010}},
    {KV_STR, {"Multichannel Input dBm", "", KVDLG_TEXT, 0, "Multichannel Input dBm", nullptr, nullptr, nullptr, 0x00000000}},
    {KV_DBL, {"Ref Amplitude", "", KVDLG_NUMBER, 0, "Ref Amplitude", nullptr, nullptr, nullptr, 0x23100010}},
    {KV_DBL, {"ADC Clock", "78.050E6", KVDLG_NUMBER, 1016, "ADC Clock", "1E6", "150E6", nullptr, 0x78400082}},
    {KV_BLN, {"Cancel CM Drift", "True", KVDLG_CHECK_ALT, 1225, "Cancel CM Drift", nullptr, nullptr, nullptr, 0x00000002}},
    {KV_BLN, {"Input Splitter", "True", KVDLG_CHECK_ALT, 1230, "Input Splitter", nullptr, nullptr, nullptr, 0x00000002}},
    {KV_STR, {"EFC", "127", KVDLG_TEXT, 1227, "EFC", nullptr, nullptr, nullptr, 0x00000002}},
    {KV_STR, {"FFT 0", "0-1", KVDLG_TEXT, 1019, "FFT 0", nullptr, nullptr, nullptr, 0xEB000002}},
    {KV_STR, {"FFT 1", "2-3", KVDLG_TEXT, 1020, "FFT 1", nullptr, nullptr, nullptr, 0xEB000002}},
    {KV_STR, {"Stability Ch", "0-1", KVDLG_TEXT, 1021, "Stability Ch", nullptr, nullptr, nullptr, 0xEB000002}},
    {KV_STR, {"Ref Ch", "1, 3", KVDLG_TEXT, 1025, "Ref Ch", nullptr, nullptr, nullptr, 0xEB000002}},
    {KV_STR, {"Ch 0 Label", "0", KVDLG_TEXT, 1026, "Ch 0 Label", nullptr, nullptr, nullptr, 0x00000002}},
    {KV_STR, {"Ch 1 Label", "1", KVDLG_TEXT, 1027, "Ch 1 Label", nullptr, nullptr, nullptr, 0x00000002}},
    {KV_STR, {"Ch 2 Label", "2", KVDLG_TEXT, 1028, "Ch 2 Label", nullptr, nullptr, nullptr, 0x00000002}},
    {KV_S32, {"Stability Channel Count", "1", KVDLG_INTEGER, 0, "Stability Channel Count", nullptr, nullptr, nullptr, 0x00000000}},
    {KV_DBL, {"Sample Rate", "", KVDLG_NUMBER, 0, "Sample Rate", nullptr, nullptr, nullptr, 0x32200080}},
    {KV_DBL, {"FRQ Max Scale", "20.0", KVDLG_NUMBER, 0, "FRQ Max Scale", "-300.0", "100.0", nullptr, 0x00000000}},
    {KV_DBL, {"FRQ Min Scale", "-180.0", KVDLG_NUMBER, 0, "FRQ Min Scale", "-300.0", "100.0", nullptr, 0x00000000}},
    {KV_DBL, {"FRQ Max Offset", "100E3", KVDLG_NUMBER, 0, "FRQ Max Offset", "-100E6", "100E6", nullptr, 0x00000000}},
    {KV_DBL, {"FRQ Min Offset", "-100E3", KVDLG_NUMBER, 0, "FRQ Min Offset", "-100E6", "100E6", nullptr, 0x00000000}},
    {KV_DBL, {"L(f) Max Scale", "-50.0", KVDLG_NUMBER, 1107, "L(f) Max Scale", "-300.0", "100.0", nullptr, 0x00000002}},
    {KV_DBL, {"L(f) Min Scale", "-170.0", KVDLG_NUMBER, 1108, "L(f) Min Scale", "-300.0", "100.0", nullptr, 0x00000002}},
    {KV_DBL, {"PN Max Offset", "100E3", KVDLG_NUMBER, 1110, "PN Max Offset", "0.0001", "100E6", nullptr, 0x00000002}},
    {KV_DBL, {"PN Min Offset", "1", KVDLG_NUMBER, 1109, "PN Min Offset", "0.0001", "100E6", nullptr, 0x00000002}},
    {KV_DBL, {"Add'l PN Gain", "0.0", KVDLG_NUMBER, 1113, "Add'l PN Gain", "-300.0", "300.0", nullptr, 0x6E100022}},
    {KV_DBL, {"Add'l AM Gain", "0.0", KVDLG_NUMBER, 1114, "Add'l AM Gain", "-300.0", "300.0", nullptr, 0x6E100022}},
    {KV_S32, {"Decimation", "330", KVDLG_INTEGER, 1018, "Decimation", "1", "10000", nullptr, 0x79002002}},
    {KV_STR, {"Segment Table", "", KVDLG_TEXT, 0, "Segment Table", nullptr, nullptr, nullptr, 0x6E000000}},
    {KV_DBL, {"Spur Threshold", "6.0", KVDLG_NUMBER, 1017, "Spur Threshold", "0.0", "300.0", nullptr, 0x60100022}},
    {KV_S32, {"FFT Win #", "0", KVDLG_COMBO, 1008, "FFT Win #", nullptr, nullptr, "Flat top\nHann", 0x00000002}},
    {KV_STR, {"FFT Window", "", KVDLG_TEXT, 0, "FFT Window", nullptr, nullptr, nullptr, 0x61000000}},
    {KV_S32, {"BW Index", "2", KVDLG_COMBO, 1211, "BW Index", nullptr, nullptr, "0.5 Hz (1 point/sec)\n5 Hz (10 points/sec)\n50 Hz (100 points/sec)\n500 Hz (1000 points/sec)", 0x00000002}},
    {KV_DBL, {"ENBW", "", KVDLG_NUMBER, 0, "ENBW", nullptr, nullptr, nullptr, 0x33100080}},
    {KV_S32, {"Output Decimation", "2", KVDLG_INTEGER, 1229, "Output Decimation", "1", "1000000000", nullptr, 0x34002002}},
    {KV_DBL, {"Sample Interval", "", KVDLG_NUMBER, 0, "Sample Interval", nullptr, nullptr, nullptr, 0x32200041}},
    {KV_S32, {"Data Type", "0", KVDLG_COMBO, 0, "Data Type", nullptr, nullptr, nullptr, 0x00000000}},
    {KV_S32, {"Bin Density", "29", KVDLG_INTEGER, 1201, "Bin Density", "1", "100", nullptr, 0x5A000002}},
    {KV_S32, {"Bin Threshold", "4", KVDLG_INTEGER, 1202, "Bin Threshold", "1", "1000000", nullptr, 0x5F000002}},
    {KV_S32, {"Trace History", "1", KVDLG_INTEGER, 1208, "Trace History", "1", "1000", nullptr, 0x50000002}},
    {KV_S32, {"Stop Condition", "0", KVDLG_COMBO, 1209, "Stop Condition", nullptr, nullptr, "Manually terminated or acquisition complete\nManually terminated", 0x00000002}},
    {KV_BLN, {"Warnings Treated as Errors", "False", KVDLG_CHECK_ALT, 1228, "Warnings Treated as Errors", nullptr, nullptr, nullptr, 0x00000002}},
    {KV_BLN, {"Cross Stability Metrics", "False", KVDLG_CHECK_ALT, 1233, "Cross Stability Metrics", nullptr, nullptr, nullptr, 0x00000002}},
    {KV_STR, {"Cross ID", "", KVDLG_TEXT, 0, "Cross ID", nullptr, nullptr, nullptr, 0xFF000008}},
    {KV_BLN, {"Unwrapped", "True", KVDLG_CHECK_ALT, 0, "Unwrapped", nullptr, nullptr, nullptr, 0x00000000}},
    {KV_S32, {"Driver version", "113", KVDLG_INTEGER, 0, "Driver version", "0", "65535", nullptr, 0x00000000}},
    {KV_BLN, {"Autoscale Noise", "True", KVDLG_CHECK_ALT, 1234, "Autoscale Noise", nullptr, nullptr, nullptr, 0x00000002}},
};

}  // namespace

const OPTION_ROW* nordane_option_rows()
{
    return ROWS;
}

bool NORDANE_SETTINGS::finish_registration()
{
    VX_ASSERT(rows.taken() == NORDANE_OPTION_COUNT);
    finish_option_record(store, this, sizeof *this);
    return true;
}
