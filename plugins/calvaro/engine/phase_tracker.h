// Unwrapped phases of the instrument's I/Q streams: each sample's angle joins the running
// phase by its wrapped step from the last, plus the correction for the mixer's residual (the
// tuned frequency's error, as a phase per sample of that stream).
#pragma once

#include "calvaro/engine/run_monitor.h"

struct PHASE_TRACK {
    double previous = PHASE_NOT_VALID;
    double accumulated = 0;
};

// A step brought into -pi..pi.
double wrapped_step(double step);

// Narrowband: a track without a previous phase starts from the sample's angle (no step).
void track_narrowband(PHASE_TRACK& track, double phase, double correction);

// Wideband: a track without a previous phase marks its accumulated phase as not valid (the
// stream restarts); false then.
bool track_wideband(PHASE_TRACK& track, double phase, double correction);

// The residual's phase per sample of each stream: narrowband, wideband (ten times the
// narrowband rate) and stability output.
struct DDS_CORRECTIONS {
    double per_narrowband = 0;
    double per_wideband = 0;
    double per_stability = 0;
};

DDS_CORRECTIONS dds_corrections(double residual_hz, double narrowband_hz, double stability_hz);

inline constexpr double WIDEBAND_RATE_FACTOR = 10;
