#include "nordane/front/instrument_picture.h"

#include "platform/gfx/surface.h"

#include <algorithm>

namespace {

constexpr gfx::Argb CASE_TOP = 0xFFD8DCE0;
constexpr gfx::Argb CASE_BOTTOM = 0xFFA8AEB4;
constexpr gfx::Argb OUTLINE = 0xFF50565C;
constexpr gfx::Argb PANEL = 0xFF24303A;
constexpr gfx::Argb PANEL_TEXT = 0xFF8FE0A0;
constexpr gfx::Argb CONNECTOR = 0xFFC8A040;
constexpr gfx::Argb CONNECTOR_HOLE = 0xFF303030;
constexpr gfx::Argb LABEL = 0xFF202428;

// One input: a gold ring with its centre pin and its label beneath.
void draw_input(gfx::Surface& surface, int cx, int cy, int size, const char* label, const gfx::Font& font)
{
    const int hole = std::max(size / 3, 2);
    surface.set_antialias(true);
    surface.fill_gradient({cx - size / 2, cy - size / 2, size, size}, size, CONNECTOR, CONNECTOR);
    surface.fill_gradient({cx - hole / 2, cy - hole / 2, hole, hole}, hole, CONNECTOR_HOLE, CONNECTOR_HOLE);
    surface.set_antialias(false);
    surface.draw_text_centred(cx, cy + size / 2 + font.point_size, 0, font, label, LABEL);
}

}  // namespace

void paint_instrument_picture(UiDialog*, int, gfx::Surface& surface, void*)
{
    const int w = surface.width();
    const int h = surface.height();
    if (w < 20 || h < 20)
        return;
    const gfx::Rect body = {1, 1, w - 3, h - 3};
    surface.fill_gradient(body, 8, CASE_TOP, CASE_BOTTOM);
    surface.set_antialias(true);
    surface.draw_round_rect(body, 8, gfx::Pen{OUTLINE, 1.0f});
    surface.set_antialias(false);

    const gfx::Font title_font{"Arial", std::max(6.0f, h / 9.0f), true};
    const gfx::Rect display = {w / 16, h / 8, w * 7 / 16, h * 3 / 8};
    surface.fill_rect(display, PANEL);
    surface.draw_text_centred(display.x + display.width / 2.0, display.y + display.height / 2.0, 0, title_font,
                              "NORDANE", PANEL_TEXT);
    const gfx::Font model_font{"Arial", std::max(5.0f, h / 11.0f), false};
    surface.draw_text_centred(display.x + display.width / 2.0, display.y + display.height + h / 8.0, 0,
                              model_font, "6640A", LABEL);

    const int size = std::max(std::min(w / 10, h / 4), 4);
    const int cy = h * 3 / 8;
    const char* labels[] = {"Ch 0", "Ch 1", "Ch 2"};
    for (int i = 0; i < 3; ++i) {
        const int cx = w * 9 / 16 + (i * 2 + 1) * (w * 7 / 16) / 6;
        draw_input(surface, cx, cy, size, labels[i], model_font);
    }
}
