#include "shell/view_selection.h"

#include "render/plot/plot_state.h"
#include "shell/placeholder_services.h"
#include "shell/settings/settings.h"

void select_measurement_view(int letter)
{
    INI_measurement = letter;
    if (plot_state.drag_mode == 4)   // a zoom rectangle being dragged belongs to the old view
        plot_state.drag_mode = 0;
    if (plot_state.zoom_view != '0')
        plot_state.view_changed = 1;
    refresh_menu_state();
}
