#include "core/dialog_items.h"

#include <cstdio>
#include <cstring>

#include "platform/ui/dialog.h"
#include "platform/ui/window_geometry.h"

namespace {

void vformat(char (&text)[REPORT_TEXT_SIZE], const char* fmt, va_list args)
{
    if (fmt)
        std::vsnprintf(text, sizeof text, fmt, args);
    else
        text[0] = '\0';
}

}  // namespace

void dlg_item_printf(UiDialog* dialog, int id, const char* fmt, ...)
{
    char text[REPORT_TEXT_SIZE];
    va_list args;
    va_start(args, fmt);
    vformat(text, fmt, args);
    va_end(args);
    dialog_set_text(dialog, id, text);
}

void window_text_printf(UiWindow* window, const char* fmt, ...)
{
    char text[REPORT_TEXT_SIZE];
    va_list args;
    va_start(args, fmt);
    vformat(text, fmt, args);
    va_end(args);
    ui_set_window_title(window, text);
}

void dlg_item_text(UiDialog* dialog, int id, char* buffer, size_t size)
{
    if (size == 0)
        return;
    std::memset(buffer, 0, size);
    dialog_text(dialog, id, buffer, size);
}

const char* dlg_item_text_static(UiDialog* dialog, int id)
{
    static char text[REPORT_TEXT_SIZE];
    dlg_item_text(dialog, id, text, sizeof text);
    return text;
}

int dlg_item_int(UiDialog* dialog, int id)
{
    char text[32];
    dlg_item_text(dialog, id, text, sizeof text);
    int value = 0;
    return std::sscanf(text, "%d", &value) == 1 ? value : 0;
}

const char* control_value_text(UiDialog* dialog, int id, bool is_combo)
{
    static char text[512];
    if (is_combo)
        std::snprintf(text, sizeof text, "%d", dialog_selection(dialog, id));
    else
        dlg_item_text(dialog, id, text, sizeof text);
    return text;
}

bool is_checked(UiDialog* dialog, int id)
{
    return dialog_check(dialog, id) != 0;
}
