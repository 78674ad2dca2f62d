#include "render/panes.h"

#include "core/reporting.h"
#include "platform/gfx/image_surface.h"
#include "platform/ui/top_window.h"

#include <utility>

namespace {

struct SurfaceState {
    gfx::SurfaceFactory factory = gfx::image_surface_factory();
    std::unique_ptr<gfx::Surface> reference;
};

SurfaceState& surfaces()
{
    static SurfaceState s;
    return s;
}

}  // namespace

std::unique_ptr<KWL_WINDOW> kwl_window_new(int width, int height)
{
    if (width < 1 || height < 1)
        return nullptr;
    auto window = std::make_unique<KWL_WINDOW>();
    window->x_max = width - 1;
    window->y_max = height - 1;
    return window;
}

void kwl_window_alloc_bitmap(KWL_WINDOW& window)
{
    window.surface.reset();
    window.surface = surfaces().factory(window.x_max + 1, window.y_max + 1);
    if (!window.surface)
        VX_failure_printf("No drawing surface of %d x %d pixels could be made; nothing is drawn on it",
                          window.x_max + 1, window.y_max + 1);
}

std::unique_ptr<KWL_PANE> pane_create(KWL_WINDOW* window, int x0, int y0, int x1, int y1)
{
    auto pane = std::make_unique<KWL_PANE>();
    if (!window) {
        pane->own_window = kwl_window_new(x1 - x0 + 1, y1 - y0 + 1);
        if (!pane->own_window)
            return nullptr;
        kwl_window_alloc_bitmap(*pane->own_window);
        window = pane->own_window.get();
    }
    pane->window = window;
    pane->x0 = x0;
    pane->y0 = y0;
    pane->x1 = x1;
    pane->y1 = y1;
    return pane;
}

gfx::Surface* pane_surface(const KWL_PANE& pane) { return pane.window ? pane.window->surface.get() : nullptr; }

int pane_blit(const KWL_PANE& pane)
{
    if (const gfx::Surface* surface = pane_surface(pane))
        ui::present(*surface);
    return 0;
}

gfx::SurfaceFactory kwl_set_surface_factory(gfx::SurfaceFactory factory)
{
    surfaces().reference.reset();
    return std::exchange(surfaces().factory, std::move(factory));
}

gfx::Surface& kwl_reference_surface()
{
    if (!surfaces().reference)
        surfaces().reference = surfaces().factory(1, 1);
    return *surfaces().reference;
}

void kwl_release_reference_surface() { surfaces().reference.reset(); }
