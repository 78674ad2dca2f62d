// The plots in display order (model/plot_table.h) and the program's development mode, which the
// frame renderer reads.
#pragma once

#include "model/development_mode.h"
#include "model/plot_table.h"
