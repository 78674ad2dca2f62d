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
    check_option("Measure Stability", "True", 1049, 0x00000002),
    check_option("Measure PM Noise", "True", 1050, 0x00000002),
    check_option("Measure AM Noise", "True", 1051, 0x00000002),
    check_option("$PM_OK", "True", 0, 0x00000000),
    check_option("$AM_OK", "True", 0, 0x00000000),
    text_option("Trace", "", 1000, 0x05000003),
    text_option("Notes", "", 1028, 0x0A000003),
    number_option("Duration", "3", 1006, "1E-6", "1E+7", 0x3C001003),
    combo_option("Duration Type", "2", 1007, LIST_A, 0x00000002),
    text_option("Instrument", "Brisvale 77300A", 0, 0xE6000001),
    text_option("Device ID", "", 0, 0xE7000002),
    text_option("Options", "", 0, 0xE7000000),
    text_option("ADC Format", "", 0, 0xEC000008),
    text_option("Reference ID", "", 0, 0xEC000008),
    text_option("$IR_Ch1", "", 0, 0x00000000),
    text_option("$IR_Ch2", "", 0, 0x00000000),
    text_option("FPGA Version", "", 0, 0xEC000000),
    text_option("USB Version", "", 0, 0xEC000000),
    integer_option("$last_n_TIC_points", "0", 0, nullptr, nullptr, 0x00000000),
    integer_option("$role_override", "0", 0, nullptr, nullptr, 0x00000000),
    check_option("Auto Clock", "True", 1076, 0x00000002),
    check_option("Scale PN to DUT", "False", 0, 0x00000002),
    check_option("Scale Jitter to DUT", "False", 0, 0x00000002),
    check_option("Overlapped", "False", 1058, 0x00000002),
    check_option("Attenuate Instrument Spurs", "True", 1061, 0x00000002),
    number_option("Overlap %", "0.0", 0, "0.0", "90.0", 0x61100000),
    number_option("Input Freq", "", 0, nullptr, nullptr, 0x14000081),
    text_option("Multichannel Input Hz", "", 0, 0x19000008),
    text_option("Multichannel Ref Hz", "", 0, 0x19000008),
    number_option("Ref Freq", "", 0, "0", "5000E6", 0x1E000080),
    number_option("Input Amplitude", "", 0, nullptr, nullptr, 0x19100010),
    text_option("Multichannel Input dBm", "", 0, 0x19000008),
    number_option("Ref Amplitude", "", 0, nullptr, nullptr, 0x23100010),
    text_option("Multichannel Ref dBm", "", 0, 0x23000008),
    text_option("Multichannel Input Precision", "", 0, 0x19000008),
    text_option("Multichannel Input Estimation", "", 0, 0x23000008),
    text_option("Multichannel Ref Precision", "", 0, 0x23000008),
    text_option("Multichannel Ref Estimation", "", 0, 0x23000008),
    number_option("ADC Clock", "119.35E6", 1010, "85E6", "150E6", 0x78400082),
    check_option("Cancel CM Drift", "True", 1060, 0x00000002),
    text_option("FFT 0", "3-1", 0, 0xEB000002),
    text_option("FFT 1", "4-2", 0, 0xEB000002),
    text_option("Stability Ch", "3-1", 0, 0xEB000002),
    text_option("Ch 1 Label", "1", 1022, 0x00000002),
    text_option("Ch 2 Label", "2", 1023, 0x00000002),
    text_option("Ch 3 Label", "3", 1024, 0x00000002),
    text_option("Ch 4 Label", "4", 1025, 0x00000002),
    check_option("Ch 1 Enabled", "True", 1082, 0x00000002),
    check_option("Ch 2 Enabled", "True", 1083, 0x00000002),
    check_option("Ch 3 Enabled", "True", 1084, 0x00000002),
    check_option("Ch 4 Enabled", "True", 1085, 0x00000002),
    combo_option("Ch 1 Stability Ref", "0", 1100, LIST_B, 0x00000002),
    combo_option("Ch 2 Stability Ref", "1", 1101, LIST_C, 0x00000002),
    combo_option("Ch 3 Stability Ref", "0", 1102, LIST_D, 0x00000002),
    combo_option("Ch 4 Stability Ref", "3", 1103, LIST_E, 0x00000002),
    combo_option("Ch 1 Noise Ref", "0", 1108, LIST_B, 0x00000002),
    combo_option("Ch 2 Noise Ref", "1", 1109, LIST_C, 0x00000002),
    combo_option("Ch 3 Noise Ref", "0", 1110, LIST_D, 0x00000002),
    combo_option("Ch 4 Noise Ref", "1", 1111, LIST_E, 0x00000002),
    combo_option("Ch 1 Freq Mode", "0", 1088, LIST_F, 0x00000002),
    combo_option("Ch 2 Freq Mode", "0", 1089, LIST_F, 0x00000002),
    combo_option("Ch 3 Freq Mode", "0", 1090, LIST_F, 0x00000002),
    combo_option("Ch 4 Freq Mode", "0", 1091, LIST_F, 0x00000002),
    number_option("Ch 1 Rounding", "0.1", 1092, "0.000001", "0.1", 0x00000002),
    number_option("Ch 2 Rounding", "0.1", 1093, "0.000001", "0.1", 0x00000002),
    number_option("Ch 3 Rounding", "0.1", 1094, "0.000001", "0.1", 0x00000002),
    number_option("Ch 4 Rounding", "0.1", 1095, "0.000001", "0.1", 0x00000002),
    number_option("Ch 1 Specified Frequency", "10.000000", 1104, "1", option_texts.spec_freq_max, 0x00000002),
    number_option("Ch 2 Specified Frequency", "10.000000", 1105, "1", option_texts.spec_freq_max, 0x00000002),
    number_option("Ch 3 Specified Frequency", "10.000000", 1106, "1", option_texts.spec_freq_max, 0x00000002),
    number_option("Ch 4 Specified Frequency", "10.000000", 1107, "1", option_texts.spec_freq_max, 0x00000002),
    check_option("$CH1_EN", "True", 0, 0x00000000),
    check_option("$CH2_EN", "True", 0, 0x00000000),
    check_option("$CH3_EN", "True", 0, 0x00000000),
    check_option("$CH4_EN", "True", 0, 0x00000000),
    combo_option("$CH1_SREF", "0", 0, LIST_B, 0x00000000),
    combo_option("$CH2_SREF", "1", 0, LIST_C, 0x00000000),
    combo_option("$CH3_SREF", "0", 0, LIST_D, 0x00000000),
    combo_option("$CH4_SREF", "3", 0, LIST_E, 0x00000000),
    combo_option("$CH1_NREF", "0", 0, LIST_B, 0x00000000),
    combo_option("$CH2_NREF", "1", 0, LIST_C, 0x00000000),
    combo_option("$CH3_NREF", "0", 0, LIST_D, 0x00000000),
    combo_option("$CH4_NREF", "1", 0, LIST_E, 0x00000000),
    combo_option("$CH1_MODE", "0", 0, LIST_F, 0x00000000),
    combo_option("$CH2_MODE", "0", 0, LIST_F, 0x00000000),
    combo_option("$CH3_MODE", "0", 0, LIST_F, 0x00000000),
    combo_option("$CH4_MODE", "0", 0, LIST_F, 0x00000000),
    number_option("$CH1_RSPEC", "0.1", 0, "0.000001", "0.1", 0x00000000),
    number_option("$CH2_RSPEC", "0.1", 0, "0.000001", "0.1", 0x00000000),
    number_option("$CH3_RSPEC", "0.1", 0, "0.000001", "0.1", 0x00000000),
    number_option("$CH4_RSPEC", "0.1", 0, "0.000001", "0.1", 0x00000000),
    number_option("$CH1_FSPEC", "10.000000", 0, "1", option_texts.spec_freq_max, 0x00000000),
    number_option("$CH2_FSPEC", "10.000000", 0, "1", option_texts.spec_freq_max, 0x00000000),
    number_option("$CH3_FSPEC", "10.000000", 0, "1", option_texts.spec_freq_max, 0x00000000),
    number_option("$CH4_FSPEC", "10.000000", 0, "1", option_texts.spec_freq_max, 0x00000000),
    integer_option("Stability Channel Count", "1", 0, nullptr, nullptr, 0x00000000),
    text_option("Ref Ch", "1,2", 0, 0xEB000002),
    number_option("Sample Rate", "", 0, nullptr, nullptr, 0x32200080),
    number_option("L(f) Max Scale", "-50.0", 1031, "-300.0", "100.0", 0x00000002),
    number_option("L(f) Min Scale", "-170.0", 1032, "-300.0", "100.0", 0x00000002),
    number_option("PN Max Offset", "1E6", 1034, "0.0001", "100E6", 0x00000002),
    number_option("PN Min Offset", "0.1", 1033, "0.0001", "100E6", 0x00000002),
    combo_option("Input Splitter (DUT)", "1", 1087, LIST_G, 0x00000002),
    combo_option("Input Splitter (Ref)", "1", 1086, LIST_G, 0x00000002),
    number_option("Add'l PN Gain", "0.0", 1037, "-300.0", "300.0", 0x6E100022),
    number_option("Add'l AM Gain", "0.0", 1038, "-300.0", "300.0", 0x6E100022),
    number_option("DUT Freq", "", 0, "1E-15", "1E+15", 0x13000082),
    check_option("Auto DUT", "True", 0, 0x00000002),
    integer_option("Input Precision", "3", 0, nullptr, nullptr, 0x00000000),
    integer_option("Ref Precision", "3", 0, nullptr, nullptr, 0x00000000),
    check_option("Input Estimated", "False", 0, 0x00000000),
    check_option("Ref Estimated", "False", 0, 0x00000000),
    integer_option("Decimation", "460", 1012, "1", "10000", 0x79002008),
    text_option("Segment Table", "", 0, 0x6E000000),
    number_option("Spur Threshold", "6.0", 1011, "0.0", "300.0", 0x60100022),
    number_option("Spur Min Hz", "0.0", 1062, "0.0", "100000000", 0x60000082),
    combo_option("FFT Win #", "0", 1008, LIST_H, 0x00000002),
    text_option("FFT Window", "", 0, 0x61000000),
    combo_option("Rate Index", "6", 1046, option_texts.rate_choices, 0x00000002),
    number_option("ENBW", "", 0, nullptr, nullptr, 0x33100080),
    integer_option("Output Decimation", "2", 1066, "1", "1000000000", 0x34002002),
    number_option("Sample Interval", "", 0, nullptr, nullptr, 0x32200040),
    combo_option("Data Type", "0", 0, nullptr, 0x00000000),
    integer_option("Bin Density", "29", 1042, "1", "100", 0x5A000002),
    integer_option("Bin Threshold", "4", 1043, "1", "1000000", 0x5F000002),
    integer_option("Trace History", "1", 1044, "1", "1000", 0x50000002),
    combo_option("Stop Condition", "0", 1045, LIST_J, 0x00000002),
    check_option("Warnings Treated as Errors", "False", 1065, 0x00000002),
    text_option("Clock Signal Generator", "0", 1068, 0xE6000008),
    text_option("Clock Signal Monitor", "0", 1069, 0xE6000008),
    number_option("Clock Oscillator Offset", "10000", 1070, "-6000.0", "27000.0", 0xE6000008),
    text_option("$IR_port", "", 1293, 0x00000000),
    combo_option("VR mode", "1", 1308, LIST_K, 0xE6000008),
    check_option("DCS", "False", 1072, 0xE6000008),
    check_option("$status diags", "False", 1200, 0x00000000),
    integer_option("$clock delay", "10", 1201, "0", "31", 0x00000000),
    integer_option("I/O Blocks", "32", 1071, "2", "4096", 0xE8000008),
    integer_option("I/O Block Size", "1048576", 1074, "512", "4194304", 0xE8000008),
    combo_option("Dither Level", "1", 1052, LIST_L, 0xE7000002),
    combo_option("Syx Estimator #", "0", 1081, LIST_M, 0x00000002),
    text_option("Syx Estimator", "", 0, 0xE7000000),
    check_option("Unwrapped", "True", 0, 0x00000000),
    integer_option("Driver version", "128", 0, "0", "65535", 0x00000000),
    check_option("Reset ADCs", "True", 1080, 0x00000008),
    combo_option("Role", "1", 1112, option_texts.role_choices, 0x00000002),
    text_option("Cross ID", "", 0, 0xFF000008),
    combo_option("Power plan", "0", 1289, LIST_O, 0x00000002),
    integer_option("$OS_power_scheme", "0", 0, nullptr, nullptr, 0x00000000),
    combo_option("Ext Converter", "0", 1079, LIST_P, 0x00000002),
    number_option("Ext LO", "0", 1064, "0", "1E12", 0x34008002),
    number_option("Ext N", "1E-18", 1029, "1", "1E18", 0x34030002),
    check_option("Autoscale Noise", "True", 1063, 0x00000002),
    number_option("Max Sigma", "1E-10", 1279, "1E-20", "1E+6", 0x00000002),
    number_option("Min Sigma", "1E-13", 1278, "1E-20", "1E+6", 0x00000002),
    number_option("Max Tau (s)", "1000", 1281, "1E-9", "1E+9", 0x00000002),
    number_option("Min Tau (s)", "1", 1280, "1E-9", "1E+9", 0x00000002),
    check_option("Autoscale Deviation", "True", 1282, 0x00000002),
    check_option("Prefer Cross ADEV", "True", 1290, 0x00000002),
    check_option("Secondary Stability Plots", "False", 1292, 0x00000002),
    combo_option("INT REF 1 lock mode", "1", 1206, LIST_Q, 0x00000000),
    combo_option("INT REF 2 lock mode", "1", 1224, LIST_R, 0x00000000),
    number_option("CSAC loop time", "", 1211, "0.1", "10000", 0x00000000),
    number_option("Ext 10M loop time", "", 1207, "0.1", "10000", 0x00000000),
    number_option("INT REF 1 loop time", "", 1225, "0.1", "10000", 0x00000000),
    number_option("CSAC damping", "", 1212, "0.1", "10", 0x00000000),
    number_option("Ext 10M damping", "", 1208, "0.1", "10", 0x00000000),
    number_option("INT REF 1 damping", "", 1226, "0.1", "10", 0x00000000),
    number_option("CSAC LPF", "", 1213, "0", "10", 0x00000000),
    number_option("Ext 10M LPF", "", 1209, "0", "10", 0x00000000),
    number_option("INT REF 1 LPF", "", 1227, "0", "10", 0x00000000),
    number_option("Ext 1PPS P", "", 1217, "0", "500.0", 0x00000000),
    number_option("Ext 1PPS I", "", 1218, "-100.0", "100.0", 0x00000000),
    integer_option("Ext 1PPS damping", "10", 1219, "0", "4000", 0x00000000),
    number_option("Ext 1PPS DAC gain", "0.3", 1220, "-100000.0", "100000.0", 0x00000000),
    check_option("CSAC power", "True", 1214, 0x00000000),
    check_option("Enable 100M out", "True", 1277, 0x00000000),
    check_option("Terminal mode", "False", 1236, 0x00000000),
    combo_option("Lock alerts", "1", 1243, LIST_S, 0x00000000),
    number_option("Aux log secs", "10", 1303, "0.001", "1000000.0", 0x00000008),
    check_option("Aux log IR1", "False", 1297, 0x00000008),
    check_option("Aux log IR2", "False", 1298, 0x00000008),
    check_option("Aux log IRVR", "False", 1299, 0x00000008),
    check_option("Aux log CSAC PCB", "False", 1302, 0x00000008),
    check_option("Aux log CSAC Rb", "False", 1300, 0x00000008),
    check_option("Aux log CSAC VCSEL", "False", 1301, 0x00000008),
    check_option("Aux log FPGA", "False", 1304, 0x00000008),
    check_option("Aux log POCXO", "False", 1305, 0x00000008),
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
