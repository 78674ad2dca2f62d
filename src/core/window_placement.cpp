#include "core/window_placement.h"

#include "platform/ui/message_box.h"
#include "platform/ui/window_geometry.h"

namespace {

// One axis of center_window: the start of a window of the given size.
int centred_start(int ref_start, int ref_size, int size, int screen_start, int screen_size)
{
    int start = ref_start + (ref_size - size) / 2;
    if (start >= screen_start) {
        if (start + size > screen_start + screen_size)
            start = screen_start + screen_size - size;
    } else {
        start = screen_start;
    }
    return start;
}

}  // namespace

void center_window(UiWindow* window, UiWindow* reference)
{
    UiRect rect;
    if (!ui_window_rect(window, &rect))
        return;
    UiRect ref;
    if (!ui_window_rect(reference, &ref)) {
        const UiRect screen = ui_primary_screen_rect();
        ref = {0, 0, screen.width, screen.height};
    }
    const UiRect virt = ui_virtual_screen_rect();
    ui_move_window(window, centred_start(ref.x, ref.width, rect.width, virt.x, virt.width),
                   centred_start(ref.y, ref.height, rect.height, virt.y, virt.height));
}

void move_window_by(UiWindow* window, int dx, int dy)
{
    UiRect rect;
    if (ui_window_rect(window, &rect))
        ui_move_window(window, rect.x + dx, rect.y + dy);
}

int window_height(UiWindow* window)
{
    UiRect rect;
    return ui_window_rect(window, &rect) ? rect.height : 0;
}

int window_width(UiWindow* window)
{
    UiRect rect;
    return ui_window_rect(window, &rect) ? rect.width : 0;
}

bool window_pos_in_parent(UiWindow* window, int* x, int* y)
{
    UiRect rect;
    if (!ui_window_rect(window, &rect))
        return false;
    *x = rect.x;
    *y = rect.y;
    return true;
}

bool client_rect_on_screen(UiWindow* window, ui::ScreenRect* rect)
{
    UiRect client;
    if (!ui_client_screen_rect(window, &client))
        return false;
    *rect = {client.x, client.y, client.x + client.width - 1, client.y + client.height - 1};
    return true;
}

void force_foreground(UiWindow* window) { ui_focus_window(window); }
