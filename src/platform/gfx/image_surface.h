// The Qt back-end of the drawing surfaces: QPainter on a QImage at 96 pixels per inch.
#pragma once

#include "platform/gfx/surface.h"

namespace gfx {

// A surface of the given size, every pixel transparent black; null when a side is below 1.
// Creates the Qt GUI application object first when the process has none.
std::unique_ptr<Surface> make_image_surface(int width, int height);

// A surface holding the decoded PNG image; null when the data is not a PNG image.
std::unique_ptr<Surface> decode_png(const uint8_t* data, size_t size);

// The factory of image surfaces.
SurfaceFactory image_surface_factory();

}  // namespace gfx
