// How an acquisition request refuses its set-up: a failure line "Error: <text>" for a request
// without dialog (report flag 0x1), else a message box "Error" over the acquisition dialog.
#pragma once

#include "vxl/vxl.h"

#include <cstdarg>
#include <cstdint>

struct UiWindow;

// The text is formatted like vprintf, at most 255 characters.
void report_setup_refusal(uint32_t report_flags, VX_printf_fn failure_printf, UiWindow* dialog, const char* fmt,
                          va_list args);
