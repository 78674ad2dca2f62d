#include "shell/script_services.h"

#include "script/script_events.h"
#include "script/script_host.h"
#include "shell/file_dialogs.h"
#include "shell/placeholder_services.h"
#include "shell/plot_management.h"
#include "shell/script_box_dialogs.h"
#include "shell/shell_flags.h"
#include "shell/startup_lists.h"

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
    script_host.script_box = run_script_box_dialog;
    script_host.menu_rebuild_request = &menu_rebuild_request;
    script_host.recent_scripts = &recent_scripts;
    script_event_dispatcher = dispatch_script_events;
}
