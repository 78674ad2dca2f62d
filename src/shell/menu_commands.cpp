#include "shell/menu_commands.h"

#include <strings.h>

#include <cstdio>
#include <mutex>

#include "core/app_lock.h"
#include "core/reporting.h"
#include "model/host/driver_registry.h"
#include "model/limit_masks.h"
#include "render/plot/legend_fields_dialog.h"
#include "shell/cursor_dialog.h"
#include "shell/file_dialogs.h"
#include "shell/help_commands.h"
#include "render/layout/main_layout.h"
#include "shell/mask_files.h"
#include "shell/menu_bar.h"
#include "shell/noise_region_edits.h"
#include "shell/output_services.h"
#include "shell/plot_management.h"
#include "shell/acquisition_options_dialog.h"
#include "shell/plugin_host_services.h"
#include "shell/record_edits.h"
#include "script/script_runtime.h"
#include "settings/settings.h"
#include "settings/settings_table.h"
#include "shell/shell_flags.h"
#include "shell/startup.h"
#include "shell/startup_lists.h"
#include "shell/toggle_commands.h"
#include "shell/trace_properties.h"
#include "shell/view_commands.h"
#include "shell/view_selection.h"

namespace {

char* const mask_slots[MASK_SLOTS] = {INI_selected_mask, INI_selected_mask_1, INI_selected_mask_2,
                                      INI_selected_mask_3, INI_selected_mask_4};

void restore_color(int index)
{
    *color_settings[index].color = *color_settings[index].default_color;
}

void restore_default_colors()
{
    for (int k = 0; k < COLOR_SETTING_COUNT; k++)
        restore_color(k);
    VX_status_printf("Restored");
}

void restore_selected_trace_color()
{
    if (INI_selected_source < 0 || INI_selected_source >= COLOR_SETTING_COUNT)
        return;
    restore_color(INI_selected_source);
    VX_status_printf("Restored");
}

// Adds the mask to the first free slot, or empties every slot that holds it.
void choose_mask(int index)
{
    bool changed = false;
    {
        std::lock_guard hold(app_lock);
        if (index >= mask_table.count)
            return;
        const char* name = mask_table.masks[index].name;
        bool removed = false;
        for (char* slot : mask_slots) {
            if (slot[0] && strncasecmp(slot, name, MASK_SLOT_NAME_SIZE - 1) == 0) {
                slot[0] = '\0';
                removed = true;
            }
        }
        if (removed) {
            VX_status_printf("Removed mask '%s'", name);
            changed = true;
        } else {
            for (char* slot : mask_slots) {
                if (slot[0] == '\0') {
                    std::snprintf(slot, MASK_SLOT_NAME_SIZE, "%s", name);
                    VX_status_printf("Added mask '%s'", name);
                    changed = true;
                    break;
                }
            }
            if (!changed)
                VX_user_error_printf("Maximum number of masks (%d) already selected", MASK_SLOTS);
        }
    }
    if (changed) {
        refresh_extents(1);
        refresh_menu_state();
    }
}

void run_recent_script(int index)
{
    std::string path;
    {
        std::lock_guard hold(app_lock);
        if (index >= static_cast<int>(recent_scripts.size()))
            return;
        path = recent_scripts[static_cast<size_t>(index)].path;
    }
    run_script(path.c_str());
}

// Entries without a fixed identifier: drivers, then masks and recent scripts.
void generated_command(int id)
{
    DRIVER_RECORD* driver = nullptr;
    {
        std::lock_guard hold(app_lock);
        driver = id > 0 ? find_driver_by_menu_id(id) : nullptr;
    }
    if (driver)
        invoke_driver(driver, 0);
    if (id >= FIRST_COLOR_ID && id < FIRST_COLOR_ID + COLOR_SETTING_COUNT)
        choose_color_async(color_settings[id - FIRST_COLOR_ID].color);
    else if (id >= FIRST_MASK_ID && id < FIRST_MASK_ID + MAX_MASKS)
        choose_mask(id - FIRST_MASK_ID);
    else if (id >= FIRST_RECENT_SCRIPT_ID && id < FIRST_RECENT_SCRIPT_ID + RECENT_SCRIPT_COUNT)
        run_recent_script(id - FIRST_RECENT_SCRIPT_ID);
}

void measurement_command(int id)
{
    static constexpr int letters[] = {'a', 'm', 'h', 't', 'M', 'w', 'p', 'f', 0, 0, 'F', 'P', 'A'};
    select_measurement_view(letters[id - 500]);
}

}  // namespace

