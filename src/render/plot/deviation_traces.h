// The deviation traces of the deviation views: the valid bins of every trace window copied into
// frame arrays, and drawn as the current trace over its fading history with error bars.
#pragma once

#include <memory>
#include <vector>

#include "render/panes.h"
#include "render/plot/plot_state.h"

class BIN_ARRAY;

// Error bars are drawn for bins whose factor sqrt(N / M) reaches this.
inline constexpr double MIN_ERROR_BAR_FACTOR = 1.4142135623730951;

// Fills the set with one entry per window (current: the window being filled) from its leading
// bins whose deviation lies in 1e-20 .. 1e6; a window with fewer than two such bins gets no
// points. Widens the plot's decade extents when it autoscales its deviation axes and sets its
// deviation-ready flag. False when the arena runs out.
bool build_xdev_trace(PLOT_TRACES* traces, XDEV_TRACE_SET& set, BIN_ARRAY* const* windows, int n_windows, int current,
                      ARENA& arena);

// The same over an estimator's windows as the deviation tables hold them.
template <typename ARRAY>
bool build_xdev_trace(PLOT_TRACES* traces, XDEV_TRACE_SET& set, const std::vector<std::unique_ptr<ARRAY>>& windows,
                      int current, ARENA& arena)
{
    const int n = static_cast<int>(windows.size());
    BIN_ARRAY** arrays = frame_array<BIN_ARRAY*>(arena, n);
    if (!arrays)
        return false;
    for (int i = 0; i < n; ++i)
        arrays[i] = windows[static_cast<size_t>(i)].get();
    return build_xdev_trace(traces, set, arrays, n, current, arena);
}

// Draws a plot's windows in the deviation view: the history windows in colours fading from the
// trace colour of the display position towards its pale colour with their age, the error bars
// (INI_xDEV_bars) and the current window, whose drawn rows go into columns.
void draw_trace_set(PLOT_STATE* state, int display_position, PLOT_TRACES* traces, const XDEV_TRACE_SET& set,
                    unsigned style, double* columns, ARENA& arena);

// The colour of a history window of the given age (1 .. n - 1) among n windows: the trace
// colour moved (age + 1) / max(n, 4) of the way to the pale colour, channel by channel.
uint32_t history_colour(uint32_t base, uint32_t pale, int age, int n_windows);

// While it lives, with INI_clip_xDEV on and a positive noise bandwidth, the graph's left clip
// edge stands at the column of tau = 0.5 / ENBW, so that nothing of a plot is drawn at shorter
// tau. The previous clip comes back at its end.
class BANDWIDTH_CLIP {
public:
    explicit BANDWIDTH_CLIP(double enbw);
    ~BANDWIDTH_CLIP();
    BANDWIDTH_CLIP(const BANDWIDTH_CLIP&) = delete;
    BANDWIDTH_CLIP& operator=(const BANDWIDTH_CLIP&) = delete;

private:
    KWL_PANE clip;
    KWL_PANE* previous = nullptr;
    bool active = false;
};

// Whether the block is registered as one of the N-cornered hat's source pairs.
bool is_hat_pair(const PLOT_STATE* state, const PLOT_TRACES* traces);

// The deviation of each source the N-cornered hat resolved, source k in the trace colour of
// display position k; points without a deviation are left out.
void draw_hat_traces(PLOT_STATE* state, ARENA& arena);
