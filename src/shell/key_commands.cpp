// The key tables of the main window: keys with Ctrl held, keys without it, and typed characters.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/app_lock.h"
#include "core/reporting.h"
#include "model/development_mode.h"
#include "model/host/driver_registry.h"
#include "model/view_letters.h"
#include "platform/ui/virtual_keys.h"
#include "render/plot/legend_fields_dialog.h"
#include "render/plot/plot_state.h"
#include "shell/cursor_dialog.h"
#include "shell/development_experiments.h"
#include "script/script_runtime.h"
#include "shell/file_dialogs.h"
#include "shell/help_commands.h"
#include "render/layout/main_layout.h"
#include "shell/plugin_host_services.h"
#include "shell/noise_region_edits.h"
#include "shell/output_services.h"
#include "shell/plot_management.h"
#include "shell/acquisition_options_dialog.h"
#include "shell/plugin_host_services.h"
#include "shell/record_edits.h"
#include "settings/settings.h"
#include "shell/shell_flags.h"
#include "shell/startup.h"
#include "shell/toggle_commands.h"
#include "shell/trace_properties.h"
#include "render/views/axis_transforms.h"
#include "shell/view_commands.h"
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

// A character that no fixed key takes starts the driver whose hot key it is.
void driver_hot_key(char32_t character)
{
    DRIVER_RECORD* driver = nullptr;
    {
        std::lock_guard hold(app_lock);
        driver = find_driver_by_hotkey(character);
    }
    if (driver)
        invoke_driver(driver, 0);
}

}  // namespace

void ctrl_key_command(int key)
{
    if (key >= '0' && key <= '9') {
        set_tweak(key - '0');
        return;
    }
    const int position = INI_selected_source;
    switch (key) {
    case vk::page_up: set_tweak(tweak_value + 1); break;
    case vk::page_down: set_tweak(tweak_value - 1); break;
    case vk::up: move_plot_up(); break;
    case vk::down: move_plot_down(); break;
    case vk::insert: start_new_log(); break;
    case vk::del: delete_selected_plot_file(position); break;
    case 'A': retrigger_acquisition(position, false); break;
    case 'B': toggle_clip_by_bandwidth(); break;
    case 'C': copy_window(); break;
    case 'D': toggle_deferred_acquisition(); break;
    case 'E': toggle_error_bars(); break;
    case 'F': flatten_phase_selection(); break;
    case 'G': toggle_segment_boundaries(); break;
    case 'H': toggle_N_cornered_hat(); break;
    case 'I': toggle_filter_slopes(); break;
    case 'J': toggle_cross_statistics(); break;
    case 'K': retrigger_acquisition(position, true); break;
    case 'L': remove_frequency_trend_command(); break;
    case 'M': toggle_spur_marks(); break;
    case 'N': toggle_numeric_tables(); break;
    case 'O': remove_phase_trend_command(); break;
    case 'P': print_window(); break;
    case 'Q': remove_quadratic_trend_command(); break;
    case 'R': cycle_raw_noise_traces(true); break;
    case 'S': toggle_spur_suppression(); break;
    case 'T': toggle_linear_trend(); break;
    case 'U': check_for_updates(true, false); break;
    case 'V': toggle_clip_by_confidence(); break;
    case 'W': toggle_noise_smoothing(); break;
    case 'X': export_to_stable32(position); break;
    case 'Z': undo_edit(); break;
    case vk::add:
    case vk::oem_plus: increase_averaging_window(); break;
    case vk::subtract:
    case vk::oem_minus: decrease_averaging_window(); break;
    case vk::f1 + 2: toggle_imaginary_part(); break;          // F3
    case vk::f1 + 3: clear_noise_markers(); break;            // F4
    case vk::f1 + 6: acquisition_options_dialog(); break;     // F7
    case vk::f1 + 7: flatten_noise_region(); break;           // F8
    case vk::f1 + 8: restore_flattened_regions(); break;      // F9
    case vk::f1 + 10: experimental_adev_from_noise(); break;  // F11
    case vk::f1 + 11: experimental_cross_adev(); break;       // F12
    default: break;
    }
}

