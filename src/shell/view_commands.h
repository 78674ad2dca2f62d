// Commands that change how the loaded measurements are shown, or control the running
// acquisitions, without editing data: refresh, unzoom, zoom and scroll steps, the averaging
// window, heavy lines, the deferred trigger and the stop/repeat key. Main thread.
#pragma once

// Re-reads the graph extents of the drawn plots for the current view; with flag 0 a zoom of the
// current view goes, with flag set deviation traces only re-read their extents.
void refresh_extents(int flag);
void unzoom();
// Zoom and scroll steps of a zoomed or selected region in the views with a linear X axis.
void zoom_view_step(double x_steps, double y_steps);
void scroll_zoomed_view(int x_steps, int y_steps);

// The averaging-window ladder, in seconds.
inline constexpr int AVERAGING_STEPS = 48;
extern const double averaging_ladder[AVERAGING_STEPS];
void averaging_window_dialog();
void increase_averaging_window();
void decrease_averaging_window();
// Keeps an averaging window within 0 (per pixel) and the largest step.
void clamp_averaging_window();

void toggle_heavy_lines();
void trigger_deferred_acquisitions();
// Stops the running acquisition after asking; with none, repeats the last one.
void stop_or_repeat_acquisition();
