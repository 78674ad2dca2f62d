// Runs of the built Calvaro plug-in in the real host against the simulated 77300A.
#pragma once

#include "instrument_harness.h"

inline constexpr SIMULATED_INSTRUMENT SIMULATED_CALVARO = {
    CALVARO_VXL_PATH, "Calvaro_64.vxl", "Brisvale 77300A ...", "Brisvale 77300A", "calvaro", "VARNEX_SIM_CALVARO",
    "CURRENT_77300A_PN.TXT"};
