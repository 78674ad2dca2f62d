// The spot and integration cursor positions dialog. Main thread.
#pragma once

// Clamps the settings, runs the dialog and clamps them again.
void cursor_positions_dialog();
// Keeps the cursor settings in their ranges; the integration limits in order.
void clamp_cursor_settings();
