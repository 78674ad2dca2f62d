#include "shell/shell_flags.h"

#include "platform/ui/top_window.h"
#include "render/panes.h"
#include "render/plot/frame_renderer.h"
#include "render/plot/plot_state.h"
#include "shell/layout/main_layout.h"

namespace {

void draw_and_show_frame(int flags)
{
    render_frame(&plot_state, flags);
    if (main_pane)
        pane_blit(*main_pane);
}

}  // namespace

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
void (*frame_drawer)(int flags) = draw_and_show_frame;

void redraw_now(int flags)
{
    if (frame_drawer != nullptr)
        frame_drawer(flags);
}

void set_default_window_title()
{
    ui::set_top_window_title(std::string(PRODUCT_NAME) + " V" + PRODUCT_VERSION + " (x64)");
}