void plain_key_command(int key, unsigned modifiers)
{
    const bool shift = modifiers & ui::MOD_SHIFT;
    switch (key) {
    case vk::enter: trigger_deferred_acquisitions(); break;
    case vk::home: close_all_plots("close all plots"); break;
    case vk::left: scroll_zoomed_view(-1, 0); break;
    case vk::right: scroll_zoomed_view(1, 0); break;
    case vk::up:
        if (shift)
            scroll_zoomed_view(0, -1);
        else
            select_previous_plot();
        break;
    case vk::down:
        if (shift)
            scroll_zoomed_view(0, 1);
        else
            select_next_plot();
        break;
    case vk::del: close_plot_command(INI_selected_source); break;
    case vk::f1: open_readme(); break;
    case vk::f1 + 1: toggle_noise_floor(); break;        // F2
    case vk::f1 + 3: delete_phase_selection(); break;    // F4
    case vk::f1 + 4: refresh_extents(0); break;          // F5
    case vk::f1 + 5: toggle_original_traces(); break;    // F6
    case vk::f1 + 7: toggle_AM_overlay(); break;         // F8
    case vk::f1 + 10: toggle_script_console(); break;    // F11
    case vk::f1 + 11: stop_all_scripts(); break;         // F12
    case vk::scroll: toggle_y_latch(); break;
    default: break;
    }
}

void character_command(char32_t character, unsigned modifiers)
{
    if (character != 0 && character < 0x80 && std::strchr(VIEW_KEYS, static_cast<int>(character))) {
        select_measurement_view(static_cast<int>(character));
        return;
    }
    const int position = INI_selected_source;
    switch (character) {
    case 0x1B:
    case U'q':
    case U'Q': exit_application(); break;
    case U' ':
        if (modifiers & ui::MOD_SHIFT)
            run_script(INI_last_script);
        else
            stop_or_repeat_acquisition();
        break;
    case U'(': font_size_step(-1); break;
    case U')': font_size_step(1); break;
    case U'+': select_next_plot(); break;
    case U'-': select_previous_plot(); break;
    case U'?': show_about_box(); break;
    case U'F':
        if (INI_debug_mode)
            select_measurement_view('F');
        else
            VX_warning_printf("Frequency spectrum available in debug mode only (Help->Enable debug mode)");
        break;
    case U'C': toggle_high_contrast(); break;
    case U'E': edit_selected_trace_color(); break;
    case U'I':
    case U'i': toggle_spline_interpolation(); break;
    case U'N': import_noise_file(); break;
    case U'S':
    case U's': save_image_or_vxm(position, nullptr); break;
    case U'T': toggle_heavy_lines(); break;
    case U'X': export_phase_text(position, true, true); break;
    case U'x': export_phase_text(position, false, true); break;
    case U'Z': toggle_freq_axis_Hz(); break;
    case U'[': zoom_view_step(-50, 0); break;
    case U']': zoom_view_step(50, 0); break;
    case U'{': zoom_view_step(0, -50); break;
    case U'}': zoom_view_step(0, 50); break;
    case U'b': set_browse_mode(); break;
    case U'o': set_overlay_mode(); break;
    case U'd': legend_fields_dialog(); break;
    case U'e': edit_trace_properties(position); break;
    case U'g': averaging_window_dialog(); break;
    case U'j': cursor_positions_dialog(); break;
    case U'k': toggle_tick_marks(); break;
    case U'l': load_vxm_dialog(); break;
    case U'n': notch_filter_command(); break;
    case U'r': toggle_linear_residual(); break;
    case U'u':
        if (INI_debug_mode || dev_mode)
            toggle_aux_traces();
        break;
    case U'v': toggle_plot_visibility(); break;
    case U'y': toggle_zoom_unlock_Y(); break;
    case U'z': toggle_traces_begin_at_zero(); break;
    default: driver_hot_key(character); break;
    }
}
