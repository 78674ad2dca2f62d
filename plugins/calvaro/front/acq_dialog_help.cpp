#include "calvaro/front/acq_dialog_help.h"

#include "calvaro/front/dialog_ids.h"
#include "core/dialog_help.h"
#include "core/dialog_items.h"
#include "platform/ui/dialog.h"

#include <iterator>

namespace {

constexpr int NOTES_LIMIT = 1023;
constexpr char SPUR_THRESHOLD_DEFAULT[] = "6.0";
constexpr int DRIFT_LIMIT_HZ = 5000;
constexpr double AMPLITUDE_LIMIT_DB = 3.0;

// Topics whose text is a printf format take these ids; the others are plain text.
constexpr int FORMATTED_NOTES = IDC_NOTES;

const HELP_TOPIC ACQ_TOPICS[] = {
    {id_ok, id_ok, "Start Measurement",
     "Press this button to accept the current measurement parameters and begin acquisition."},
    {id_cancel, id_cancel, "Cancel",
     "Press this button to return to Varnex without acquiring data.  Any changes made to the measurement "
     "parameters are discarded."},
    {IDC_TRACE, IDC_TRACE, "Caption",
     "An optional caption for the trace.  It appears beneath the graph when the Trace option of the "
     "Legend->Select menu is enabled, and it can be changed later with Edit->Trace properties."},
    {IDC_DURATION, IDC_DURATION_TYPE, "Duration",
     "For stability measurements, the total length of the phase record in seconds, minutes, hours or days.  It "
     "sets the length of a one-shot measurement, or the history kept when \"Run until\" is \"Manually "
     "terminated\".  The record holds the duration in seconds times the sample rate of the chosen bandwidth.  "
     "Its size is limited only by memory, but .VXM files of many millions of points are slow to load, save and "
     "process.\n\nFor noise measurements the duration only sets how long the measurement runs."},
    {IDC_CH_LABEL, IDC_CH_LABEL + 3, "Source Labels",
     "Labels for the signals at the four front-panel jacks.  They are meant for multichannel and "
     "three-cornered-hat measurements, where each source is named in the separated-variance chart."},
    {IDC_NOTES, IDC_NOTES, "Notes",
     "General notes about the measurement, such as test conditions or the reference used.  They appear beneath "
     "the graph when the Notes option of the legend is enabled, and can be edited later.\n\nUp to %d "
     "characters may be entered in this field."},
    {IDC_EXT_N, IDC_EXT_N, "External Frequency Conversion", nullptr},
    {IDC_EXT_LO, IDC_EXT_LO, "External Frequency Conversion", nullptr},
    {IDC_EXT_CONVERTER, IDC_EXT_CONVERTER, "External Frequency Conversion", nullptr},
    {IDC_RESTORE_DEFAULTS, IDC_RESTORE_DEFAULTS, "Restore Defaults",
     "Resets the fields of this dialog and of the additional options dialog to their default values.  The "
     "internal reference module's settings are not affected, and \"Overlapped acquisition\" and \"System "
     "power\" keep their current settings."},
    {IDC_SAVE_SCRIPT, IDC_SAVE_SCRIPT, "Save Script",
     "Saves all of the measurement parameters as a JavaScript file that Scripts->Run script... replays.  Such "
     "a file can be extended to automate further steps of a test.  See the instrument manual for details."},
    {IDC_MORE_OPTIONS, IDC_MORE_OPTIONS, "Additional Options",
     "Press this button to access additional options for measurement configuration, control, and "
     "performance."},
    {IDC_STOP_CONDITION, IDC_STOP_CONDITION, "Run Until",
     "A measurement can be stopped at any time with the Space bar (Acquire->Stop/Repeat).  \"Manually "
     "terminated or acquisition complete\" ends the measurement when the phase record is full.  \"Manually "
     "terminated\" runs indefinitely and scrolls a full record, which at high bandwidths or long durations can "
     "overrun the USB connection.  The default should normally be kept."},
    {IDC_RATE, IDC_RATE, "Measurement Bandwidth and Rate",
     "Chooses the noise-equivalent bandwidth and sample interval of stability measurements.  A lower bandwidth "
     "lowers the ADEV floor and the size of the record.  At 50 Hz and above a lower data rate can be chosen; "
     "the data are then decimated after phase detection and unwrapping.  The listed rates assume the default "
     "output decimation of 2:1.\n\nAt 5 Hz a warm-up of at least 10 minutes is recommended; 500 Hz and above "
     "suit drifting sources and transients.  The default, 50 Hz at 100 points per second, suits most uses."},
    {IDC_MEASURE_STABILITY, IDC_MEASURE_STABILITY, "Stability Measurements",
     "ADEV, HDEV, MDEV, TDEV, MTIE and phase- and frequency-difference traces, computed on a separate "
     "low-bandwidth path concurrently with the noise measurements.  Up to three devices can be measured "
     "against one reference.  Other plots stay usable while the measurement goes on."},
    {IDC_MEASURE_PM, IDC_MEASURE_PM, "Phase Noise Measurement",
     "Available when two inputs carrying one DUT have valid noise references; one DUT is measured at a time.  "
     "By default the DUT N jack is measured against the REFERENCE N jack, with two ADC channels per input for "
     "cross-correlation.  Independent references for each channel often improve the result (see the role "
     "list)."},
    {IDC_MEASURE_AM, IDC_MEASURE_AM, "AM Noise Measurement",
     "As for phase noise, AM noise needs two inputs of one DUT with valid noise references, and one DUT is "
     "measured at a time.  Splitters or dual references provide the cross-correlation."},
    {IDC_DEVICE, IDC_DEVICE, "Available Devices",
     "This dropdown control allows you to choose a 77300A to perform the requested measurement.  Individual "
     "units can execute concurrent measurements independently."},
    {IDC_CH_ENABLE, IDC_CH_ENABLE + 3, "Channel Enabled",
     "Tells whether a signal is present at each front-panel jack; disabled channels are not measured.  "
     "Stability measurements need at least one enabled channel with a separate stability reference; up to "
     "three DUT channels are measured at once, one trace each.  Cross-correlated noise measurements need the "
     "DUT on two enabled channels, each with its own noise reference.  Only one noise measurement runs at a "
     "time."},
    {IDC_CH_MODE, IDC_CH_ROUNDING + 3, "Frequency Measurement", nullptr},
    {IDC_CH_FSPEC, IDC_CH_FSPEC + 3, "Frequency Measurement", nullptr},
    {IDC_CH_SREF, IDC_CH_SREF + 3, "Stability Reference",
     "Each DUT channel of a stability measurement needs the jack of its reference.  By default DUT channel 3 "
     "is measured against reference channel 1.  More concurrent traces are available through \"Manual "
     "configuration\" or the multi-DUT roles.  Two independent channel pairs (the dual-reference roles, the "
     "cross-ADEV role or a manual set-up) lower the ADEV floor."},
    {IDC_CH_NREF, IDC_CH_NREF + 3, "Noise Reference",
     "Each DUT channel of a noise measurement needs a reference jack.  Typically one DUT drives two inputs "
     "through a splitter, with one or two references at the noise-reference jacks.  One noise measurement runs "
     "at a time."},
    {IDC_INTREF, IDC_INTREF, "Internal Reference",
     "With the optional dual-channel 100 MHz reference module (Option IR) fitted, opens its dialog: loop "
     "parameters, external source selection, calibration and firmware installation."},
};

constexpr char CONVERSION_TEXT[] =
    "By default results refer to the IF at the DUT input.  Giving the LO frequency of a mixer, or the N of a "
    "divider, normalises stability and noise results to the true DUT frequency: phase noise changes only with "
    "division, jitter and deviation results with both.  Only DUT channels are compensated, never reference "
    "channels.  With conversion in multitrace measurements, a DUT channel of one trace cannot be the reference "
    "of another.";

constexpr char FREQUENCY_TEXT[] =
    "\"Round to nearest\" rounds the frequency shown in the legend to a multiple of the given step (0.1 MHz by "
    "default) and bases the phase- and frequency-difference traces on it.  \"Specify\" shows the given "
    "frequency and computes the traces from it.  \"Equal to reference\" assumes the jack carries exactly the "
    "first reference's frequency.  The frequency count chart of DUT inputs is not affected, but a wrong, too "
    "coarse or too fine setting spoils the accuracy of the traces.";

const ROLE_HELP ROLES[8] = {
    {"Manual configuration",
     "Enables every channel and frequency field that the predefined roles grey out.  Changes made here are "
     "kept for this role until Restore defaults is pressed.",
     "Most users need not configure these fields by hand.  See the instrument manual's section on measurement "
     "roles and the help of the fields themselves.",
     207},
    {"Measure single DUT with single external reference",
     "The default role for instruments without Option IR.  Fit the front-panel SMA jumpers as shown, connect "
     "the DUT to the DUT jack and the reference to the REFERENCE jack.",
     "", 201},
    {"Measure single DUT with dual internal references",
     "The default role for instruments with Option IR.  Fit the jumpers as shown, connect the DUT to the DUT "
     "jack, and start the measurement after the warm-up.",
     "An external 10 MHz standard may be connected to the N-female REFERENCE jack; the 100 MHz output INT REF 1 "
     "then locks to it with a 100 s time constant by default.  \"Internal reference...\" configures the module.",
     202},
    {"Measure single DUT with dual external references",
     "Two independent references improve phase noise and ADEV.  Remove the jumpers from the CH 1 and CH 2 SMA "
     "inputs and connect the references to CH 1 IN and CH 2 IN.",
     "See the instrument manual and application note AN9141 on dual-reference measurements.", 203},
    {"Measure two DUTs with single reference",
     "Two stability plots against a common reference, from channels 3-1 and 4-1.  No noise measurement is "
     "made.  Either INT REF output may serve as the reference.",
     "The channel 1 reference may be connected straight to CH 1 IN, but the N-female REFERENCE input shields it "
     "from impedance changes at start-up.  Channel 2 is unused.",
     204},
    {"Measure three DUTs with single reference",
     "Three stability plots from channels 2-1, 3-1 and 4-1.  No noise measurement is made.  Either INT REF "
     "output may serve as the reference.",
     "", 205},
    {"Measure three independent DUTs (three-cornered hat)",
     "Three sources, each the DUT of one channel pair and the reference of another.  The separated xDEV traces "
     "appear with the Trace menu's N-cornered-hat option.  Cross-correlated AM and PM noise of the DUT at "
     "channels 3 and 4 is also acquired by default.",
     "See the instrument manual and application note AN9141.  Units with Option IR may do better with the "
     "dual internal references role.",
     206},
    {"Measure single DUT with cross ADEV statistics",
     "Single-DUT stability as with a single external reference, with cross ADEV computed from the channel pairs "
     "3-1 and 4-2 even when \"Always use cross ADEV when possible\" is off.",
     "Since that option is on by default this role is rarely needed.  See the cross-ADEV section of the "
     "instrument manual.",
     201},
};

const HELP_TOPIC OPTION_TOPICS[] = {
    {id_ok, id_ok, "Accept changes",
     "Press this button to accept the current parameters and return to the main acquisition dialog."},
    {id_cancel, id_cancel, "Discard changes",
     "Press this button to return to the acquisition dialog without changing any parameter."},
    {IDC_FFT_WINDOW, IDC_FFT_WINDOW, "FFT Window",
     "The default flat-top window (HFT95) measures spur amplitudes accurately but resolves offsets and close "
     "spurs less well.  The Hann window improves resolution at the cost of amplitude accuracy.  The choice has "
     "little effect on noise and jitter."},
    {IDC_ADC_CLOCK, IDC_ADC_CLOCK, "ADC Clock Frequency", nullptr},
    {IDC_AUTO_CLOCK, IDC_AUTO_CLOCK, "ADC Clock Frequency", nullptr},
    {IDC_SPUR_THRESHOLD, IDC_SPUR_THRESHOLD, "Spur Threshold",
     "Lines that exceed the nearby noise and its variance by this amount enter the spur table, with amplitudes "
     "corrected to their coherent power.  See Trace->Suppress spurs (Ctrl-s) and Trace->Mark spurs (Ctrl-m); "
     "Trace->Smooth noise traces (Ctrl-w) always suppresses spurs.\n\nThe default spur-detection threshold is "
     "%s dB."},
    {1012, 1012, "Decimation",
     "Specifies the decimation ratio of the baseband downconverter in the FPGA .bit file.  Most users will not "
     "need to alter this field."},
    {1031, 1034, "Noise Graph Properties", nullptr},
    {1063, 1063, "Noise Graph Properties", nullptr},
    {IDC_EDIT_SEGMENTS, IDC_EDIT_SEGMENTS, "Edit Segment Table",
     "Opens CURRENT_77300A_PN.TXT in the text editor.  The table describes the multistage decimator of the "
     "noise graphs: the offset ranges of its segments and the trade-offs between DC rejection, anti-aliasing, "
     "spur resolution, correlation time and processor load.  The default table is restored by selecting "
     "DEFAULT_77300A_PN.TXT."},
    {IDC_SELECT_TABLE, IDC_SELECT_TABLE, "Select Segment Table",
     "Chooses a .TXT decimator table, which is copied over CURRENT_77300A_PN.TXT.  Edits made with \"Edit "
     "segments\" are lost."},
    {1037, 1037, "Additional PN Gain",
     "A system correction added to every phase-noise point.  The default is 0.0 dB."},
    {1038, 1038, "Additional AM Gain", "A system correction added to every AM-noise point.  The default is 0.0 dB."},
    {IDC_UPDATE_FIRMWARE, IDC_UPDATE_FIRMWARE, "Update Firmware",
     "Chooses a .BIT file (FPGA configuration), a .FX2 file (USB controller firmware) or a .HEX file (firmware "
     "of the Option IR module's microcontroller) and uploads it.  No power cycle is needed."},
    {1042, 1042, "Bin Density",
     "The number and spacing of tau points: 1 gives one per decade, 2 two per octave, 4 the sequence 1-2-4, 5 "
     "the sequence 1-2-5, 10 ten per decade, and the default 29 every minor division.  Other values are spread "
     "evenly in log scale; above 29 little is gained.  It can be changed after acquisition with Edit->Trace "
     "properties, and is limited to 8 in the cross-ADEV role."},
    {1043, 1043, "Bin Threshold",
     "Bins with fewer phase values than this are not shown.  The default is 4; small changes matter little "
     "because the deviations are overlapped."},
    {1044, 1044, "Trace History",
     "Values above 1 record several deviation traces in sequence, drawn with rising saturation as they age "
     "(dynamic deviation)."},
    {1052, 1052, "Dither Level",
     "Optional input dither against spurs at very low noise levels: 0 none, 1 one FFT channel pair (the "
     "default), 2 both pairs, 3 gated dither on both pairs."},
    {1058, 1058, "Overlapped Acquisition",
     "Speeds up the convergence of the noise traces by reusing the data near the ends of the FFT window.  The "
     "overlap follows the window type and can be shown with the legend field \"Overlap %\".  It is off by "
     "default because of the processor load; frequent dropouts call for turning it, or unused measurements, "
     "off.  Restore defaults keeps this setting; the main program's reset-all-settings command clears it."},
    {1060, 1060, "Cancel Common-Mode Drift",
     "On by default.  Compensates slow drift of the ADC clock and so shortens the warm-up."},
    {1061, 1061, "Attenuate Instrument Spurs",
     "Uses the imaginary part of the cross spectrum to find and suppress the instrument's own spurs (typically "
     "below -120 dBc).  Real low-level spurs of the sources may also be hidden."},
    {1062, 1062, "Minimum Spur Offset",
     "Spurs below this offset are neither marked, suppressed nor listed.  It can be changed after acquisition; "
     "0.0 processes all spurs."},
    {IDC_WARNINGS_AS_ERRORS, IDC_WARNINGS_AS_ERRORS, "Treat Warnings as Errors",
     "Warnings are given when the input or reference frequency drifts by more than 10%% of the measurement "
     "bandwidth, or by more than %d Hz when stability measurements are off, and when an amplitude changes by "
     "more than +/- %.1f dB from the start.  With this option on, they end the measurement at once.  Drift is "
     "judged after drift cancellation."},
    {1066, 1066, "Output Decimation",
     "The rate at which phase-difference samples enter the record.  The default 2 gives the best rate for the "
     "chosen bandwidth and is assumed by the bandwidth list; larger values shrink long records, and 1 doubles "
     "the rate (500 Hz at 1000 points per second then yields 2,000 samples per second).  Below 2:1, without "
     "the noise-bandwidth clipping option, the first ADEV bin may be inaccurate."},
    {1081, 1081, "Cross Spectrum Estimator",
     "Chooses the biased positive estimator used to show the averaged cross spectrum on a logarithmic scale: "
     "the default I*I+Q*Q, or abs(I), or max(I,0+epsilon), trading convergence time against artefacts.\n\nSee "
     "the published literature on the cross-spectrum method for the estimators' properties."},
    {1086, 1086, "REF Splitter",
     "The type of splitter driving the reference inputs.  It refines only the reported reference amplitude.  "
     "The default is the internal active splitter."},
    {1087, 1087, "DUT Splitter",
     "The type of splitter driving the DUT inputs.  It refines only the reported DUT amplitude.  The default "
     "is the internal active splitter."},
    {IDC_MIN_SIGMA, IDC_AUTOSCALE_DEVIATION, "Stability Graph Properties",
     "With automatic expansion on, the deviation graph's scales follow the traces and the bound fields are "
     "disabled; otherwise the fields set the bounds.  Zoom by dragging; F5 (Display->Refresh) recomputes the "
     "extents."},
    {IDC_SYSTEM_POWER, IDC_SYSTEM_POWER, "System Power Plan",
     "Forces a power plan during the measurement and restores the previous one afterwards.  High performance "
     "is recommended, particularly after USB connection losses; \"Default\" changes nothing.  Restore defaults "
     "keeps this setting; the main program's reset-all-settings command resets it."},
    {1290, 1290, "Perform Cross ADEV Measurements when Possible",
     "Cross ADEV uses all four ADC channels in two- or three-channel stability measurements and lowers the "
     "floor.  It is always used in the cross-ADEV role and by default with two references.  It doubles the "
     "memory of the phase record and may show artefacts.  Trace->Show cross ADEV traces when available "
     "(Ctrl-j) toggles the display."},
    {1292, 1292, "Secondary Plots for Cross ADEV Measurements",
     "With cross ADEV the 3-1 record is primary and the 4-2 record secondary, both stored in one plot.  With "
     "this option the secondary record also gets a plot of its own.  Off by default."},
};

constexpr char ADC_CLOCK_TEXT[] =
    "\"Auto clock\" (on by default) programs the clock synthesiser at each start so as to minimise spurs at the "
    "applied DUT and reference frequencies.  Unchecked, a fixed clock frequency from 85 MHz to 130 MHz can be "
    "entered.  Meant for diagnostics.";

constexpr char NOISE_GRAPH_TEXT[] =
    "With automatic expansion off, these fields fix the extents of the noise plot (also editable with "
    "Edit->Trace properties).  With it on, they are minimum or initial bounds that grow with the traces.  Zoom "
    "by dragging.  Spurs beyond the right edge are neither marked nor listed.";

const HELP_TOPIC* find_topic(const HELP_TOPIC* topics, size_t count, int id)
{
    for (size_t i = 0; i < count; ++i)
        if (id >= topics[i].first_id && id <= topics[i].last_id)
            return &topics[i];
    return nullptr;
}

// The text of a topic whose entry holds none: the shared paragraphs.
const char* shared_text(int id)
{
    if (id == IDC_EXT_N || id == IDC_EXT_LO || id == IDC_EXT_CONVERTER)
        return CONVERSION_TEXT;
    if ((id >= IDC_CH_MODE && id <= IDC_CH_ROUNDING + 3) || (id >= IDC_CH_FSPEC && id <= IDC_CH_FSPEC + 3))
        return FREQUENCY_TEXT;
    if (id == IDC_ADC_CLOCK || id == IDC_AUTO_CLOCK)
        return ADC_CLOCK_TEXT;
    return NOISE_GRAPH_TEXT;
}

void show_role_pane(UiDialog* d)
{
    const ROLE_HELP* help = role_help(dialog_selection(d, IDC_ROLE));
    if (!help) {
        dialog_set_text(d, IDC_ROLE_TEXT_1, "");
        dialog_set_text(d, IDC_ROLE_TEXT_2, "");
        return;
    }
    dialog_set_text(d, IDC_HELP_TITLE, help->title);
    dialog_set_text(d, IDC_ROLE_TEXT_1, help->text_1);
    dialog_set_text(d, IDC_ROLE_TEXT_2, help->text_2);
    for (int id = IDC_DIAGRAM_FIRST; id <= IDC_DIAGRAM_LAST; ++id)
        if (id != help->diagram)
            dialog_show(d, id, false);
    dialog_show(d, help->diagram, true);
}

}  // namespace

