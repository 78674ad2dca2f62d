#include "shell/startup.h"

#include "core/app_lock.h"
#include "core/debug_console.h"
#include "core/dialog_store.h"
#include "core/helper_programs.h"
#include "core/message_boxes.h"
#include "core/microsecond_timer.h"
#include "core/reporting.h"
#include "core/time_text.h"
#include "model/acquisition_options.h"
#include "model/plot_table.h"
#include "model/script_slot.h"
#include "model/vxm_loader.h"
#include "model/host/temp_files.h"
#include "platform/dsp/startup.h"
#include "platform/sys/app_folders.h"
#include "platform/sys/close_signals.h"
#include "platform/sys/runtime_folder.h"
#include "platform/sys/thread_info.h"
#include "platform/ui/close_requests.h"
#include "platform/ui/message_box.h"
#include "platform/ui/ui_app.h"
#include "platform/ui/top_window.h"
#include "platform/ui/virtual_keys.h"
#include "render/pane_drawing.h"
#include "render/plot/frame_renderer.h"
#include "render/plot/legend_fields.h"
#include "render/plot/plot_slots.h"
#include "render/plot/plot_state.h"
#include "render/window_layer.h"
#include "script/script_engine.h"
#include "render/layout/main_layout.h"
#include "shell/main_loop.h"
#include "shell/mask_files.h"
#include "shell/menu_bar.h"
#include "shell/plugin_host_services.h"
#include "shell/plot_loading.h"
#include "shell/plot_management.h"
#include "shell/recovery_files.h"
#include "shell/script_services.h"
#include "settings/settings.h"
#include "settings/settings_store.h"
#include "shell/shell_flags.h"
#include "shell/startup_environment.h"
#include "shell/startup_lists.h"
#include "shell/window_messages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <optional>
#include <unistd.h>

namespace {

std::unique_ptr<UCON> debug_console;
bool run_shutdown_once = false;
// The last line of an end that could not keep every unsaved plot, in place of "Final exit OK".
std::string final_exit_line;

// The time the runs have in all to stop when the program ends without a question; whatever a run
// holds by then is what is kept.
constexpr uint32_t UNASKED_RUN_STOP_MS = 3000;

// The exit question; a close signal while it is open ends the program without it.
bool exit_confirmed()
{
    set_close_question_open(true);
    const bool yes = confirm_discard_unsaved("exit");
    set_close_question_open(false);
    return yes;
}

void WinExit()
{
    log_printf("WinExit called\n");
    if (!run_shutdown_once)
        final_cleanup(exit_code);
    debug_console.reset();
    std::exit(exit_code);
}

void AppExit()
{
    log_printf("AppExit() called via atexit()\n");
    if (!run_shutdown_once)
        final_cleanup(exit_code);
}

// The frame timer's drawing: the whole frame, then shown on the window.
void draw_frame(int flags)
{
    render_frame(&plot_state, flags);
    if (main_pane)
        pane_blit(*main_pane);
}

// While a stop waits on for a worker that did not answer, or the exit for the threads it told to
// stop: the status line shown at once, and the wait cursor.
void show_stop_wait(bool busy)
{
    if (busy)
        redraw_now(FULL_FRAME);
    ui::show_wait_cursor(busy);
}

void print_system_report()
{
    VX_debug_printf("\n");
    VX_debug_printf("Hardware information: \n");
    VX_debug_printf("  Number of processors: %ld\n", sysconf(_SC_NPROCESSORS_ONLN));
    VX_debug_printf("  Page size: %ld\n", sysconf(_SC_PAGESIZE));
    VX_debug_printf("\n");
    const std::pair<const char*, const char*> folders[] = {
        {"Desktop:  %s\n", app_folders.Desktop}, {"VLDATA:   %s\n", app_folders.VLDATA},
        {"VCDATA:   %s\n", app_folders.VCDATA},   {"VCDOCS:   %s\n", app_folders.VCDOCS},
        {"LOCDATA:  %s\n", app_folders.LOCDATA}, {"COMDATA:  %s\n", app_folders.COMDATA},
        {"COMDOCS:  %s\n", app_folders.COMDOCS}, {"AppExe:   %s\n", app_folders.AppExe},
        {"InitCWD:  %s\n", app_folders.InitCWD}, {"Docs/CWD: %s\n", app_folders.DocsCWD},
    };
    for (const auto& [format, folder] : folders)
        VX_debug_printf(format, folder);
}

void read_program_lists(bool settings_read)
{
    {
        std::lock_guard hold(app_lock);
        read_noise_markers(app_settings, settings_read);
    }
    load_legend_parameters();
    {
        std::lock_guard hold(app_lock);
        read_recent_scripts(app_settings);
    }
    install_startup_list_sources();
    install_plot_path_source();
}


// Every error that the settings stores report while the work runs, one a line: held from the
// console, so that the caller tells each of them once.
template <class WORK>
std::string settings_errors_of(WORK work)
{
    ACQUISITION_OPTIONS* options = acquisition_options();
    app_settings.hold_errors();
    options->hold_errors();
    work();
    std::string errors = app_settings.take_held_errors();
    if (std::string more = options->take_held_errors(); !more.empty())
        errors += (errors.empty() ? "" : "\n") + more;
    return errors;
}

// Saves the settings with the window's placement. A failure other than the one `reported` holds
// is reported, and then held there.
void save_settings_at_exit(std::string& reported)
{
    kwl_get_window_placement_text(INI_window_placement, sizeof INI_window_placement);
    const std::string error = settings_errors_of([] { save_settings(app_folders.LOCDATA); });
    if (error.empty() || error == reported)
        return;
    reported = error;
    // A box would wait for someone to answer it: an end nobody answers (a signal's, or a script's)
    // says why on the terminal and in the log, and ends with 1 unless the script gave another code.
    if (end_unasked || quit_requested) {
        VX_failure_printf("Couldn't save the settings in %s: %s", app_folders.LOCDATA, error.c_str());
        if (exit_code == 0)
            exit_code = 1;
    } else {
        report_settings_error(error, false);
    }
}

}  // namespace

