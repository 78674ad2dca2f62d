// Formatted and bounded access to dialog controls' texts, over the dialog facade.
// The functions that return a shared buffer are for the GUI thread only.
#pragma once

#include <cstddef>

#include "core/reporting.h"

struct UiDialog;
struct UiWindow;

// Sets the control's text to the formatted text (at most 4095 characters).
void dlg_item_printf(UiDialog* dialog, int id, const char* fmt, ...) VARNEX_PRINTF(3, 4);
// Sets the window's title likewise.
void window_text_printf(UiWindow* window, const char* fmt, ...) VARNEX_PRINTF(2, 3);
// Clears the buffer and reads at most size - 1 bytes of the control's text.
void dlg_item_text(UiDialog* dialog, int id, char* buffer, size_t size);
// The control's text (at most 4095 bytes) in a shared buffer.
const char* dlg_item_text_static(UiDialog* dialog, int id);
// The text (at most 31 bytes) read as "%d"; 0 when it is not a number.
int dlg_item_int(UiDialog* dialog, int id);
// "%d" of a combo box's selection, or the control's text (at most 511 bytes), in a shared buffer.
const char* control_value_text(UiDialog* dialog, int id, bool is_combo);
// The check box or radio is checked.
bool is_checked(UiDialog* dialog, int id);
