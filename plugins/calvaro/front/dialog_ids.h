// Control ids of the Calvaro plug-in's dialogs: the acquisition dialog, the options dialogs and
// the internal reference module's configuration, calibration and automatic calibration dialogs.
#pragma once

// The help pane shared by the dialogs that have one.
inline constexpr int IDC_HELP_TITLE = 1016;
inline constexpr int IDC_HELP_TEXT = 1027;

// Acquisition dialog.
inline constexpr int IDC_TRACE = 1000;
inline constexpr int IDC_DURATION = 1006;
inline constexpr int IDC_DURATION_TYPE = 1007;
inline constexpr int IDC_CH_LABEL = 1022;          // + row
inline constexpr int IDC_NOTES = 1028;
inline constexpr int IDC_EXT_N = 1029;
inline constexpr int IDC_RESTORE_DEFAULTS = 1030;
inline constexpr int IDC_SAVE_SCRIPT = 1040;
inline constexpr int IDC_MORE_OPTIONS = 1041;
inline constexpr int IDC_STOP_CONDITION = 1045;
inline constexpr int IDC_RATE = 1046;
inline constexpr int IDC_MEASURE_STABILITY = 1049;
inline constexpr int IDC_MEASURE_PM = 1050;
inline constexpr int IDC_MEASURE_AM = 1051;
inline constexpr int IDC_DEVICE = 1057;
inline constexpr int IDC_EXT_LO = 1064;
inline constexpr int IDC_EXT_CONVERTER = 1079;
inline constexpr int IDC_CH_ENABLE = 1082;         // + row
inline constexpr int IDC_CH_MODE = 1088;           // + row
inline constexpr int IDC_CH_ROUNDING = 1092;       // + row
inline constexpr int IDC_CH_MHZ = 1096;            // + row
inline constexpr int IDC_CH_SREF = 1100;           // + row
inline constexpr int IDC_CH_FSPEC = 1104;          // + row
inline constexpr int IDC_CH_NREF = 1108;           // + row
inline constexpr int IDC_ROLE = 1112;
inline constexpr int IDC_HEAD_LABEL = 1113;
inline constexpr int IDC_HEAD_NREF = 1114;
inline constexpr int IDC_HEAD_SREF = 1115;
inline constexpr int IDC_HEAD_FREQ = 1120;
inline constexpr int IDC_EXT_N_LABEL = 1125;
inline constexpr int IDC_RATE_LABEL = 1131;
inline constexpr int IDC_EXT_LO_LABEL = 1145;
inline constexpr int IDC_EXT_LO_UNIT = 1146;
inline constexpr int IDC_DEBUG_BUTTON = 1190;
inline constexpr int IDC_EXT_USING = 1199;
inline constexpr int IDC_INTREF = 1202;
inline constexpr int IDC_ROLE_TEXT_1 = 1306;
inline constexpr int IDC_ROLE_TEXT_2 = 1307;
inline constexpr int IDC_PICTURE_FRAME = 200;
inline constexpr int IDC_DIAGRAM_FIRST = 201;      // 201 to 207
inline constexpr int IDC_DIAGRAM_LAST = 207;

// The range of ids whose states apply_pending_states switches.
inline constexpr int PENDING_FIRST_ID = 1000;
inline constexpr int PENDING_LAST_ID = 1318;

// Options dialogs.
inline constexpr int IDC_FFT_WINDOW = 1008;
inline constexpr int IDC_ADC_CLOCK = 1010;
inline constexpr int IDC_SPUR_THRESHOLD = 1011;
inline constexpr int IDC_EDIT_SEGMENTS = 1035;
inline constexpr int IDC_SELECT_TABLE = 1036;
inline constexpr int IDC_UPDATE_FIRMWARE = 1039;
inline constexpr int IDC_WARNINGS_AS_ERRORS = 1065;
inline constexpr int IDC_AUTO_CLOCK = 1076;
inline constexpr int IDC_ADC_CLOCK_LABEL = 1143;
inline constexpr int IDC_ADC_CLOCK_UNIT = 1144;
inline constexpr int IDC_MIN_SIGMA = 1278;         // 1278 to 1281: the deviation graph limits
inline constexpr int IDC_MAX_TAU = 1281;
inline constexpr int IDC_AUTOSCALE_DEVIATION = 1282;
inline constexpr int IDC_LIMIT_LABEL_FIRST = 1283; // 1283 to 1288
inline constexpr int IDC_LIMIT_LABEL_LAST = 1288;
inline constexpr int IDC_SYSTEM_POWER = 1289;

