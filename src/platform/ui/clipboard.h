// The system clipboard, for images. GUI thread (a call from another thread is run there).
#pragma once

#include <cstdint>
#include <vector>

namespace gfx {
class Surface;
}

// Puts the whole surface on the clipboard as an image, transparent pixels over opaque black.
// False when the clipboard did not take it.
bool ui_copy_surface_to_clipboard(const gfx::Surface& surface);

// The clipboard's image as 0xAARRGGBB pixels, rows from the top; false when it holds none.
bool ui_clipboard_image(int* width, int* height, std::vector<uint32_t>& argb);
