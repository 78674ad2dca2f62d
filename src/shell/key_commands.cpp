// The key tables of the main window: keys with Ctrl held, keys without it, and typed characters.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/app_lock.h"
#include "core/processes.h"
#include "core/reporting.h"
#include "model/view_letters.h"
#include "platform/ui/message_box.h"
#include "platform/ui/ui_app.h"
#include "platform/ui/virtual_keys.h"
#include "render/plot/legend_fields_dialog.h"
#include "render/plot/plot_state.h"
#include "script/script_runtime.h"
#include "shell/file_dialogs.h"
#include "render/layout/main_layout.h"
#include "shell/placeholder_services.h"
#include "shell/plot_management.h"
#include "settings/settings.h"
#include "shell/shell_flags.h"
#include "shell/startup.h"
#include "render/views/axis_transforms.h"
#include "shell/view_selection.h"
#include "shell/window_messages.h"

namespace {

constexpr char VIEW_KEYS[] = "amhtMwpfPA";

void set_tweak(double value)
{
    std::lock_guard hold(app_lock);
    tweak_value = std::clamp(value, -100.0, 100.0);
    VX_debug_printf("Tweak = %lf\n", tweak_value);
}

void start_new_log()
{
    VX_status_printf("New logfile");
    FILE* stream = console_stream();
    std::fputs("$newlog\n", stream);
    std::fflush(stream);
}

void cycle_raw_noise_display()
{
    INI_show_raw_opts = (INI_show_raw_opts + 1) % 3;
    VX_status_printf("Raw channel data for noise traces %s", INI_show_raw_opts != 0 ? "visible" : "hidden");
    refresh_menu_state();
}

// Counts a trigger press for the runs that wait for one.
void trigger_deferred_acquisitions()
{
    if (INI_defer_start)
        trigger_count++;
    else
        VX_user_error_printf("Triggered acquisition has not been armed (Acquire->Enable deferred acquisition)");
}

// The desktop does not tell the program whether the Scroll Lock light is on, so the program
// follows the key's presses from its own start, when it takes the lock as off.
bool scroll_lock_on = false;

// Scroll Lock on freezes the Y range of a phase/frequency view; off lets it follow the data.
void toggle_y_latch()
{
    scroll_lock_on = !scroll_lock_on;
    if (!scroll_lock_on) {
        plot_state.latch_view = '0';
    } else if (measurement_family(INI_measurement) == FAMILY_PHASE_FREQUENCY) {
        plot_state.latch_view = INI_measurement;
        plot_state.latched_y_min = axis_y_min;
        plot_state.latched_y_max = axis_y_max;
    }
}

void open_readme()
{
    char path[sizeof app_folders.AppExe + 16];
    std::snprintf(path, sizeof path, "%s%s", app_folders.AppExe, "readme.htm");
    shell_open(path);
}

void show_about_box()
{
    char caption[128];
    std::snprintf(caption, sizeof caption, "%s V%s (x64) of Jan 24 2024 (Brisvale 77300A Edition)", PRODUCT_NAME,
                  PRODUCT_VERSION);
    ui_message_box(kwl_main_window(),
                   "Varnex is made by Corvane Design.\n\nUsage: varnex64 [{ <file.vxm> } | <script.js>]", caption,
                   mb_ok | mb_icon_information);
}

}  // namespace

void ctrl_key_command(int key)
{
    if (key >= '0' && key <= '9') {
        set_tweak(key - '0');
        return;
    }
    switch (key) {
    case vk::page_up:
        set_tweak(tweak_value + 1);
        break;
    case vk::page_down:
        set_tweak(tweak_value - 1);
        break;
    case vk::up:
        move_plot_up();
        break;
    case vk::down:
        move_plot_down();
        break;
    case vk::insert:
        start_new_log();
        break;
    case vk::del:
        delete_selected_plot_file(INI_selected_source);
        break;
    case 'A':
        retrigger_acquisition(INI_selected_source, false);
        break;
    case 'K':
        retrigger_acquisition(INI_selected_source, true);
        break;
    case 'R':
        cycle_raw_noise_display();
        break;
    case 'U':
        check_for_updates(true, false);
        break;
    default:
        break;
    }
}

void plain_key_command(int key, unsigned modifiers)
{
    switch (key) {
    case vk::enter:
        trigger_deferred_acquisitions();
        break;
    case vk::home:
        close_all_plots("close all plots");
        break;
    case vk::up:
        if (!(modifiers & ui::MOD_SHIFT))
            select_previous_plot();
        break;
    case vk::down:
        if (!(modifiers & ui::MOD_SHIFT))
            select_next_plot();
        break;
    case vk::del:
        close_plot_command(INI_selected_source);
        break;
    case vk::f1:
        open_readme();
        break;
    case vk::f1 + 10:   // F11
        toggle_script_console();
        break;
    case vk::f1 + 11:   // F12
        stop_all_scripts();
        break;
    case vk::scroll:
        toggle_y_latch();
        break;
    default:
        break;
    }
}

void character_command(char32_t character, unsigned modifiers)
{
    if (character != 0 && character < 0x80 && std::strchr(VIEW_KEYS, static_cast<int>(character))) {
        select_measurement_view(static_cast<int>(character));
        return;
    }
    switch (character) {
    case 0x1B:
    case U'q':
    case U'Q':
        exit_application();
        break;
    case U' ':
        if (modifiers & ui::MOD_SHIFT)
            run_script(INI_last_script);
        break;
    case U'(':
        font_size_step(-1);
        break;
    case U')':
        font_size_step(1);
        break;
    case U'+':
        select_next_plot();
        break;
    case U'-':
        select_previous_plot();
        break;
    case U'?':
        show_about_box();
        break;
    case U'F':
        if (INI_debug_mode)
            select_measurement_view('F');
        else
            VX_warning_printf("Frequency spectrum available in debug mode only (Help->Enable debug mode)");
        break;
    case U'd':
        legend_fields_dialog();
        break;
    case U'N':
        import_noise_file();
        break;
    case U'b':
        set_browse_mode();
        break;
    case U'o':
        set_overlay_mode();
        break;
    case U'l':
        load_vxm_dialog();
        break;
    default:
        break;
    }
}