void menu_command(int id)
{
    const int position = INI_selected_source;
    switch (id) {
    case 1: load_vxm_dialog(); break;
    case 2: save_image_or_vxm(position, nullptr); break;
    case 3: copy_window(); break;
    case 5: print_window(); break;
    case 6: close_plot_command(position); break;
    case 7: close_all_plots("close all plots"); break;
    case 8: delete_selected_plot_file(position); break;
    case 9: import_noise_file(); break;
    case 20: export_to_stable32(position); break;
    case 22: export_phase_text(position, false, true); break;
    case 24: export_phase_text(position, true, true); break;
    case 26: export_phase_text(position, false, false); break;
    case 27: export_noise_trace_command(); break;
    case 28: export_spur_table_command(); break;
    case 29: export_xdev_command(); break;
    case 30: toggle_export_headers(); break;
    case 31: export_integrated_noise_command(); break;
    case 35: toggle_resize_dialogs(); break;
    case 36: toggle_confirm_defaults(); break;
    case 37: toggle_MTIE_10K(); break;
    case 38: toggle_warn_unsaved(); break;
    case 39: toggle_warn_retrigger(); break;
    case 40: toggle_reset_at_exit(); break;
    case 41: exit_application(); break;

    case 100: edit_trace_properties(position); break;
    case 101: flatten_phase_selection(); break;
    case 102: remove_phase_trend_command(); break;
    case 103: remove_frequency_trend_command(); break;
    case 104: remove_quadratic_trend_command(); break;
    case 107: notch_filter_command(); break;
    case 108: flatten_noise_region(); break;
    case 109: restore_flattened_regions(); break;
    case 110: undo_edit(); break;
    case 111: delete_phase_selection(); break;

    case 200: refresh_extents(0); break;
    case 201: toggle_high_contrast(); break;
    case 202: toggle_spline_interpolation(); break;
    case 203: toggle_segment_boundaries(); break;
    case 204: toggle_clip_by_bandwidth(); break;
    case 205: toggle_clip_by_confidence(); break;
    case 206: toggle_error_bars(); break;
    case 207: toggle_filter_slopes(); break;
    case 208: toggle_imaginary_part(); break;
    case 209: toggle_noise_floor(); break;
    case 210: toggle_spur_suppression(); break;
    case 211: toggle_noise_smoothing(); break;
    case 212: toggle_spur_marks(); break;
    case 213: cycle_raw_noise_traces(false); break;
    case 214: toggle_AM_overlay(); break;
    case 215: toggle_N_cornered_hat(); break;
    case 216: toggle_tick_marks(); break;
    case 217: toggle_heavy_lines(); break;
    case 218: toggle_numeric_tables(); break;
    case 219: clear_noise_markers(); break;
    case 220: averaging_window_dialog(); break;
    case 221: decrease_averaging_window(); break;
    case 222: increase_averaging_window(); break;
    case 223: zoom_view_step(50, 0); break;
    case 224: zoom_view_step(-50, 0); break;
    case 225: zoom_view_step(0, 50); break;
    case 226: zoom_view_step(0, -50); break;
    case 227: font_size_step(1); break;
    case 228: font_size_step(-1); break;
    case 229: toggle_traces_begin_at_zero(); break;
    case 230: toggle_zoom_unlock_Y(); break;
    case 232: toggle_linear_trend(); break;
    case 233: toggle_linear_residual(); break;
    case 234: set_browse_mode(); break;
    case 235: set_overlay_mode(); break;
    case 236: select_next_plot(); break;
    case 237: select_previous_plot(); break;
    case 238: move_plot_up(); break;
    case 239: move_plot_down(); break;
    case 240: toggle_plot_visibility(); break;
    case 241: set_cursor_readout('s'); break;
    case 242: set_cursor_readout('m'); break;
    case 243: set_cursor_readout('h'); break;
    case 244: set_cursor_readout('0'); break;
    case 245: set_x_label_format('s'); break;
    case 246: set_x_label_format('h'); break;
    case 247: set_x_label_format('m'); break;
    case 248: set_x_label_format('H'); break;
    case 249: toggle_original_traces(); break;
    case 250: toggle_cross_statistics(); break;
    case 251: toggle_tau_label_notation(); break;
    case 252: cursor_positions_dialog(); break;
    case 253: unzoom(); break;
    case 254: toggle_aux_traces(); break;
    case 255: toggle_FPS_counter(); break;
    case 256: toggle_integrated_PN_traces(); break;
    case 257: toggle_freq_axis_Hz(); break;

    case 480: edit_selected_trace_color(); break;
    case 481: restore_default_colors(); break;
    case 482: restore_selected_trace_color(); break;

    case 500: case 501: case 502: case 503: case 504: case 505: case 506: case 507: case 510: case 511: case 512:
        measurement_command(id);
        break;

    case 650: stop_or_repeat_acquisition(); break;
    case 651: retrigger_acquisition(position, false); break;
    case 652: retrigger_acquisition(position, true); break;
    case 653: acquisition_options_dialog(); break;
    case 654: toggle_deferred_acquisition(); break;
    case 655: trigger_deferred_acquisitions(); break;

    case 700: open_readme(); break;
    case 701: show_about_box(); break;
    case 710: check_for_updates(true, false); break;
    case 720: toggle_debug_mode(); break;

    case 800: legend_fields_dialog(); break;
    case 900: edit_mask_file(); break;
    case 910: clear_mask_selection(); break;

    case 1110: edit_script_file(); break;
    case 1111: run_script(nullptr); break;
    case 1112: delete_script_file(); break;
    case 1113: run_script(INI_last_script); break;
    case 1114: toggle_script_console(); break;
    case 1115: stop_all_scripts(); break;

    default: generated_command(id); break;
    }
}