const ROLE_HELP* role_help(int role)
{
    return role >= 0 && role < static_cast<int>(std::size(ROLES)) ? &ROLES[role] : nullptr;
}

void acq_dialog_help(void*, UiDialog* d, int id)
{
    if (dialog_is_dropped_down(d, IDC_ROLE) || id == IDC_ROLE) {
        if (dialog_is_enabled(d, IDC_HELP_TEXT)) {
            dialog_enable(d, IDC_HELP_TEXT, false);
            dialog_show(d, IDC_HELP_TEXT, false);
            for (int text : {IDC_ROLE_TEXT_1, IDC_ROLE_TEXT_2}) {
                dialog_enable(d, text, true);
                dialog_show(d, text, true);
            }
        }
        show_role_pane(d);
        return;
    }
    if (!dialog_is_enabled(d, IDC_HELP_TEXT)) {
        dialog_enable(d, IDC_HELP_TEXT, true);
        dialog_show(d, IDC_HELP_TEXT, true);
        for (int text : {IDC_ROLE_TEXT_1, IDC_ROLE_TEXT_2}) {
            dialog_enable(d, text, false);
            dialog_show(d, text, false);
        }
        for (int diagram = IDC_DIAGRAM_FIRST; diagram <= IDC_DIAGRAM_LAST; ++diagram)
            dialog_show(d, diagram, false);
    }
    const HELP_TOPIC* topic = find_topic(ACQ_TOPICS, std::size(ACQ_TOPICS), id);
    if (!topic)
        return;
    dialog_set_text(d, IDC_HELP_TITLE, topic->title);
    if (id == FORMATTED_NOTES)
        dlg_item_printf(d, IDC_HELP_TEXT, topic->text, NOTES_LIMIT);
    else
        dialog_set_text(d, IDC_HELP_TEXT, topic->text ? topic->text : shared_text(id));
}

void acq_options_dialog_help(void*, UiDialog* d, int id)
{
    const HELP_TOPIC* topic = find_topic(OPTION_TOPICS, std::size(OPTION_TOPICS), id);
    if (!topic || !dialog_has_control(d, IDC_HELP_TITLE))
        return;
    dialog_set_text(d, IDC_HELP_TITLE, topic->title);
    if (id == IDC_SPUR_THRESHOLD)
        dlg_item_printf(d, IDC_HELP_TEXT, topic->text, SPUR_THRESHOLD_DEFAULT);
    else if (id == IDC_WARNINGS_AS_ERRORS)
        dlg_item_printf(d, IDC_HELP_TEXT, topic->text, DRIFT_LIMIT_HZ, AMPLITUDE_LIMIT_DB);
    else
        dialog_set_text(d, IDC_HELP_TEXT, topic->text ? topic->text : shared_text(id));
}
