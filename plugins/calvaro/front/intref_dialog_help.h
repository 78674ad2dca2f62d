// What the internal reference module's configuration and calibration dialogs say about the
// control under the pointer.
#pragma once

struct UiDialog;

// The configuration dialog's hover-help callback (user unused).
void intref_config_help(void* user, UiDialog* dialog, int control_id);

// The calibration dialog's help; its tuning-voltage paragraphs quote the tuning sensitivities in
// Hz per volt of INT REF 1, INT REF 2 and the atomic standard.
void intref_calibration_help(UiDialog* dialog, int control_id, const double (&hz_per_volt)[3]);
