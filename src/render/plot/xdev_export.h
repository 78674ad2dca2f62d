// The deviation bins of the deviation views as text: the bins of one plot, or the sources of
// the N-cornered hat of the last drawn frame. Main thread.
#pragma once

class SOURCE;

// "ADEV", "MDEV", "HDEV", "TDEV" or "MTIE" for the views a m h t M; null for other views.
const char* xdev_type_name(int view);
// "Allan Deviation" ... "Maximum Time Interval Error"; null for other views.
const char* xdev_title(int view);

// Writes the bins of the current view (INI_measurement) to path. A negative selection, or one
// given while the hat is not active, exports the plot's current trace window; selection 0 and 1
// export every hat source (0 with a header row of names beginning with sigma_letter and "Tau"),
// selection 2 to count + 1 the hat source selection - 2 alone. The file is replaced only when
// at least one row was written completely. Reports the outcome; true on success.
bool export_xdev_bins(SOURCE* plot, const char* path, int selection, char separator, char sigma_letter);
