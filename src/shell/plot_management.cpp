#include "shell/plot_management.h"

#include <algorithm>
#include <cerrno>
#include <strings.h>
#include <unistd.h>

#include "core/message_boxes.h"
#include "core/reporting.h"
#include "model/script_slot.h"
#include "platform/sys/system_error.h"
#include "render/plot/axis_ranges.h"
#include "render/window_layer.h"
#include "shell/file_dialogs.h"
#include "settings/settings.h"
#include "shell/shell_flags.h"

void (*script_event_dispatcher)();

namespace {

void clear_status_line()
{
    VX_status_printf("%s", "");
}

// A plot of a run as it was before a call-out: a slot reset for another plot since is not it.
struct OPENED_PLOT {
    SOURCE* plot = nullptr;
    uint32_t opening = 0;
    bool still_there() const { return plot != nullptr && plot->opening == opening; }
};

// Stops the owner's run and returns its final state. A run that failed or was aborted (8) is
// closed with its children when close_failed is set. The stop dissolves the run, so the
// children are taken first. The script hears of the end before the plots close; its handler may
// close them and start its next run in the same slots, whose plots stay.
int stop_run(SOURCE& owner, bool close_failed)
{
    OPENED_PLOT children[MAX_SOURCES];
    const int n_children = std::clamp(owner.n_children, 0, MAX_SOURCES);
    for (int i = 0; i < n_children; i++) {
        if (owner.children[i] != nullptr && owner.children[i] != &owner)
            children[i] = {owner.children[i], owner.children[i]->opening};
    }
    const OPENED_PLOT head{&owner, owner.opening};
    const int state = owner.stop_thread();
    if (state == STATE_FAILED && close_failed) {
        if (script_event_dispatcher != nullptr)
            script_event_dispatcher();
        for (int i = 0; i < n_children; i++) {
            if (children[i].still_there())
                close_source(children[i].plot, nullptr);
        }
        if (head.still_there())
            close_source(&owner, nullptr);
    }
    return state;
}

}  // namespace

void select_next_plot()
{
    select_source_position(INI_selected_source + 1);
    clear_status_line();
}

void select_previous_plot()
{
    select_source_position(INI_selected_source - 1);
    clear_status_line();
}

void move_plot_up()
{
    select_source_position(INI_selected_source);
    const int p = INI_selected_source;
    if (p == 0)
        return;
    std::swap(display_order[p], display_order[p - 1]);
    INI_selected_source = p - 1;
}

void move_plot_down()
{
    select_source_position(INI_selected_source);
    const int p = INI_selected_source;
    if (p >= count_loaded_sources() - 1)
        return;
    std::swap(display_order[p], display_order[p + 1]);
    INI_selected_source = p + 1;
}

void set_browse_mode()
{
    INI_view_mode = 1;
    clear_status_line();
}

void set_overlay_mode()
{
    INI_view_mode = 0;
    clear_status_line();
}

void toggle_script_console()
{
    SOURCE* plot = selected_source();
    if (plot == nullptr) {
        VX_user_error_printf("No trace selected");
        return;
    }
    plot->console_shown = !plot->console_shown;
    if (plot->console_shown)
        VX_status_printf("Script console shown for selected plot");
    else
        VX_status_printf("Script console hidden for selected plot");
}

bool close_source(SOURCE* plot, const char* verb)
{
    if (plot == nullptr) {
        VX_user_error_printf("No trace selected");
        return false;
    }
    if (plot->unsaved && verb != nullptr) {
        const bool yes =
            plot->owner->command == CMD_ACQUIRE
                ? confirm_yes_no(kwl_main_window(), "Warning",
                                 "Acquisition will be aborted.  Are you sure you want to %s?", verb)
                : confirm_yes_no(kwl_main_window(), "Warning",
                                 "Unsaved data will be lost.  Are you sure you want to %s?", verb);
        if (!yes)
            return false;
    }
    if (!close_plot_in_order(plot))
        return false;
    if (count_loaded_sources() == 0 && custom_window_title[0] == '\0')
        set_default_window_title();
    redraw_request = 1;
    return true;
}

bool close_source_at(int position, const char* verb)
{
    return close_source(source_at_display_position(position), verb);
}

void close_plot_command(int position)
{
    close_source_at(position, "close this plot");
    clear_status_line();
}

