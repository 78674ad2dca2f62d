// The Calvaro's 187 acquisition options in registration order: key, initial value, limits,
// dialog control, control kind, choices and attribute id (legend group in the top byte; bit 0
// shown by default, bit 1 script parameter, bit 3 debug-only legend field, bits 4-23 the legend's
// unit and number format).
#include "calvaro/host/acq_settings.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr char LIST_A[] = "Seconds\nMinutes\nHours\nDays";
constexpr char LIST_B[] = "-\n2\n3\n4";
constexpr char LIST_C[] = "1\n-\n3\n4";
constexpr char LIST_D[] = "1\n2\n-\n4";
constexpr char LIST_E[] = "1\n2\n3\n-";
constexpr char LIST_F[] = "Round to nearest\nEqual to reference\nSpecify";
constexpr char LIST_G[] = "None\nInternal\nExternal (3 dB)\nExternal (6 dB)";
constexpr char LIST_H[] = "Flat top\nHann";
constexpr char LIST_J[] = "Manually terminated or acquisition complete\nManually terminated";
constexpr char LIST_K[] = "Sync\nFree run\nSS";
constexpr char LIST_L[] = "0\n1\n2\n3";
constexpr char LIST_M[] = "I*I+Q*Q\nabs(I)\nmax(I,0+)";
constexpr char LIST_O[] = "Default\nHigh performance\nBalanced\nPower saver";
constexpr char LIST_P[] = "None\nMixer (LO below RF)\nMixer (LO above RF)\nFrequency divider";
constexpr char LIST_Q[] = "Free run\nAuto\nInternal atomic standard\nExternal 10 MHz (front panel)\nExternal 1PPS (rear panel)";
constexpr char LIST_R[] = "Free run\nINT REF 1";
constexpr char LIST_S[] = "No alerts\nAll unlock conditions\nState changes only";
constexpr char RATE_CHOICES[] =
    "50 kHz (1000 points/sec)\n50 kHz (100 points/sec)\n5 kHz (1000 points/sec)\n5 kHz (100 points/sec)\n"
    "500 Hz (1000 points/sec)\n500 Hz (100 points/sec)\n50 Hz (100 points/sec)\n50 Hz (10 points/sec)\n"
    "5 Hz (10 points/sec)\n5 Hz (1 point/sec)";
constexpr char DEVELOPMENT_RATE_CHOICE[] = "\n0.5 Hz (1 point/sec)";
constexpr char ROLE_CHOICES[] =
    "Manual configuration\nMeasure single DUT with single external reference\n"
    "Measure single DUT with dual internal references\nMeasure single DUT with dual external references\n"
    "Measure two DUTs with single reference\nMeasure three DUTs with single reference\n"
    "Measure three independent DUTs (three-cornered hat)\nMeasure single DUT with cross ADEV statistics";

// Rewritten by prepare_acq_option_texts before each acquisition request registers its options.
struct OPTION_TEXTS {
    char rate_choices[sizeof RATE_CHOICES + sizeof DEVELOPMENT_RATE_CHOICE];
    char role_choices[sizeof ROLE_CHOICES];
    char spec_freq_max[16];
};
OPTION_TEXTS option_texts;

