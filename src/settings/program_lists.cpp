#include "settings/program_lists.h"

double noise_markers[NOISE_MARKER_COUNT] = {};
