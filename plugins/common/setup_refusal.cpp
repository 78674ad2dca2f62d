#include "common/setup_refusal.h"

#include "core/message_boxes.h"

#include <cstdio>

void report_setup_refusal(uint32_t report_flags, VX_printf_fn failure_printf, UiWindow* dialog, const char* fmt,
                          va_list args)
{
    char text[256];
    std::vsnprintf(text, sizeof text, fmt, args);
    if (report_flags & 0x1)
        failure_printf("Error: %s", text);
    else
        owned_message_box_printf(dialog, "Error", "%s", text);
}
