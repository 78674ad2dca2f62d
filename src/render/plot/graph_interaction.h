// The mouse on the graph: clicks place the spot cursor or toggle noise markers, drags zoom or
// select, Ctrl-clicks set the noise-integration limits, the right button aborts, deselects or
// unzooms, and the middle button pans. The handlers only change state (PLOT_STATE, the spot and
// integration settings, the noise markers); the frame renderer draws the result. Main thread.
//
// Handlers take the pointer in client coordinates of the main window and return true when the
// graph must be redrawn. Shift and Ctrl are read from the keyboard (kwl_key_held).
#pragma once

#include "render/window_layer.h"
#include "settings/program_lists.h"   // noise_markers

struct PLOT_STATE;
class SOURCE;

// Left press, left movement while held, left release.
bool plot_mouse_down(PLOT_STATE* ps, int x, int y);
bool plot_mouse_move(PLOT_STATE* ps, int x, int y);
bool plot_click(PLOT_STATE* ps, int x, int y);
// Right press and right release (the upper integration limit after a Ctrl + right press).
bool plot_right_press(PLOT_STATE* ps, int x, int y);
bool plot_place_integration_limit(PLOT_STATE* ps, int x, int y);
// Middle-button pan by the pointer's movement since the previous poll.
bool plot_drag_view(PLOT_STATE* ps, int dx, int dy);

// The main window's mouse events turned into the handlers above, as the main loop's polling of
// the buttons would call them: a middle press abandons a rectangle, a movement with the middle
// button held inside the graph pans. Keeps the pointer position (plot_pointer_x/y) for the
// readout. Returns true when the graph must be redrawn.
bool plot_mouse_event(PLOT_STATE* ps, const KWL_MESSAGE& event);
extern int plot_pointer_x;
extern int plot_pointer_y;

// Keyboard scrolling and zooming of a zoom or selection in the views with a linear X axis.
bool plot_scroll_view(PLOT_STATE* ps, double dx, double dy);
bool plot_zoom_step(PLOT_STATE* ps, double dx, double dy);

// False in the phase and frequency views while the Y axis is locked.
bool plot_y_unlocked();
// Unzooms; also used by the frame renderer when no plot is loaded.
void reset_selection(PLOT_STATE* ps);

// Adds a noise marker (graph_tables.h) at the offset, or removes the one there; false when no
// slot is free.
bool toggle_noise_marker(double offset_hz);
int find_noise_marker(double offset_hz);

// Offers to show the "Spot Cursor" legend field when it is not a column.
void offer_spot_cursor_field();

// The index range of the plot's phase record that the selection (or, without one, the shown
// span) covers, for the editing and export commands. False without a record or outside the
// phase and frequency views.
bool plot_selection_to_record_range(PLOT_STATE* ps, SOURCE* source, int* first, int* last);

// The drag rectangle follows the pointer (graph coordinates); the finished rectangle zooms or
// selects.
void update_drag(PLOT_STATE* ps, int x, int y);
void finish_zoom(PLOT_STATE* ps);
