// Settings that the deviation estimators read while they compute. They are process variables:
// the settings table binds them by address, the toggle commands flip them.
#pragma once

// Bins with fewer than two terms per tau multiple (n / m < 2) stay out of the trace extremes.
extern bool INI_trunc_xDEV;
// MTIE stops growing after the first 10,000 points of a window and keeps what it computed.
extern bool INI_MTIE_10K;

// Points of a window that MTIE processes while INI_MTIE_10K is on.
inline constexpr int MTIE_LIMITED_POINTS = 10000;
