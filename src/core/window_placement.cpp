#include "core/window_placement.h"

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
