#include "shell/shell_flags.h"

#include "platform/ui/top_window.h"

bool dev_mode = false;
int menu_rebuild_request = 0;
int redraw_on_next_tick = 0;
std::atomic<bool> quit_requested{false};
std::atomic<int> exit_code{0};
int deferred_view = 0;
bool update_checked_this_run = false;
std::string startup_script;
std::vector<std::string> script_parameters;
int64_t next_frame_us = 0;
double tweak_value = 0;
std::atomic<int> trigger_count{0};
void (*frame_drawer)(int flags) = nullptr;

void redraw_now(int flags)
{
    if (frame_drawer != nullptr)
        frame_drawer(flags);
}

void set_default_window_title()
{
    ui::set_top_window_title(std::string(PRODUCT_NAME) + " V" + PRODUCT_VERSION + " (x64)");
}
