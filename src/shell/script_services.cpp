#include "shell/script_services.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "script/script_events.h"
#include "script/script_host.h"
#include "shell/cursor_dialog.h"
#include "shell/file_dialogs.h"
#include "shell/mask_files.h"
#include "shell/menu_bar.h"
#include "shell/output_commands.h"
#include "shell/plot_management.h"
#include "shell/script_box_dialog.h"
#include "shell/shell_flags.h"
#include "shell/startup_lists.h"

static_assert(REDRAW_EVERYTHING == FULL_FRAME);

namespace {

void copy_text(char* field, const std::string& text)
{
    std::snprintf(field, SCRIPT_BOX_TEXT_SIZE, "%s", text.c_str());
}

// A script's box on the shell's script box dialog.
int show_script_box(SCRIPT_BOX_TEXTS& texts, bool with_text)
{
    auto box = std::make_unique<SCRIPT_BOX>();
    copy_text(box->caption, texts.caption);
    copy_text(box->message, texts.message);
    copy_text(box->edit_text, texts.edit_text);
    box->button_count = static_cast<int>(std::min<size_t>(texts.buttons.size(), SCRIPT_BOX_MAX_BUTTONS));
    for (int i = 0; i < box->button_count; ++i)
        copy_text(box->button_text[i], texts.buttons[static_cast<size_t>(i)]);
    const int pressed = run_script_box(*box, with_text);
    texts.edit_text = box->edit_text;
    return pressed;
}

}  // namespace

void install_script_services()
{
    script_host.unbind_script_from_sources = unbind_script_from_sources;
    script_host.close_failed_acquisitions = close_failed_acquisitions;
    script_host.refresh_menu_state = refresh_menu_state;
    script_host.choose_script_open_path = choose_script_open_path;
    script_host.request_exit = [](int code) {
        exit_code = code;
        quit_requested = 1;
    };
    script_host.script_box = show_script_box;
    script_host.refresh_all_sources = refresh_all_sources;
    script_host.clamp_cursor_settings = clamp_cursor_settings;
    script_host.redraw_now = redraw_now;
    script_host.save_image_or_vxm = save_image_or_vxm;
    script_host.close_plot = [](SOURCE* plot) { return close_source(plot, nullptr); };
    script_host.load_mask_file = load_extra_mask_file;
    script_host.deferred_view = &deferred_view;
    script_host.menu_rebuild_request = &menu_rebuild_request;
    script_host.recent_scripts = &recent_scripts;
    script_event_dispatcher = dispatch_script_events;
}
