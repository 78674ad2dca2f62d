// Switching the measurement view. Main thread.
#pragma once

// Shows the view of the letter (view_letters.h): a m h t M p w f F P A.
void select_measurement_view(int letter);
