// Runs of the built Nordane plug-in in the real host against the simulated 6640A.
#pragma once

#include "instrument_harness.h"

inline constexpr SIMULATED_INSTRUMENT SIMULATED_NORDANE = {
    NORDANE_VXL_PATH, "Nordane.vxl", "Corvane Design Nordane ...", "Nordane 6640A", "nordane", "VARNEX_SIM_NORDANE",
    "CURRENT_NORDANE_PN.TXT"};

class NordaneHost : public InstrumentHost {
 protected:
  NordaneHost() : InstrumentHost(SIMULATED_NORDANE) {}
};
