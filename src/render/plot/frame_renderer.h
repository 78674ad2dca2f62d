// render_frame: composes the whole plot window into the off-screen frame (frame_window and its
// panes); the caller blits it afterwards. Main thread only.
#pragma once

#include <string>

struct PLOT_STATE;

// Flag bits of a frame.
inline constexpr int FRAME_STATUS_LINE = 0x01;      // status line at the bottom
inline constexpr int FRAME_TRIANGLE_CURSOR = 0x02;  // triangle at the selected plot's legend row
inline constexpr int FRAME_PROGRESS = 0x04;         // progress lines and status hints
inline constexpr int FRAME_SELECTION = 0x08;        // the stored selection, dashed
inline constexpr int FRAME_READOUT = 0x10;          // cursor readout under the pointer
inline constexpr int FRAME_CONSOLE = 0x20;          // the script console overlay
inline constexpr int FRAME_ALL = 0x3F;              // the frame timer's frames
inline constexpr int FRAME_DRAG = 0x13;             // while a zoom rectangle is dragged

void render_frame(PLOT_STATE* ps, int flags);

// The window title the last frame set.
const std::string& current_window_title();