bool read_settings(std::string& error)
{
    reset_acquisition_options();
    bool read = false;
    error = settings_errors_of([&read] { read = load_settings(app_folders.LOCDATA); });
    return read;
}

void report_settings_error(const std::string& error, bool unattended)
{
    if (error.empty())
        return;
    if (unattended) {
        VX_failure_printf("%s", error.c_str());
    } else {
        log_printf("%s\n", error.c_str());
        message_box_printf("Error", "%s", error.c_str());
    }
}

int frame_period_ms(double max_fps)
{
    constexpr double longest = 60000;   // also keeps a tiny rate from overflowing the int
    const double period = max_fps > 0 ? std::min(std::round(1000.0 / max_fps), longest) : 0;
    return period < 5 ? 5 : static_cast<int>(period);
}

int varnex_main(const std::vector<std::string>& arguments)
{
    // What ended an earlier run in this process (its quit, exit code and shutdown) ended only that one.
    quit_requested = 0;
    exit_code = 0;
    end_unasked = false;
    run_shutdown_once = false;
    debug_console = open_debug_console(PRODUCT_NAME);
    STARTUP_ENVIRONMENT environment = read_startup_environment();
    dev_mode = environment.dev_mode ? 1 : 0;
    set_thread_name("WinMain thread", CALLING_THREAD);

    find_app_folders(&app_folders, "Corvane Design", PRODUCT_NAME, false);
    helper_call_setup.folders = &app_folders;
    const MASK_FILES masks = mask_files_of(app_folders);

    DSP_startup();
    bind_confirm_defaults(&INI_confirm_defaults);
    // Everything start-up reports until the window is placed (a bad settings value, a placement off
    // every screen) reaches the console and the log, however close together.
    std::optional<REPORT_GROUP> startup_reports(std::in_place);
    std::string settings_error;
    const bool settings_read = read_settings(settings_error);

    host_timer.set_log_name((std::string(app_folders.DocsCWD) + "timer.log").c_str());
    if (strcasestr(INI_service_string, "wobbler") != nullptr)
        dev_mode = 1;
    set_logging(environment.log_file_enabled || INI_debug_mode);
    if (INI_debug_mode) {
        char now[128];
        format_date_time(now, sizeof now, 0, nullptr, nullptr);
        VX_debug_printf("\33[01m\33[37m------------ %s V%s, launched at %s ------------\33[01m\33[0m", PRODUCT_NAME,
                        PRODUCT_VERSION, now);
    }
    print_system_report();
    read_program_lists(settings_read);
    // Once, before the first lock is taken: $XDG_RUNTIME_DIR set but passed over for the locks.
    if (const std::string notice = runtime_dir_notice(); !notice.empty())
        VX_warning_printf("%s", notice.c_str());

    if (kwl_startup(PRODUCT_NAME, true, WinExit) != 1) {
        debug_console.reset();
        return 0;
    }
    // A close signal also ends whatever modal window is open, so that the main loop takes it.
    if (!install_close_signal_handlers() || !ui::watch_close_signals(close_signal_descriptor(), take_close_signal))
        log_printf("Close signals reach the program only from its main loop\n");
    kwl_set_option(KWL_OPT_RESIZABLE, 1);
    if (!kwl_create_main_window()) {
        show_last_error(nullptr);
        kwl_shutdown();
        debug_console.reset();
        return 0;
    }
    // The program draws its picture only from that client size on.
    kwl_set_minimum_client_size(MIN_CLIENT_WIDTH, MIN_CLIENT_HEIGHT);
    kwl_set_window_placement_text(INI_window_placement, 0, 0, -100000, -100000);
    startup_reports.reset();
    set_default_window_title();
    load_logo_bitmap(INI_test_flag);
    build_menu_bar();
    ui::show_top_window();
    kwl_set_app_window_proc(main_window_proc);
    frame_drawer = draw_frame;
    stop_wait_notice = show_stop_wait;
    std::iota(std::begin(display_order), std::end(display_order), 0);
    std::atexit(AppExit);

    const std::vector<std::string> tokens = arguments.empty() ? saved_plot_paths() : arguments;

    const int selected = INI_selected_source;
    layout_main_window();
    VX_status_printf("%s", "");
    VX_warning_printf("%s", "");
    transient_status_printf("%s", "");
    pane_clear(*main_pane, COLOR_WINDOW_BKGND);
    pane_blit(*main_pane);

    load_drivers();
    reset_all_script_slots();
    install_script_services();
    script_engine_start();
    VX_debug_printf("V8 version: %s\n", script_engine_version());

    provide_user_masks(masks);
    reload_masks(masks, false);
    menu_rebuild_request = 1;
    redraw_request = 1;

    startup_script.clear();
    if (!environment.autorun_script.empty()) {
        startup_script = environment.autorun_script;
        environment.autorun_script.clear();
    }
    load_command_line(tokens, environment.autorun_script);
    // Known only now: a start that runs a script may have nobody to answer a box, so the script
    // is not held behind one.
    report_settings_error(settings_error, !startup_script.empty());
    // A start that runs a script keeps its plot numbers: it only names where the plots are.
    take_recovered_plots(startup_script.empty(), tokens);

    const int count = count_loaded_sources();
    INI_selected_source = std::max(0, selected >= count ? count - 1 : selected);
    drawing_suspended = 0;
    update_checked_this_run = false;

    const int period = frame_period_ms(INI_max_FPS);
    kwl_start_timer(FRAME_TIMER_ID, period);
    kwl_start_timer(AUX_TIMER_ID, 100);

    MAIN_LOOP loop(period, masks.masks, masks.standard_masks, default_main_loop_timing());
    loop.run();
    exit_application();
    // The window layer goes while the user interface still exists, not from the exit handlers.
    final_cleanup(exit_code);
    debug_console.reset();
    // No one serves the GUI thread's queue any more: a thread still waiting on it hears "not run".
    ui_shutdown();
    return exit_code;
}