bool confirm_discard_unsaved(const char* verb)
{
    if (!INI_warn_unsaved || verb == nullptr)
        return true;
    int unsaved = 0;
    for (int p = 0; p < MAX_SOURCES; p++) {
        const SOURCE* plot = source_at_display_position(p);
        if (plot != nullptr && plot->unsaved)
            unsaved++;
    }
    if (unsaved == 0)
        return true;
    return confirm_yes_no(kwl_main_window(), "Warning",
                          "Data in %d unsaved plot(s) will be lost.  Are you sure you want to %s?", unsaved, verb);
}

bool close_all_plots(const char* verb)
{
    if (!confirm_discard_unsaved(verb))
        return false;
    clear_status_line();
    while (count_loaded_sources() > 0) {
        if (!close_source(source_at_display_position(0), nullptr))
            return false;
    }
    return true;
}

void delete_selected_plot_file(int position)
{
    SOURCE* plot = source_at_display_position(position);
    if (plot == nullptr) {
        VX_user_error_printf("No trace selected");
        return;
    }
    if (plot->path[0] == '\0') {
        close_plot_command(position);
        return;
    }
    const std::string path = plot->path;
    if (!confirm_yes_no(kwl_main_window(), "Confirm file deletion", "Are you sure you wish to delete %s?",
                        path.c_str()))
        return;
    delete_plot_file(path);
}

bool delete_plot_file(const std::string& path)
{
    if (::unlink(path.c_str()) != 0) {
        char reason[256];
        format_system_error(reason, sizeof reason, errno);
        VX_user_error_printf("Could not delete %s: %s", path.c_str(), reason);
        return false;
    }
    VX_status_printf("%s deleted", path.c_str());
    // Paths are compared exactly: names that differ only in case are different files here.
    for (int p = 0; p < MAX_SOURCES; p++) {
        SOURCE* plot = source_at_display_position(p);
        if (plot != nullptr && path == plot->path) {
            close_source(plot, nullptr);
            p = -1;
        }
    }
    return true;
}

void close_failed_acquisitions()
{
    for (int p = 0; p < MAX_SOURCES; p++) {
        const SOURCE* plot = source_at_display_position(p);
        if (plot == nullptr || plot->owner->command != CMD_ACQUIRE)
            continue;
        if (stop_run(*plot->owner, true) == STATE_FAILED)
            p = -1;
    }
}

int query_acquisition_state(SOURCE& plot, bool close)
{
    return stop_run(*plot.owner, close);
}

int unbind_script_from_sources(SCRIPT_SLOT* script)
{
    int detached = 0;
    for (int p = 0; p < MAX_SOURCES; p++) {
        const SOURCE* plot = source_at_display_position(p);
        if (plot == nullptr || plot->owner->script != script)
            continue;
        SOURCE& owner = *plot->owner;
        const int state = stop_run(owner, true);
        owner.script = nullptr;
        detached++;
        // Closing moved the later plots up: walk again from the start. Plots already handled no
        // longer name the script.
        if (state == STATE_FAILED)
            p = -1;
    }
    return detached;
}

void refresh_all_sources()
{
    expire_axis_hysteresis();
    const int loaded = count_loaded_sources();
    for (int p = 0; p < loaded; p++) {
        SOURCE* plot = source_at_display_position(p);
        SOURCE_LOCK hold(*plot);
        plot->update_extents();
    }
}

void import_noise_file()
{
    const int slot = first_free_source_slot();
    if (slot < 0) {
        VX_warning_printf("Too many plots -- must close or delete at least one first");
        return;
    }
    std::string path;
    if (!choose_import_path(path, "Import data from file"))
        return;
    SOURCE& plot = sources[slot];
    plot.close();
    plot.reset();
    place_new_plot(plot);
    const size_t dot = path.rfind('.');
    const bool pnp = dot != std::string::npos && strcasecmp(path.c_str() + dot, ".pnp") == 0;
    if (pnp ? plot.import_pnp_pm(path.c_str()) : plot.import_hp3048a(path.c_str())) {
        plot.in_use = 1;
        plot.unsaved = 1;
    }
}

std::vector<std::string> loaded_plot_paths()
{
    std::vector<std::string> paths;
    const int loaded = count_loaded_sources();
    for (int p = 0; p < loaded; p++) {
        SOURCE* plot = source_at_display_position(p);
        SOURCE_LOCK hold(*plot);
        paths.emplace_back(plot->path);
    }
    return paths;
}
