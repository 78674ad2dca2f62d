// Switching the measurement view. Main thread.
#pragma once

#include "render/plot/view_switch.h"

// Shows the view of the letter (view_letters.h): a m h t M p w f F P A. A zoom rectangle being
// dragged is dropped, a zoom in effect is told of the change, and the menu checks follow.
void select_measurement_view(int letter);
