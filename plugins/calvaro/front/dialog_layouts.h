// The Calvaro plug-in's dialog layouts: every control with its id, kind, caption and place.
#pragma once

#include "platform/ui/dialog.h"

inline constexpr char ACQ_DIALOG_TITLE[] = "Acquire data from Brisvale 77300A";

const DialogSpec& acq_dialog_layout();
// "Options and preferences", or with debug "Debug/development options".
const DialogSpec& options_dialog_layout(bool debug);
const DialogSpec& intref_config_layout();
const DialogSpec& intref_calibration_layout();
const DialogSpec& intref_autocal_layout();
