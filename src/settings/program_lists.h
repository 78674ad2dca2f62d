// The noise markers: the program list that the settings file keeps, the graph tables draw and
// the graph's mouse commands edit.
#pragma once

inline constexpr int NOISE_MARKER_COUNT = 10;
// Noise-marker offsets in Hz; a slot below NOISE_MARKER_MIN_HZ (settings_lists.h) is free.
extern double noise_markers[NOISE_MARKER_COUNT];
