// What the graph is told when the measurement view, or what a zoom shows, changes. Main thread.
#pragma once

// Drops a zoom rectangle being dragged on the graph; false when none was.
bool drop_rectangle_drag();

// A zoom in effect takes its vertical range again on the next frame.
void mark_zoom_view_changed();

// Shows the view of the letter (view_letters.h), unchecked: a zoom rectangle being dragged
// belongs to the old view and is dropped, and a zoom in effect is told of the change.
void switch_measurement_view(int letter);
