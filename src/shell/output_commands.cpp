#include "shell/output_commands.h"

#include <cstring>
#include <strings.h>

#include "core/kv_value.h"
#include "core/path_helpers.h"
#include "core/reporting.h"
#include "model/plot_table.h"
#include "platform/ui/print_dialog.h"
#include "platform/ui/top_window.h"
#include "render/colour_choosers.h"
#include "render/frame_output.h"
#include "render/image_files.h"
#include "render/layout/main_layout.h"
#include "render/window_layer.h"
#include "settings/settings.h"
#include "settings/settings_store.h"
#include "shell/export_commands.h"
#include "shell/file_dialogs.h"
#include "shell/shell_flags.h"

namespace {

using ImageWriter = int (*)(const KWL_PANE&, const char*);

int write_png(const KWL_PANE& pane, const char* path) { return pane_save_png(pane, path) ? 1 : 0; }

struct ImageKind {
    const char* suffix;
    ImageWriter write;
};
constexpr ImageKind image_kinds[] = {
    {".tga", pane_save_tga}, {".gif", pane_save_gif}, {".bmp", pane_save_bmp},
    {".pcx", pane_save_pcx}, {".png", write_png},
};

// The last suffix of the file name, from its last '.' ("" when the name has none).
std::string last_suffix(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return path.substr(dot);
}

class WaitCursor {
public:
    WaitCursor() { ui::show_wait_cursor(true); }
    ~WaitCursor() { ui::show_wait_cursor(false); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

std::string default_file_name(const SOURCE& plot)
{
    if (plot.path[0] == '\0') {
        const KVAL* trace = plot.attributes.find("Trace");
        return trace ? sanitize_filename(trace->str(), false, true) : "";
    }
    return default_export_name(plot.path);
}

bool save_image_or_vxm(int position, const char* path)
{
    SOURCE* plot = source_at_display_position(position);
    // A picture of the window needs no plot; a measurement file and the proposed name do.
    const bool picture = path != nullptr && strcasecmp(last_suffix(path).c_str(), ".vxm") != 0;
    if (plot == nullptr && !picture) {
        VX_user_error_printf("No trace selected");
        return false;
    }
    std::string name = path ? path : default_file_name(*plot);
    if (path == nullptr && !choose_save_path(name))
        return false;
    const std::string suffix = last_suffix(name);
    // A warning of the save (an attribute's line break written as a space) stays on the status line
    // in place of the "Saved" that follows it.
    const REPORT_GROUP reports;
    bool saved = false;
    {
        WaitCursor busy;
        const ImageKind* image = nullptr;
        for (const ImageKind& kind : image_kinds)
            if (strcasecmp(suffix.c_str(), kind.suffix) == 0)
                image = &kind;
        if (image != nullptr) {
            redraw_now(0);
            saved = export_pane && image->write(*export_pane, name.c_str()) == 1;
            if (!saved)
                VX_failure_printf("Couldn't save %s", name.c_str());
        } else if (strcasecmp(suffix.c_str(), ".vxm") == 0) {
            saved = plot->save_vxm(name.c_str());
        } else {
            VX_failure_printf("Unsupported file suffix '%s'", suffix.c_str());
        }
    }
    if (saved)
        VX_status_printf("Saved %s", name.c_str());
    return saved;
}

void print_window()
{
    UiPrinterPtr printer = ui_print_dialog(kwl_main_window());
    if (!printer) {
        VX_status_printf("%s", "");
        return;
    }
    redraw_now(0);
    if (frame_window && pane_print(*frame_window, *printer) == 1)
        VX_status_printf("Printed");
    else
        VX_failure_printf("Couldn't print to %s", ui_printer_name(*printer).c_str());
}

void copy_window()
{
    redraw_now(0);
    if (export_pane && pane_copy_to_clipboard(*export_pane) == 1)
        VX_status_printf("Screen image copied to clipboard");
    else
        VX_failure_printf("Couldn't copy the screen image to the clipboard");
}

void edit_selected_trace_color()
{
    int n = INI_selected_source;
    for (KVAL* entry = app_settings.first(); entry != nullptr; entry = app_settings.next(entry)) {
        if (entry->type != KV_RGB || n-- > 0)
            continue;
        if (color_chooser_running() == 0 && entry->varaddr != nullptr)
            choose_color_async(static_cast<uint32_t*>(entry->varaddr));
        return;
    }
}
