// The hover help of the acquisition dialog and its pages: a title and a paragraph per control.
#include "nordane/front/acq_context.h"
#include "nordane/front/acq_dialog.h"
#include "nordane/front/acq_dialog_controls.h"

#include "core/dialog_help.h"
#include "core/dialog_items.h"

#include <iterator>

namespace {

constexpr const char* DEFAULT_SPUR_THRESHOLD = "6.0";

const HELP_TOPIC TOPICS[] = {
    {id_ok, id_ok, "Start Measurement", "Starts the measurement with the settings shown."},
    {id_cancel, id_cancel, "Cancel", "Closes this dialog without starting a measurement."},
    {IDC_CAPTION, IDC_CAPTION, "Caption", "The caption of the traces this measurement produces."},
    {IDC_DURATION, IDC_DURATION_TYPE, "Duration",
     "How long the phase record runs, in seconds, minutes, hours or days. The measurement stops when "
     "the record is full unless 'Run Until' says it stops only by hand."},
    {IDC_FFT_WINDOW, IDC_FFT_WINDOW, "FFT Window",
     "The window applied to each FFT frame of the noise measurement. Flat top reads discrete spurs "
     "accurately; Hann resolves close-in noise better."},
    {IDC_ADC_CLOCK, IDC_ADC_CLOCK, "ADC Clock Frequency",
     "The nominal frequency of the instrument's sample clock in Hz. It is set from the instrument's "
     "option codes when the instrument is chosen."},
    {IDC_SPUR_THRESHOLD, IDC_SPUR_THRESHOLD, "Spur Threshold", nullptr},
    {IDC_FPGA_DECIMATION, IDC_FPGA_DECIMATION, "Decimation",
     "The decimation ratio of the instrument's baseband downconverter. The sample rate is the ADC clock "
     "divided by this ratio."},
    {IDC_FFT_0, IDC_FFT_1, "Noise Measurement Channels",
     "The ADC channels of the two cross-correlated noise channels: one ADC index, or the difference "
     "'a-b' of two."},
    {IDC_STABILITY_CH, IDC_STABILITY_CH, "Stability Measurement Channels",
     "The phase differences measured for stability, as 'a-b' pairs of ADC channels separated by commas "
     "(at most four)."},
    {IDC_REF_FREQ, IDC_REF_FREQ, "Reference Frequency",
     "The frequency of the reference in Hz. With 'Measure' checked it is measured before the run."},
    {IDC_AUTO_REF, IDC_AUTO_REF, "Reference Frequency",
     "The frequency of the reference in Hz. With 'Measure' checked it is measured before the run."},
    {IDC_DUT_FREQ, IDC_DUT_FREQ, "Phase Noise / Jitter Scaling Options",
     "The frequency of the device under test before any multiplication or division. With 'Use Input "
     "Freq' checked the device under test is the input itself."},
    {IDC_AUTO_DUT, IDC_AUTO_DUT, "Phase Noise / Jitter Scaling Options",
     "The frequency of the device under test before any multiplication or division. With 'Use Input "
     "Freq' checked the device under test is the input itself."},
    {IDC_INPUT_FREQ, IDC_INPUT_FREQ, "Input Frequency",
     "The frequency of the input in Hz. With 'Measure' checked it is measured before the run."},
    {IDC_AUTO_INPUT, IDC_AUTO_INPUT, "Input Frequency",
     "The frequency of the input in Hz. With 'Measure' checked it is measured before the run."},
    {IDC_REF_CH, IDC_REF_CH, "Reference Channel Specification",
     "The ADC channels, separated by commas, that carry the reference; the others carry inputs."},
    {IDC_CH0_LABEL, IDC_CH2_LABEL, "Source Labels", "The names the traces give the sources at Ch 0, Ch 1 and Ch 2."},
    {IDC_NOTES, IDC_NOTES, "Additional Notes", "Notes kept with the measurement."},
    {IDC_RESTORE_DEFAULTS, IDC_RESTORE_DEFAULTS, "Restore Defaults",
     "Sets every field back to its default, except 'Overlapped Acquisition'."},
    {IDC_GRAPH_TOP, IDC_GRAPH_RIGHT, "Noise Graph Properties",
     "The limits of the noise graphs: top and bottom in dBc/Hz, left and right offsets in Hz."},
    {IDC_AUTOSCALE_NOISE, IDC_AUTOSCALE_NOISE, "Noise Graph Properties",
     "The limits of the noise graphs: top and bottom in dBc/Hz, left and right offsets in Hz. When "
     "checked, the limits widen automatically to show every point."},
    {IDC_EDIT_SEGMENT_TABLE, IDC_EDIT_SEGMENT_TABLE, "Edit Segment Table",
     "Opens the current segment table, which divides the offset range into FFT segments, in the text editor."},
    {IDC_SELECT_SEGMENT_TABLE, IDC_SELECT_SEGMENT_TABLE, "Select Segment Table",
     "Copies a segment table of your choice over the current one."},
    {IDC_PN_GAIN, IDC_PN_GAIN, "Additional PN Gain", "Decibels added to every phase-noise point."},
    {IDC_AM_GAIN, IDC_AM_GAIN, "Additional AM Gain", "Decibels added to every AM-noise point."},
    {IDC_BIN_DENSITY, IDC_BIN_DENSITY, "Bin Density", "How densely the tau points of the deviation plots are spaced."},
    {IDC_BIN_THRESHOLD, IDC_BIN_THRESHOLD, "Bin Threshold",
     "The fewest phase values a deviation bin needs before it is shown."},
    {IDC_TRACE_HISTORY, IDC_TRACE_HISTORY, "Trace History", "How many earlier deviation traces stay on the graph."},
    {IDC_RUN_UNTIL, IDC_RUN_UNTIL, "Run Until",
     "Whether the measurement stops when its record is full or only when you stop it."},
    {IDC_MEASUREMENT_BW, IDC_MEASUREMENT_BW, "Measurement Bandwidth",
     "The bandwidth of the stability measurement, which sets the rate of its phase samples."},
    {IDC_MEASURE_STABILITY, IDC_MEASURE_AM, "Available Measurements", "The measurements this run makes."},
    {IDC_MEASURE_SPECTRUM, IDC_MEASURE_SPECTRUM, "Available Measurements", "The measurements this run makes."},
    {IDC_SCALE_PN, IDC_SCALE_PN, "Scale PN ...",
     "Raises the phase-noise trace by 20 log10 of the ratio of the DUT frequency to the input frequency."},
    {IDC_SCALE_JITTER, IDC_SCALE_JITTER, "Scale Jitter ...",
     "Uses the DUT frequency for jitter and carrier-to-noise figures."},
    {IDC_DEVICES, IDC_DEVICES, "Available Devices",
     "The instruments attached, those a run holds marked (In use). Choose a free one to measure with."},
    {IDC_UPDATE_FIRMWARE, IDC_UPDATE_FIRMWARE, "Update Firmware",
     "Loads an FPGA (.BIT) or controller (.FX2) firmware file into the chosen instrument."},
    {IDC_OVERLAPPED, IDC_OVERLAPPED, "Overlapped Acquisition",
     "Overlaps successive FFT frames, which lowers the variance of the noise estimates for the same "
     "measurement time."},
    {IDC_CANCEL_CM_DRIFT, IDC_CANCEL_CM_DRIFT, "Cancel Common-Mode Drift",
     "Compensates the slow drift of the instrument's sample clock."},
    {IDC_ATTENUATE_SPURS, IDC_ATTENUATE_SPURS, "Attenuate Instrument Spurs",
     "Suppresses the instrument's own spurs, recognised in the imaginary part of the cross spectrum."},
    {IDC_EFC, IDC_EFC, "Initial ADC Clock EFC",
     "The first 8-bit tuning word of the sample-clock oscillator; each step moves the clock by about 2 Hz."},
    {IDC_WARNINGS_AS_ERRORS, IDC_WARNINGS_AS_ERRORS, "Treat Warnings as Errors", nullptr},
    {IDC_OUTPUT_DECIMATION, IDC_OUTPUT_DECIMATION, "Output Decimation",
     "How many phase samples make one point of the phase record."},
    {IDC_INPUT_SPLITTER, IDC_INPUT_SPLITTER, "Input Splitter Correction",
     "Adds 3 dB to the Ch 0 and Ch 2 amplitudes for the internal splitter."},
    {IDC_SAVE_SCRIPT, IDC_SAVE_SCRIPT, "Save Measurment", "Saves a measurement script that starts a run with these settings."},
    {IDC_CROSS_ADEV, IDC_CROSS_ADEV, "Enable Cross ADEV Support",
     "Computes cross statistics from two stability expressions."},
};

}  // namespace