int exit_application()
{
    if (!quit_requested && !end_unasked && !exit_confirmed())
        return 0;
    // Every run and load is told at once, so that they end together while the settings are saved
    // and the plots close one after another; meanwhile the window says that the program is ending.
    const bool threads_end = tell_threads_to_stop() > 0;
    if (threads_end) {
        VX_status_printf("Terminating, please wait . . .");
        show_stop_wait(true);
    }
    // Nobody answers an end asked for without a question: the runs stop as the user's stop stops
    // them, and every plot with unsaved points is kept in the recovery folder before the settings
    // list the plots open, so that the next start opens those files. A plot that could not be kept
    // makes the program end with 1, its last line saying how many were kept.
    // The settings are saved before any plot is written as well: an end cut short while it writes
    // them (its sender's grace running out) keeps them still.
    std::string settings_failure;
    if (end_unasked) {
        stop_all_runs_within(UNASKED_RUN_STOP_MS);
        const RECOVERY_COUNT plots =
            save_plots_for_recovery([&settings_failure] { save_settings_at_exit(settings_failure); });
        final_exit_line.clear();
        if (plots.kept < plots.plots) {
            exit_code = 1;
            final_exit_line = "Final exit: " + (plots.kept == 0 ? std::string("none") : std::to_string(plots.kept)) +
                              " of " + std::to_string(plots.plots) + " unsaved plot(s) kept";
            if (plots.kept > 0)
                final_exit_line += " in " + recovery_folder();
        }
    }
    ui_focus_window(kwl_main_window());
    if (end_unasked || !kwl_key_held(vk::shift)) {
        save_settings_at_exit(settings_failure);
        if (INI_delete_attrs && !end_unasked &&
            confirm_yes_no(nullptr, "Exiting from Varnex",
                           "Are you sure you want to restore all of Varnex's default settings, options, and colors, "
                           "as well as all acquisition dialog fields?  Any changes made will be lost."))
            load_matching_files(app_folders.LOCDATA, "*.ini", 1);
        delete_temp_files();
    }
    const bool closed = close_all_plots(nullptr);
    if (threads_end)
        show_stop_wait(false);
    if (!closed)
        return 0;
    kwl_destroy_main_window();
    return 1;
}

void final_cleanup(int status)
{
    run_shutdown_once = true;
    // The slots live until the process ends, after the window layer: a holder that never left
    // a slot's lock is reported here, while a message box can still be shown.
    if (INI_debug_mode) {
        for (const SOURCE& plot : sources) {
            if (plot.lock_count != 0)
                message_box_printf("Debug alert", "Lock count = %d", plot.lock_count);
        }
    }
    // A run still going (one that a script started after the exit request closed the plots) ends
    // before anything its thread uses goes.
    stop_all_runs();
    if (!unload_drivers()) {
        // A run's thread that would not stop may still run plug-in code over the plug-ins' data,
        // the script engine's, the window layer's and whatever the process's exit destroys: the
        // process ends at once and leaves all of it in place.
        log_printf("A run's thread did not end: exit without the final clean-up\n");
        std::fflush(nullptr);
        std::_Exit(status);
    }
    script_engine_shutdown();
    kwl_shutdown();
    DSP_shutdown();
    log_printf("%s\n", final_exit_line.empty() ? "Final exit OK" : final_exit_line.c_str());
}
