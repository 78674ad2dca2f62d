#include "shell/view_selection.h"

#include "render/plot/plot_state.h"
#include "shell/menu_bar.h"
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

void select_measurement_view(int letter)
{
    INI_measurement = letter;
    drop_rectangle_drag();   // a zoom rectangle being dragged belongs to the old view
    if (plot_state.zoom_view != '0')
        plot_state.view_changed = 1;
    refresh_menu_state();
}
