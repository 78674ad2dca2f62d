#include "render/plot/view_switch.h"

#include "render/plot/plot_state.h"
#include "settings/settings.h"

namespace {

constexpr int DRAG_RECTANGLE = 4;

}  // namespace

bool drop_rectangle_drag()
{
    if (plot_state.drag_mode != DRAG_RECTANGLE)
        return false;
    plot_state.drag_mode = 0;
    return true;
}

void mark_zoom_view_changed()
{
    if (plot_state.zoom_view != '0')
        plot_state.view_changed = 1;
}

void switch_measurement_view(int letter)
{
    INI_measurement = letter;
    drop_rectangle_drag();
    mark_zoom_view_changed();
}
