// The connection diagrams of the measurement roles (201 to 207): the instrument's front panel
// with its input jacks, the sources the role needs and the cables and jumpers between them.
#pragma once

namespace gfx {
class Surface;
}

inline constexpr int ROLE_DIAGRAM_FIRST = 201;
inline constexpr int ROLE_DIAGRAM_LAST = 207;

// Paints the diagram over the whole surface; an id outside 201-207 paints the empty panel.
void paint_role_diagram(int diagram, gfx::Surface& surface);
