// The plots in display order (model/plot_table.h) and the shell's development mode, which the
// frame renderer reads.
#pragma once

#include "model/plot_table.h"

// Development mode: set by start-up, defined here so that the renderer can read it.
extern bool dev_mode;
