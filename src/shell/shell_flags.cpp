#include "shell/shell_flags.h"

#include <cstdio>

#include "core/message_boxes.h"
#include "platform/ui/top_window.h"

int menu_rebuild_request;
bool menus_built;
int quit_requested;
int exit_code;
bool end_unasked;
int redraw_on_next_tick;
int64_t next_frame_us;
int lclick_seen;
int rclick_seen;
APP_FOLDERS app_folders;
int deferred_view;
bool update_checked_this_run;
std::string startup_script;
void (*frame_drawer)(int flags);

void redraw_now(int flags)
{
    if (frame_drawer == nullptr)
        return;
    ++drawing_suspended;   // no timer draws a frame inside this one
    frame_drawer(flags);
    --drawing_suspended;
}

void set_default_window_title()
{
    char title[64];
    std::snprintf(title, sizeof title, "%s V%s (x64)", PRODUCT_NAME, PRODUCT_VERSION);
    ui::set_top_window_title(title);
}
