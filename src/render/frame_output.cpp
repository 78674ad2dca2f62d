#include "render/frame_output.h"

#include "platform/ui/clipboard.h"
#include "platform/ui/print_dialog.h"
#include "render/panes.h"
#include "render/window_layer.h"

int pane_copy_to_clipboard(const KWL_PANE& pane)
{
    const gfx::Surface* surface = pane_surface(pane);
    return surface != nullptr && ui_copy_surface_to_clipboard(*surface) ? 1 : 0;
}

void print_fit(int image_width, int image_height, int page_width, int page_height, int* width, int* height)
{
    const double aspect = static_cast<double>(image_width) / image_height;
    if (static_cast<double>(page_width) / page_height > aspect) {
        *height = page_height;
        *width = static_cast<int>(aspect * page_height);
    } else {
        *width = page_width;
        *height = static_cast<int>(page_width / aspect);
    }
}

int pane_print(const KWL_WINDOW& surface, UiPrinter& printer)
{
    if (!surface.surface)
        return 0;
    int page_width = 0, page_height = 0;
    ui_printer_page_size(printer, &page_width, &page_height);
    if (page_width < 1 || page_height < 1)
        return 0;
    int width = 0, height = 0;
    print_fit(surface.x_max + 1, surface.y_max + 1, page_width, page_height, &width, &height);
    return ui_print_surface(printer, kwl_app_name(), *surface.surface, width, height) ? 1 : 0;
}
