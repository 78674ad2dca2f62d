#include "shell/view_selection.h"

#include "shell/settings/settings.h"

void select_measurement_view(int letter)
{
    INI_measurement = letter;
}
