// The console of the script that drives the selected plot, drawn over the graph: a title box with
// the script's name and the keys that control it, and the 24 lines the script writes, or the last
// of them that fit in a smaller box.
#pragma once

struct PLOT_STATE;

inline constexpr char NO_SCRIPT_TITLE[] = "No active script";
inline constexpr char SCRIPT_SUBTITLE[] = "F11: Toggle window   F12: Stop script";
inline constexpr char NO_SCRIPT_SUBTITLE[] = "F11: Toggle window";

// Draws on console_pane and console_text_pane when the selected plot shows its console. Fills
// an empty title and subtitle of the plot's run owner.
void draw_script_console(PLOT_STATE* ps);
