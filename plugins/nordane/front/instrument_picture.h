// The picture of the instrument on the acquisition dialog, drawn to the control's size.
#pragma once

struct UiDialog;
namespace gfx {
class Surface;
}

// A picture control's paint callback: the unit's front panel with its three inputs.
void paint_instrument_picture(UiDialog* dialog, int id, gfx::Surface& surface, void* user);
