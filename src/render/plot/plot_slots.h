// The plots in display order (model/plot_table.h) and the shell's development mode, which the
// frame renderer reads.
#pragma once

#include "model/plot_table.h"

#include <cstdint>

// Development mode of the shell: set at start-up, read by the renderer.
extern uint8_t dev_mode;
