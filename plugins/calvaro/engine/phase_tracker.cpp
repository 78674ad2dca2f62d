#include "calvaro/engine/phase_tracker.h"

#include <cmath>
#include <numbers>

double wrapped_step(double step)
{
    while (step > std::numbers::pi) {
        step -= 2 * std::numbers::pi;
    }
    while (step < -std::numbers::pi) {
        step += 2 * std::numbers::pi;
    }
    return step;
}

void track_narrowband(PHASE_TRACK& track, double phase, double correction)
{
    if (track.previous == PHASE_NOT_VALID) {
        track.previous = phase;
    }
    track.accumulated += wrapped_step(phase - track.previous) + correction;
    track.previous = phase;
}

bool track_wideband(PHASE_TRACK& track, double phase, double correction)
{
    const bool valid = track.previous != PHASE_NOT_VALID;
    if (valid) {
        track.accumulated += wrapped_step(phase - track.previous) + correction;
    } else {
        track.accumulated = PHASE_NOT_VALID;
    }
    track.previous = phase;
    return valid;
}

DDS_CORRECTIONS dds_corrections(double residual_hz, double narrowband_hz, double stability_hz)
{
    const double radians = residual_hz * 2 * std::numbers::pi;
    return {radians / narrowband_hz, radians / (narrowband_hz * WIDEBAND_RATE_FACTOR), radians / stability_hz};
}