const OPTION_ROW ROWS[ACQ_OPTION_COUNT] = {
    {KV_BLN, {"Measure Stability", "True", KVDLG_CHECK_ALT, 1049, "Measure Stability", nullptr, nullptr, nullptr, 0x00000002}},
    {KV_BLN, {"Measure PM Noise", "True", KVDLG_CHECK_ALT, 1050, "Measure PM Noise", nullptr, nullptr, nullptr, 0x00000002}},
    {KV_BLN, {"Measure AM Noise", "True", KVDLG_CHECK_ALT, 1051, "Measure AM Noise", nullptr, nullptr, nullptr, 0x00000002}},
    {KV_BLN, {"$PM_OK", "True", KVDLG_CHECK_ALT, 0, "$PM_OK", nullptr, nullptr, nullptr, 0x00000000}},
    {KV_BLN, {"$AM_OK", "True", KVDLG_CHECK_ALT, 0, "$AM_OK", nullptr, nullptr, nullptr, 0x00000000}},
    {KV_STR, {"Trace", "", KVDLG_TEXT, 1000, "Trace", nullptr, nullptr, nullptr, 0x05000003}},
    {KV_STR, {"Notes", "", KVDLG_TEXT, 1028, "Notes", nullptr, nullptr, nullptr, 0x0A000003}},
    {KV_DBL, {"Duration", "3", KVDLG_NUMBER, 1006, "Duration", "1E-6", "1E+7", nullptr, 0x3C001003}},
    {KV_S32, {"Duration Type", "2", KVDLG_COMBO, 1007, "Duration Type", nullptr, nullptr, LIST_A, 0x00000002}},
    {KV_STR, {"Instrument", "Brisvale 77300A", KVDLG_TEXT, 0, "Instrument", nullptr, nullptr, nullptr, 0xE6000001}},
    {KV_STR, {"Device ID", "", KVDLG_TEXT, 0, "Device ID", nullptr, nullptr, nullptr, 0xE7000002}},
    {KV_STR, {"Options", "", KVDLG_TEXT, 0, "Options", nullptr, nullptr, nullptr, 0xE7000000}},
    {KV_STR, {"ADC Format", "", KVDLG_TEXT, 0, "ADC Format", nullptr, nullptr, nullptr, 0xEC000008}},
    {KV_STR, {"Reference ID", "", KVDLG_TEXT, 0, "Reference ID", nullptr, nullptr, nullptr, 0xEC000008}},
    {KV_STR, {"$IR_Ch1", "", KVDLG_TEXT, 0, "$IR_Ch1", nullptr, nullptr, nullptr, 0x00000000}},
    {KV_STR, {"$IR_Ch2", "", KVDLG_TEXT, 0, "$IR_Ch2", nullptr, nullptr, nullptr, 0x00000000}},
    {KV_STR, {"FPGA Version", "", KVDLG_TEXT, 0, "FPGA Version", nullptr, nullptr, nullptr, 0xEC000000}},
    {KV_STR, {"USB Version", "", KVDLG_TEXT, 0, "USB Version", nullptr, nullptr, nullptr, 0xEC000000}},
    {KV_S32, {"$last_n_TIC_points", "0", KVDLG_INTEGER, 0, "$last_n_TIC_points", nullptr, nullptr, nullptr, 0x00000000}},
    {KV_S32, {"$role_override", "0", KVDLG_INTEGER, 0, "$role_override", nullptr, nullptr, nullptr, 0x00000000}},
    {KV_BLN, {"Auto Clock", "True", KVDLG_CHECK_ALT, 1076, "Auto Clock", nullptr, nullptr, nullptr, 0x00000002}},
    {KV_BLN, {"Scale PN to DUT", "False", KVDLG_CHECK_ALT, 0, "Scale PN to DUT", nullptr, nullptr, nullptr, 0x00000002}},
    {KV_BLN, {"Scale Jitter to DUT", "False", KVDLG_CHECK_ALT, 0, "Scale Jitter to DUT", nullptr, nullptr, nullptr, 0x00000002}},
    {KV_BLN, {"Overlapped", "False", KVDLG_CHECK_ALT, 1058, "Overlapped", nullptr, nullptr, nullptr, 0x00000002}},
    {KV_BLN, {"Attenuate Instrument Spurs", "True", KVDLG_CHECK_ALT, 1061, "Attenuate Instrument Spurs", nullptr, nullptr, nullptr, 0x00000002}},
    {KV_DBL, {"Overlap %", "0.0", KVDLG_NUMBER, 0, "Overlap %", "0.0", "90.0", nullptr, 0x61100000}},
    {KV_DBL, {"Input Freq", "", KVDLG_NUMBER, 0, "Input Freq", nullptr, nullptr, nullptr, 0x14000081}},
    {KV_STR, {"Multichannel Input Hz", "", KVDLG_TEXT, 0, "Multichannel Input Hz", nullptr, nullptr, nullptr, 0x19000008}},
    {KV_STR, {"Multichannel Ref Hz", "", KVDLG_TEXT, 0, "Multichannel Ref Hz", nullptr, nullptr, nullptr, 0x19000008}},
    {KV_DBL, {"Ref Freq", "", KVDLG_NUMBER, 0, "Ref Freq", "0", "5000E6", nullptr, 0x1E000080}},
    {KV_DBL, {"Input Amplitude", "", KVDLG_NUMBER, 0, "Input Amplitude", nullptr, nullptr, nullptr, 0x19100010}},
    {KV_STR, {"Multichannel Input dBm", "", KVDLG_TEXT, 0, "Multichannel Input dBm", nullptr, nullptr, nullptr, 0x19000008}},
    {KV_DBL, {"Ref Amplitude", "", KVDLG_NUMBER, 0, "Ref Amplitude", nullptr, nullptr, nullptr, 0x23100010}},
    {KV_STR, {"Multichannel Ref dBm", "", KVDLG_TEXT, 0, "Multichannel Ref dBm", nullptr, nullptr, nullptr, 0x23000008}},
    {KV_STR, {"Multichannel Input Precision", "", KVDLG_TEXT, 0, "Multichannel Input Precision", nullptr, nullptr, nullptr, 0x19000008}},
    {KV_STR, {"Multichannel Input Estimation", "", KVDLG_TEXT, 0, "Multichannel Input Estimation", nullptr, nullptr, nullptr, 0x23000008}},
    {KV_STR, {"Multichannel Ref Precision", "", KVDLG_TEXT, 0, "Multichannel Ref Precision", nullptr, nullptr, nullptr, 0x23000008}},
    {KV_STR, {"Multichannel Ref Estimation", "", KVDLG_TEXT, 0, "Multichannel Ref Estimation", nullptr, nullptr, nullptr, 0x23000008}},
    {KV_DBL, {"ADC Clock", "119.35E6", KVDLG_NUMBER, 1010, "ADC Clock", "85E6", "150E6", nullptr, 0x78400082}},
    {KV_BLN, {"Cancel CM Drift", "True", KVDLG_CHECK_ALT, 1060, "Cancel CM Drift", nullptr, nullptr, nullptr, 0x00000002}},
    {KV_STR, {"FFT 0", "3-1", KVDLG_TEXT, 0, "FFT 0", nullptr, nullptr, nullptr, 0xEB000002}},
    {KV_STR, {"FFT 1", "4-2", KVDLG_TEXT, 0, "FFT 1", nullptr, nullptr, nullptr, 0xEB000002}},
    {KV_STR, {"Stability Ch", "3-1", KVDLG_TEXT, 0, "Stability Ch", nullptr, nullptr, nullptr, 0xEB000002}},
    {KV_STR, {"Ch 1 Label", "1", KVDLG_TEXT, 1022, "Ch 1 Label", nullptr, nullptr, nullptr, 0x00000002}},
    {KV_STR, {"Ch 2 Label", "2", KVDLG_TEXT, 1023, "Ch 2 Label", nullptr, nullptr, nullptr, 0x00000002}},
    {KV_STR, {"Ch 3 Label", "3", KVDLG_TEXT, 1024, "Ch 3 Label", nullptr, nullptr, nullptr, 0x00000002}},
    {KV_STR, {"Ch 4 Label", "4", KVDLG_TEXT, 1025, "Ch 4 Label", nullptr, nullptr, nullptr, 0x00000002}},
    {KV_BLN, {"Ch 1 Enabled", "True", KVDLG_CHECK_ALT, 1082, "Ch 1 Enabled", nullptr, nullptr, nullptr, 0x00000002}},
    {KV_BLN, {"Ch 2 Enabled", "True", KVDLG_CHECK_ALT, 1083, "Ch 2 Enabled", nullptr, nullptr, nullptr, 0x00000002}},
    {KV_BLN, {"Ch 3 Enabled", "True", KVDLG_CHECK_ALT, 1084, "Ch 3 Enabled", nullptr, nullptr, nullptr, 0x00000002}},
    {KV_BLN, {"Ch 4 Enabled", "True", KVDLG_CHECK_ALT, 1085, "Ch 4 Enabled", nullptr, nullptr, nullptr, 0x00000002}},
    {KV_S32, {"Ch 1 Stability Ref", "0", KVDLG_COMBO, 1100, "Ch 1 Stability Ref", nullptr, nullptr, LIST_B, 0x00000002}},
    {KV_S32, {"Ch 2 Stability Ref", "1", KVDLG_COMBO, 1101, "Ch 2 Stability Ref", nullptr, nullptr, LIST_C, 0x00000002}},
    {KV_S32, {"Ch 3 Stability Ref", "0", KVDLG_COMBO, 1102, "Ch 3 Stability Ref", nullptr, nullptr, LIST_D, 0x00000002}},
    {KV_S32, {"Ch 4 Stability Ref", "3", KVDLG_COMBO, 1103, "Ch 4 Stability Ref", nullptr, nullptr, LIST_E, 0x00000002}},
    {KV_S32, {"Ch 1 Noise Ref", "0", KVDLG_COMBO, 1108, "Ch 1 Noise Ref", nullptr, nullptr, LIST_B, 0x00000002}},
    {KV_S32, {"Ch 2 Noise Ref", "1", KVDLG_COMBO, 1109, "Ch 2 Noise Ref", nullptr, nullptr, LIST_C, 0x00000002}},
    {KV_S32, {"Ch 3 Noise Ref", "0", KVDLG_COMBO, 1110, "Ch 3 Noise Ref", nullptr, nullptr, LIST_D, 0x00000002}},
    {KV_S32, {"Ch 4 Noise Ref", "1", KVDLG_COMBO, 1111, "Ch 4 Noise Ref", nullptr, nullptr, LIST_E, 0x00000002}},
    {KV_S32, {"Ch 1 Freq Mode", "0", KVDLG_COMBO, 1088, "Ch 1 Freq Mode", nullptr, nullptr, LIST_F, 0x00000002}},
    {KV_S32, {"Ch 2 Freq Mode", "0", KVDLG_COMBO, 1089, "Ch 2 Freq Mode", nullptr, nullptr, LIST_F, 0x00000002}},
    {KV_S32, {"Ch 3 Freq Mode", "0", KVDLG_COMBO, 1090, "Ch 3 Freq Mode", nullptr, nullptr, LIST_F, 0x00000002}},
    {KV_S32, {"Ch 4 Freq Mode", "0", KVDLG_COMBO, 1091, "Ch 4 Freq Mode", nullptr, nullptr, LIST_F, 0x00000002}},
    {KV_DBL, {"Ch 1 Rounding", "0.1", KVDLG_NUMBER, 1092, "Ch 1 Rounding", "0.000001", "0.1", nullptr, 0x00000002}},
    {KV_DBL, {"Ch 2 Rounding", "0.1", KVDLG_NUMBER, 1093, "Ch 2 Rounding", "0.000001", "0.1", nullptr, 0x00000002}},
    {KV_DBL, {"Ch 3 Rounding", "0.1", KVDLG_NUMBER, 1094, "Ch 3 Rounding", "0.000001", "0.1", nullptr, 0x00000002}},
    {KV_DBL, {"Ch 4 Rounding", "0.1", KVDLG_NUMBER, 1095, "Ch 4 Rounding", "0.000001", "0.1", nullptr, 0x00000002}},
    {KV_DBL, {"Ch 1 Specified Frequency", "10.000000", KVDLG_NUMBER, 1104, "Ch 1 Specified Frequency", "1", option_texts.spec_freq_max, nullptr, 0x00000002}},
    {KV_DBL, {"Ch 2 Specified Frequency", "10.000000", KVDLG_NUMBER, 1105, "Ch 2 Specified Frequency", "1", option_texts.spec_freq_max, nullptr, 0x00000002}},
    {KV_DBL, {"Ch 3 Specified Frequency", "10.000000", KVDLG_NUMBER, 1106, "Ch 3 Specified Frequency", "1", option_texts.spec_freq_max, nullptr, 0x00000002}},
    {KV_DBL, {"Ch 4 Specified Frequency", "10.000000", KVDLG_NUMBER, 1107, "Ch 4 Specified Frequency", "1", option_texts.spec_freq_max, nullptr, 0x00000002}},
    {KV_BLN, {"$CH1_EN", "True", KVDLG_CHECK_ALT, 0, "$CH1_EN", nullptr, nullptr, nullptr, 0x00000000}},
    {KV_BLN, {"$CH2_EN", "True", KVDLG_CHECK_ALT, 0, "$CH2_EN", nullptr, nullptr, nullptr, 0x00000000}},
    {KV_BLN, {"$CH3_EN", "True", KVDLG_CHECK_ALT, 0, "$CH3_EN", nullptr, nullptr, nullptr, 0x00000000}},
    {KV_BLN, {"$CH4_EN", "True", KVDLG_CHECK_ALT, 0, "$CH4_EN", nullptr, nullptr, nullptr, 0x00000000}},
    {KV_S32, {"$CH1_SREF", "0", KVDLG_COMBO, 0, "$CH1_SREF", nullptr, nullptr, LIST_B, 0x00000000}},
    {KV_S32, {"$CH2_SREF", "1", KVDLG_COMBO, 0, "$CH2_SREF", nullptr, nullptr, LIST_C, 0x00000000}},
    {KV_S32, {"$CH3_SREF", "0", KVDLG_COMBO, 0, "$CH3_SREF", nullptr, nullptr, LIST_D, 0x00000000}},
    {KV_S32, {"$CH4_SREF", "3", KVDLG_COMBO, 0, "$CH4_SREF", nullptr, nullptr, LIST_E, 0x00000000}},
    {KV_S32, {"$CH1_NREF", "0", KVDLG_COMBO, 0, "$CH1_NREF", nullptr, nullptr, LIST_B, 0x00000000}},
    {KV_S32, {"$CH2_NREF", "1", KVDLG_COMBO, 0, "$CH2_NREF", nullptr, nullptr, LIST_C, 0x00000000}},
    {KV_S32, {"$CH3_NREF", "0", KVDLG_COMBO, 0, "$CH3_NREF", nullptr, nullptr, LIST_D, 0x00000000}},
    {KV_S32, {"$CH4_NREF", "1", KVDLG_COMBO, 0, "$CH4_NREF", nullptr, nullptr, LIST_E, 0x00000000}},
    {KV_S32, {"$CH1_MODE", "0", KVDLG_COMBO, 0, "$CH1_MODE", nullptr, nullptr, LIST_F, 0x00000000}},
    {KV_S32, {"$CH2_MODE", "0", KVDLG_COMBO, 0, "$CH2_MODE", nullptr, nullptr, LIST_F, 0x00000000}},
    {KV_S32, {"$CH3_MODE", "0", KVDLG_COMBO, 0, "$CH3_MODE", nullptr, nullptr, LIST_F, 0x00000000}},
    {KV_S32, {"$CH4_MODE", "0", KVDLG_COMBO, 0, "$CH4_MODE", nullptr, nullptr, LIST_F, 0x00000000}},
    {KV_DBL, {"$CH1_RSPEC", "0.1", KVDLG_NUMBER, 0, "$CH1_RSPEC", "0.000001", "0.1", nullptr, 0x00000000}},
    {KV_DBL, {"$CH2_RSPEC", "0.1", KVDLG_NUMBER, 0, "$CH2_RSPEC", "0.000001", "0.1", nullptr, 0x00000000}},
    {KV_DBL, {"$CH3_RSPEC", "0.1", KVDLG_NUMBER, 0, "$CH3_RSPEC", "0.000001", "0.1", nullptr, 0x00000000}},
    {KV_DBL, {"$CH4_RSPEC", "0.1", KVDLG_NUMBER, 0, "$CH4_RSPEC", "0.000001", "0.1", nullptr, 0x00000000}},
    {KV_DBL, {"$CH1_FSPEC", "10.000000", KVDLG_NUMBER, 0, "$CH1_FSPEC", "1", option_texts.spec_freq_max, nullptr, 0x00000000}},
    {KV_DBL, {"$CH2_FSPEC", "10.000000", KVDLG_NUMBER, 0, "$CH2_FSPEC", "1", option_texts.spec_freq_max, nullptr, 0x00000000}},
    {KV_DBL, {"$CH3_FSPEC", "10.000000", KVDLG_NUMBER, 0, "$CH3_FSPEC", "1", option_texts.spec_freq_max, nullptr, 0x00000000}},
    {KV_DBL, {"$CH4_FSPEC", "10.000000", KVDLG_NUMBER, 0, "$CH4_FSPEC", "1", option_texts.spec_freq_max, nullptr, 0x00000000}},
    {KV_S32, {"Stability Channel Count", "1", KVDLG_INTEGER, 0, "Stability Channel Count", nullptr, nullptr, nullptr, 0x00000000}},
    {KV_STR, {"Ref Ch", "1,2", KVDLG_TEXT, 0, "Ref Ch", nullptr, nullptr, nullptr, 0xEB000002}},
    {KV_DBL, {"Sample Rate", "", KVDLG_NUMBER, 0, "Sample Rate", nullptr, nullptr, nullptr, 0x32200080}},
    {KV_DBL, {"L(f) Max Scale", "-50.0", KVDLG_NUMBER, 1031, "L(f) Max Scale", "-300.0", "100.0", nullptr, 0x00000002}},
    {KV_DBL, {"L(f) Min Scale", "-170.0", KVDLG_NUMBER, 1032, "L(f) Min Scale", "-300.0", "100.0", nullptr, 0x00000002}},
    {KV_DBL, {"PN Max Offset", "1E6", KVDLG_NUMBER, 1034, "PN Max Offset", "0.0001", "100E6", nullptr, 0x00000002}},
    {KV_DBL, {"PN Min Offset", "0.1", KVDLG_NUMBER, 1033, "PN Min Offset", "0.0001", "100E6", nullptr, 0x00000002}},
    {KV_S32, {"Input Splitter (DUT)", "1", KVDLG_COMBO, 1087, "Input Splitter (DUT)", nullptr, nullptr, LIST_G, 0x00000002}},
    {KV_S32, {"Input Splitter (Ref)", "1", KVDLG_COMBO, 1086, "Input Splitter (Ref)", nullptr, nullptr, LIST_G, 0x00000002}},
    {KV_DBL, {"Add'l PN Gain", "0.0", KVDLG_NUMBER, 1037, "Add'l PN Gain", "-300.0", "300.0", nullptr, 0x6E100022}},
    {KV_DBL, {"Add'l AM Gain", "0.0", KVDLG_NUMBER, 1038, "Add'l AM Gain", "-300.0", "300.0", nullptr, 0x6E100022}},
    {KV_DBL, {"DUT Freq", "", KVDLG_NUMBER, 0, "DUT Freq", "1E-15", "1E+15", nullptr, 0x13000082}},
    {KV_BLN, {"Auto DUT", "True", KVDLG_CHECK_ALT, 0, "Auto DUT", nullptr, nullptr, nullptr, 0x00000002}},
    {KV_S32, {"Input Precision", "3", KVDLG_INTEGER, 0, "Input Precision", nullptr, nullptr, nullptr, 0x00000000}},
    {KV_S32, {"Ref Precision", "3", KVDLG_INTEGER, 0, "Ref Precision", nullptr, nullptr, nullptr, 0x00000000}},
    {KV_BLN, {"Input Estimated", "False", KVDLG_CHECK_ALT, 0, "Input Estimated", nullptr, nullptr, nullptr, 0x00000000}},
    {KV_BLN, {"Ref Estimated", "False", KVDLG_CHECK_ALT, 0, "Ref Estimated", nullptr, nullptr, nullptr, 0x00000000}},
    {KV_S32, {"Decimation", "460", KVDLG_INTEGER, 1012, "Decimation", "1", "10000", nullptr, 0x79002008}},
    {KV_STR, {"Segment Table", "", KVDLG_TEXT, 0, "Segment Table", nullptr, nullptr, nullptr, 0x6E000000}},
    {KV_DBL, {"Spur Threshold", "6.0", KVDLG_NUMBER, 1011, "Spur Threshold", "0.0", "300.0", nullptr, 0x60100022}},
    {KV_DBL, {"Spur Min Hz", "0.0", KVDLG_NUMBER, 1062, "Spur Min Hz", "0.0", "100000000", nullptr, 0x60000082}},
    {KV_S32, {"FFT Win #", "0", KVDLG_COMBO, 1008, "FFT Win #", nullptr, nullptr, LIST_H, 0x00000002}},
    {KV_STR, {"FFT Window", "", KVDLG_TEXT, 0, "FFT Window", nullptr, nullptr, nullptr, 0x61000000}},
    {KV_S32, {"Rate Index", "6", KVDLG_COMBO, 1046, "Rate Index", nullptr, nullptr, option_texts.rate_choices, 0x00000002}},
    {KV_DBL, {"ENBW", "", KVDLG_NUMBER, 0, "ENBW", nullptr, nullptr, nullptr, 0x33100080}},
    {KV_S32, {"Output Decimation", "2", KVDLG_INTEGER, 1066, "Output Decimation", "1", "1000000000", nullptr, 0x34002002}},
    {KV_DBL, {"Sample Interval", "", KVDLG_NUMBER, 0, "Sample Interval", nullptr, nullptr, nullptr, 0x32200040}},
    {KV_S32, {"Data Type", "0", KVDLG_COMBO, 0, "Data Type", nullptr, nullptr, nullptr, 0x00000000}},
    {KV_S32, {"Bin Density", "29", KVDLG_INTEGER, 1042, "Bin Density", "1", "100", nullptr, 0x5A000002}},
    {KV_S32, {"Bin Threshold", "4", KVDLG_INTEGER, 1043, "Bin Threshold", "1", "1000000", nullptr, 0x5F000002}},
    {KV_S32, {"Trace History", "1", KVDLG_INTEGER, 1044, "Trace History", "1", "1000", nullptr, 0x50000002}},
    {KV_S32, {"Stop Condition", "0", KVDLG_COMBO, 1045, "Stop Condition", nullptr, nullptr, LIST_J, 0x00000002}},
    {KV_BLN, {"Warnings Treated as Errors", "False", KVDLG_CHECK_ALT, 1065, "Warnings Treated as Errors", nullptr, nullptr, nullptr, 0x00000002}},
    {KV_STR, {"Clock Signal Generator", "0", KVDLG_TEXT, 1068, "Clock Signal Generator", nullptr, nullptr, nullptr, 0xE6000008}},
    {KV_STR, {"Clock Signal Monitor", "0", KVDLG_TEXT, 1069, "Clock Signal Monitor", nullptr, nullptr, nullptr, 0xE6000008}},
    {KV_DBL, {"Clock Oscillator Offset", "10000", KVDLG_NUMBER, 1070, "Clock Oscillator Offset", "-6000.0", "27000.0", nullptr, 0xE6000008}},
    {KV_STR, {"$IR_port", "", KVDLG_TEXT, 1293, "$IR_port", nullptr, nullptr, nullptr, 0x00000000}},
    {KV_S32, {"VR mode", "1", KVDLG_COMBO, 1308, "VR mode", nullptr, nullptr, LIST_K, 0xE6000008}},
    {KV_BLN, {"DCS", "False", KVDLG_CHECK_ALT, 1072, "DCS", nullptr, nullptr, nullptr, 0xE6000008}},
    {KV_BLN, {"$status diags", "False", KVDLG_CHECK_ALT, 1200, "$status diags", nullptr, nullptr, nullptr, 0x00000000}},
    {KV_S32, {"$clock delay", "10", KVDLG_INTEGER, 1201, "$clock delay", "0", "31", nullptr, 0x00000000}},
    {KV_S32, {"I/O Blocks", "32", KVDLG_INTEGER, 1071, "I/O Blocks", "2", "4096", nullptr, 0xE8000008}},
    {KV_S32, {"I/O Block Size", "1048576", KVDLG_INTEGER, 1074, "I/O Block Size", "512", "4194304", nullptr, 0xE8000008}},
    {KV_S32, {"Dither Level", "1", KVDLG_COMBO, 1052, "Dither Level", nullptr, nullptr, LIST_L, 0xE7000002}},
    {KV_S32, {"Syx Estimator #", "0", KVDLG_COMBO, 1081, "Syx Estimator #", nullptr, nullptr, LIST_M, 0x00000002}},
    {KV_STR, {"Syx Estimator", "", KVDLG_TEXT, 0, "Syx Estimator", nullptr, nullptr, nullptr, 0xE7000000}},
    {KV_BLN, {"Unwrapped", "True", KVDLG_CHECK_ALT, 0, "Unwrapped", nullptr, nullptr, nullptr, 0x00000000}},
    {KV_S32, {"Driver version", "128", KVDLG_INTEGER, 0, "Driver version", "0", "65535", nullptr, 0x00000000}},
    {KV_BLN, {"Reset ADCs", "True", KVDLG_CHECK_ALT, 1080, "Reset ADCs", nullptr, nullptr, nullptr, 0x00000008}},
    {KV_S32, {"Role", "1", KVDLG_COMBO, 1112, "Role", nullptr, nullptr, option_texts.role_choices, 0x00000002}},
    {KV_STR, {"Cross ID", "", KVDLG_TEXT, 0, "Cross ID", nullptr, nullptr, nullptr, 0xFF000008}},
    {KV_S32, {"Power plan", "0", KVDLG_COMBO, 1289, "Power plan", nullptr, nullptr, LIST_O, 0x00000002}},
    {KV_S32, {"$OS_power_scheme", "0", KVDLG_INTEGER, 0, "$OS_power_scheme", nullptr, nullptr, nullptr, 0x00000000}},
    {KV_S32, {"Ext Converter", "0", KVDLG_COMBO, 1079, "Ext Converter", nullptr, nullptr, LIST_P, 0x00000002}},
    {KV_DBL, {"Ext LO", "0", KVDLG_NUMBER, 1064, "Ext LO", "0", "1E12", nullptr, 0x34008002}},
    {KV_DBL, {"Ext N", "1E-18", KVDLG_NUMBER, 1029, "Ext N", "1", "1E18", nullptr, 0x34030002}},
    {KV_BLN, {"Autoscale Noise", "True", KVDLG_CHECK_ALT, 1063, "Autoscale Noise", nullptr, nullptr, nullptr, 0x00000002}},
    {KV_DBL, {"Max Sigma", "1E-10", KVDLG_NUMBER, 1279, "Max Sigma", "1E-20", "1E+6", nullptr, 0x00000002}},
    {KV_DBL, {"Min Sigma", "1E-13", KVDLG_NUMBER, 1278, "Min Sigma", "1E-20", "1E+6", nullptr, 0x00000002}},
    {KV_DBL, {"Max Tau (s)", "1000", KVDLG_NUMBER, 1281, "Max Tau (s)", "1E-9", "1E+9", nullptr, 0x00000002}},
    {KV_DBL, {"Min Tau (s)", "1", KVDLG_NUMBER, 1280, "Min Tau (s)", "1E-9", "1E+9", nullptr, 0x00000002}},
    {KV_BLN, {"Autoscale Deviation", "True", KVDLG_CHECK_ALT, 1282, "Autoscale Deviation", nullptr, nullptr, nullptr, 0x00000002}},
    {KV_BLN, {"Prefer Cross ADEV", "True", KVDLG_CHECK_ALT, 1290, "Prefer Cross ADEV", nullptr, nullptr, nullptr, 0x00000002}},
    {KV_BLN, {"Secondary Stability Plots", "False", KVDLG_CHECK_ALT, 1292, "Secondary Stability Plots", nullptr, nullptr, nullptr, 0x00000002}},
    {KV_S32, {"INT REF 1 lock mode", "1", KVDLG_COMBO, 1206, "INT REF 1 lock mode", nullptr, nullptr, LIST_Q, 0x00000000}},
    {KV_S32, {"INT REF 2 lock mode", "1", KVDLG_COMBO, 1224, "INT REF 2 lock mode", nullptr, nullptr, LIST_R, 0x00000000}},
    {KV_DBL, {"CSAC loop time", "", KVDLG_NUMBER, 1211, "CSAC loop time", "0.1", "10000", nullptr, 0x00000000}},
    {KV_DBL, {"Ext 10M loop time", "", KVDLG_NUMBER, 1207, "Ext 10M loop time", "0.1", "10000", nullptr, 0x00000000}},
    {KV_DBL, {"INT REF 1 loop time", "", KVDLG_NUMBER, 1225, "INT REF 1 loop time", "0.1", "10000", nullptr, 0x00000000}},
    {KV_DBL, {"CSAC damping", "", KVDLG_NUMBER, 1212, "CSAC damping", "0.1", "10", nullptr, 0x00000000}},
    {KV_DBL, {"Ext 10M damping", "", KVDLG_NUMBER, 1208, "Ext 10M damping", "0.1", "10", nullptr, 0x00000000}},
    {KV_DBL, {"INT REF 1 damping", "", KVDLG_NUMBER, 1226, "INT REF 1 damping", "0.1", "10", nullptr, 0x00000000}},
    {KV_DBL, {"CSAC LPF", "", KVDLG_NUMBER, 1213, "CSAC LPF", "0", "10", nullptr, 0x00000000}},
    {KV_DBL, {"Ext 10M LPF", "", KVDLG_NUMBER, 1209, "Ext 10M LPF", "0", "10", nullptr, 0x00000000}},
    {KV_DBL, {"INT REF 1 LPF", "", KVDLG_NUMBER, 1227, "INT REF 1 LPF", "0", "10", nullptr, 0x00000000}},
    {KV_DBL, {"Ext 1PPS P", "", KVDLG_NUMBER, 1217, "Ext 1PPS P", "0", "500.0", nullptr, 0x00000000}},
    {KV_DBL, {"Ext 1PPS I", "", KVDLG_NUMBER, 1218, "Ext 1PPS I", "-100.0", "100.0", nullptr, 0x00000000}},
    {KV_S32, {"Ext 1PPS damping", "10", KVDLG_INTEGER, 1219, "Ext 1PPS damping", "0", "4000", nullptr, 0x00000000}},
    {KV_DBL, {"Ext 1PPS DAC gain", "0.3", KVDLG_NUMBER, 1220, "Ext 1PPS DAC gain", "-100000.0", "100000.0", nullptr, 0x00000000}},
    {KV_BLN, {"CSAC power", "True", KVDLG_CHECK_ALT, 1214, "CSAC power", nullptr, nullptr, nullptr, 0x00000000}},
    {KV_BLN, {"Enable 100M out", "True", KVDLG_CHECK_ALT, 1277, "Enable 100M out", nullptr, nullptr, nullptr, 0x00000000}},
    {KV_BLN, {"Terminal mode", "False", KVDLG_CHECK_ALT, 1236, "Terminal mode", nullptr, nullptr, nullptr, 0x00000000}},
    {KV_S32, {"Lock alerts", "1", KVDLG_COMBO, 1243, "Lock alerts", nullptr, nullptr, LIST_S, 0x00000000}},
    {KV_DBL, {"Aux log secs", "10", KVDLG_NUMBER, 1303, "Aux log secs", "0.001", "1000000.0", nullptr, 0x00000008}},
    {KV_BLN, {"Aux log IR1", "False", KVDLG_CHECK_ALT, 1297, "Aux log IR1", nullptr, nullptr, nullptr, 0x00000008}},
    {KV_BLN, {"Aux log IR2", "False", KVDLG_CHECK_ALT, 1298, "Aux log IR2", nullptr, nullptr, nullptr, 0x00000008}},
    {KV_BLN, {"Aux log IRVR", "False", KVDLG_CHECK_ALT, 1299, "Aux log IRVR", nullptr, nullptr, nullptr, 0x00000008}},
    {KV_BLN, {"Aux log CSAC PCB", "False", KVDLG_CHECK_ALT, 1302, "Aux log CSAC PCB", nullptr, nullptr, nullptr, 0x00000008}},
    {KV_BLN, {"Aux log CSAC Rb", "False", KVDLG_CHECK_ALT, 1300, "Aux log CSAC Rb", nullptr, nullptr, nullptr, 0x00000008}},
    {KV_BLN, {"Aux log CSAC VCSEL", "False", KVDLG_CHECK_ALT, 1301, "Aux log CSAC VCSEL", nullptr, nullptr, nullptr, 0x00000008}},
    {KV_BLN, {"Aux log FPGA", "False", KVDLG_CHECK_ALT, 1304, "Aux log FPGA", nullptr, nullptr, nullptr, 0x00000008}},
    {KV_BLN, {"Aux log POCXO", "False", KVDLG_CHECK_ALT, 1305, "Aux log POCXO", nullptr, nullptr, nullptr, 0x00000008}},
};

}  // namespace

const OPTION_ROW* acq_option_rows()
{
    return ROWS;
}

void prepare_acq_option_texts(bool development_mode)
{
    std::snprintf(option_texts.rate_choices, sizeof option_texts.rate_choices, "%s%s", RATE_CHOICES,
                  development_mode ? DEVELOPMENT_RATE_CHOICE : "");
    std::snprintf(option_texts.role_choices, sizeof option_texts.role_choices, "%s", ROLE_CHOICES);
    std::snprintf(option_texts.spec_freq_max, sizeof option_texts.spec_freq_max, "%s", "1E12");
}