// Internal reference configuration dialog.
inline constexpr int IDC_IR1_REFERENCE = 1204;
inline constexpr int IDC_IR1_STATUS = 1205;
inline constexpr int IDC_IR1_MODE = 1206;
inline constexpr int IDC_EXT10_TIME = 1207;
inline constexpr int IDC_EXT10_DAMPING = 1208;
inline constexpr int IDC_EXT10_STATUS = 1210;
inline constexpr int IDC_CSAC_TIME = 1211;
inline constexpr int IDC_CSAC_DAMPING = 1212;
inline constexpr int IDC_CSAC_POWER = 1214;
inline constexpr int IDC_CSAC_STATUS = 1216;
inline constexpr int IDC_PPS_P = 1217;
inline constexpr int IDC_PPS_I = 1218;
inline constexpr int IDC_PPS_DAMPING = 1219;
inline constexpr int IDC_PPS_DAC_GAIN = 1220;
inline constexpr int IDC_PPS_STATUS = 1221;
inline constexpr int IDC_IR2_REFERENCE = 1222;
inline constexpr int IDC_IR2_STATUS = 1223;
inline constexpr int IDC_IR2_MODE = 1224;
inline constexpr int IDC_IR1_TIME = 1225;
inline constexpr int IDC_IR1_DAMPING = 1226;
inline constexpr int IDC_APPLY = 1229;
inline constexpr int IDC_PPS_FREQ_ERR = 1231;
inline constexpr int IDC_PPS_HEALTH = 1232;
inline constexpr int IDC_WARM_START = 1233;
inline constexpr int IDC_COLD_START = 1234;
inline constexpr int IDC_OPTIONS_GROUP = 1235;
inline constexpr int IDC_TERMINAL_MODE = 1236;
inline constexpr int IDC_TERMINAL_IN = 1237;
inline constexpr int IDC_TERMINAL_OUT = 1238;
inline constexpr int IDC_TERMINAL_SEND = 1239;
inline constexpr int IDC_TERMINAL_HELP = 1240;
inline constexpr int IDC_IR1_ERROR = 1241;
inline constexpr int IDC_IR2_ERROR = 1242;
inline constexpr int IDC_LOCK_ALERTS = 1243;
inline constexpr int IDC_TERMINAL_CLEAR = 1244;
inline constexpr int IDC_ENABLE_OUTPUTS = 1277;
inline constexpr int IDC_CALIBRATION = 1294;
inline constexpr int IDC_CSAC_GROUP = 1309;        // 1309 to 1314: the atomic standard's group

// Internal reference calibration dialog: three groups of six controls from these bases.
inline constexpr int IDC_CAL_IR1 = 1250;
inline constexpr int IDC_CAL_IR2 = 1260;
inline constexpr int IDC_CAL_STD = 1270;
inline constexpr int CAL_DAC = 1;       // "DAC voltage"
inline constexpr int CAL_VALUE = 2;     // "Cal value"
inline constexpr int CAL_HISTORY = 3;
inline constexpr int CAL_STORE = 4;     // "Store user cal"
inline constexpr int CAL_RECALL_USER = 5;
inline constexpr int CAL_RECALL_FACT = 6;
inline constexpr int IDC_AUTO_CAL = 1291;

// Automatic calibration dialog.
inline constexpr int IDC_AUTOCAL_PROGRESS = 1295;
inline constexpr int IDC_AUTOCAL_MESSAGE = 1296;
