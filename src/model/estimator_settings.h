// What the deviation estimators read of the settings: INI_trunc_xDEV (bins with n / m < 2 stay out
// of the trace extremes) and INI_MTIE_10K (MTIE keeps what it computed from the first points).
#pragma once

#include "settings/settings.h"

// Points of a window that MTIE processes while INI_MTIE_10K is on.
inline constexpr int MTIE_LIMITED_POINTS = 10000;
