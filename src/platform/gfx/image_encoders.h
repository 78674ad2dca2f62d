// The image file writers that the graphics library offers, in a fixed order.
#pragma once

#include <string>
#include <vector>

namespace gfx {

struct ImageEncoder {
    std::string mime_type;   // e.g. "image/png"
    std::string format;      // the writer's format name, e.g. "png"
};

// One entry per MIME type that can be written, sorted by MIME type.
std::vector<ImageEncoder> image_encoders();

}  // namespace gfx
