// The role diagrams: each one drawn, each different from the others, and shown by the
// acquisition dialog's picture controls at their size.
#include <gtest/gtest.h>

#include "calvaro/front/role_diagrams.h"
#include "platform/gfx/image_surface.h"
#include "platform/gfx/surface.h"

#include <set>
#include <vector>

namespace {

std::vector<gfx::Argb> pixels_of(int diagram, int width, int height)
{
    auto surface = gfx::make_image_surface(width, height);
    paint_role_diagram(diagram, *surface);
    std::vector<gfx::Argb> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(surface->pixel(x, y));
    return pixels;
}

TEST(RoleDiagrams, EachRoleHasItsOwnDrawingAtAnySize)
{
    for (auto [w, h] : {std::pair{536, 360}, std::pair{300, 200}}) {
        const std::vector<gfx::Argb> panel = pixels_of(0, w, h);
        std::set<std::vector<gfx::Argb>> drawings;
        for (int id = ROLE_DIAGRAM_FIRST; id <= ROLE_DIAGRAM_LAST; ++id) {
            const std::vector<gfx::Argb> drawing = pixels_of(id, w, h);
            EXPECT_NE(drawing, panel) << id;   // cables and sources beyond the bare panel
            drawings.insert(drawing);
        }
        EXPECT_EQ(drawings.size(), 7u);
    }
}

}  // namespace
