#include "shell/view_selection.h"

#include "shell/menu_bar.h"

void select_measurement_view(int letter)
{
    switch_measurement_view(letter);
    refresh_menu_state();
}
