// The control tables of the acquisition dialog and its four tab pages, and the IDs the dialog's
// code addresses.
#pragma once

#include "platform/ui/dialog.h"

enum ACQ_CONTROL_ID : int {
    IDC_CAPTION = 1000,
    IDC_DURATION = 1006,
    IDC_DURATION_TYPE = 1007,
    IDC_FFT_WINDOW = 1008,
    IDC_ADC_CLOCK = 1016,
    IDC_SPUR_THRESHOLD = 1017,
    IDC_FPGA_DECIMATION = 1018,
    IDC_FFT_0 = 1019,
    IDC_FFT_1 = 1020,
    IDC_STABILITY_CH = 1021,
    IDC_REF_FREQ = 1022,
    IDC_DUT_FREQ = 1023,
    IDC_INPUT_FREQ = 1024,
    IDC_REF_CH = 1025,
    IDC_CH0_LABEL = 1026,
    IDC_CH1_LABEL = 1027,
    IDC_CH2_LABEL = 1028,
    IDC_HELP_TITLE = 1065,
    IDC_HELP_TEXT = 1066,
    IDC_NOTES = 1067,
    IDC_RESTORE_DEFAULTS = 1106,
    IDC_GRAPH_TOP = 1107,
    IDC_GRAPH_BOTTOM = 1108,
    IDC_GRAPH_LEFT = 1109,
    IDC_GRAPH_RIGHT = 1110,
    IDC_EDIT_SEGMENT_TABLE = 1111,
    IDC_SELECT_SEGMENT_TABLE = 1112,
    IDC_PN_GAIN = 1113,
    IDC_AM_GAIN = 1114,
    IDC_BIN_DENSITY = 1201,
    IDC_BIN_THRESHOLD = 1202,
    IDC_TRACE_HISTORY = 1208,
    IDC_RUN_UNTIL = 1209,
    IDC_MEASUREMENT_BW = 1211,
    IDC_AUTO_REF = 1212,
    IDC_AUTO_DUT = 1213,
    IDC_MEASURE_STABILITY = 1214,
    IDC_MEASURE_PM = 1215,
    IDC_MEASURE_AM = 1216,
    IDC_TABS = 1217,
    IDC_AUTO_INPUT = 1219,
    IDC_SCALE_PN = 1220,
    IDC_SCALE_JITTER = 1221,
    IDC_DEVICES = 1222,
    IDC_UPDATE_FIRMWARE = 1223,
    IDC_OVERLAPPED = 1224,
    IDC_CANCEL_CM_DRIFT = 1225,
    IDC_ATTENUATE_SPURS = 1226,
    IDC_EFC = 1227,
    IDC_WARNINGS_AS_ERRORS = 1228,
    IDC_OUTPUT_DECIMATION = 1229,
    IDC_INPUT_SPLITTER = 1230,
    IDC_MEASURE_SPECTRUM = 1231,
    IDC_SAVE_SCRIPT = 1232,
    IDC_CROSS_ADEV = 1233,
    IDC_AUTOSCALE_NOISE = 1234,
    IDC_INSTRUMENT_PICTURE = 200,
};

// The selection of "Run Until" that stops a run only by hand.
inline constexpr int RUN_UNTIL_MANUAL = 1;

// The acquisition dialog and its tab pages as control tables.
const DialogSpec& acq_dialog_spec();
// Pages 101 to 104 by tab, 0 to 3 in tab order.
const DialogSpec& tab_page_spec(int tab);
extern const char* const TAB_CAPTIONS[4];