void control_help_text(void* user, UiDialog*, int control_id)
{
    const ACQ_DIALOG& state = *static_cast<const ACQ_DIALOG*>(user);
    // The focus inside a page shows as the tab control's: explain the page's control.
    if (control_id == IDC_TABS && state.visible_page())
        control_id = dialog_focus_id(state.visible_page());
    for (const HELP_TOPIC& topic : TOPICS) {
        if (control_id < topic.first_id || control_id > topic.last_id)
            continue;
        dialog_set_text(state.dialog, HELP_TITLE_ID, topic.title);
        if (control_id == IDC_SPUR_THRESHOLD)
            dlg_item_printf(state.dialog, HELP_TEXT_ID,
                            "How far, in dB, a discrete line must rise above the nearby noise to enter the spur "
                            "table. The default spur-detection threshold is %s dB.",
                            DEFAULT_SPUR_THRESHOLD);
        else if (control_id == IDC_WARNINGS_AS_ERRORS)
            dlg_item_printf(state.dialog, HELP_TEXT_ID,
                            "Ends the run as an error when a warning condition occurs: a drift above 5000 Hz while "
                            "stability is not measured, a channel amplitude changing by more than +/- %.1lf dB "
                            "after the start, or an initial ADC clock estimate more than 300 Hz from an "
                            "explicitly given reference.",
                            state.context.limits.max_level_change_db);
        else
            dialog_set_text(state.dialog, HELP_TEXT_ID, topic.text);
        return;
    }
}
