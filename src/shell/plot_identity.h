// What identifies a loaded plot across a modal dialog: while the dialog is open, timer events
// run scripts that may close the plot or load another measurement into its slot.
#pragma once

#include <cstdint>
#include <string>

#include "model/source.h"

struct PLOT_IDENTITY {
    const SOURCE* plot = nullptr;
    std::string path;
    uint64_t revision = 0;   // of record 0; 0 without one

    static PLOT_IDENTITY of(const SOURCE& plot)
    {
        return {&plot, plot.path, plot.P[0] ? plot.P[0]->revision : 0};
    }
    // The slot still holds the same measurement, loaded, its record not replaced.
    bool same_as(const SOURCE* now) const { return now == plot && now && now->in_use && of(*now) == *this; }
    bool operator==(const PLOT_IDENTITY&) const = default;
};
