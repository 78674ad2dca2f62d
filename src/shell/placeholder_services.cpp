#include "shell/placeholder_services.h"

#include "core/reporting.h"
#include "core/time_text.h"
#include "shell/settings/settings.h"
#include "model/script_slot.h"
#include "model/source.h"
#include "shell/shell_flags.h"
#include "shell/startup.h"

void build_menu_bar() {}
void refresh_menu_state() {}

void load_drivers() { VX_debug_printf("No acquisition plug-ins\n"); }
void unload_drivers() {}
void retrigger_acquisition(int, bool) {}

const char* script_engine_version() { return "none"; }

bool run_script(const char* path)
{
    VX_user_error_printf("Scripts cannot run in this build (%s)", path);
    return false;
}

void dispatch_script_events() {}

void release_script_slot(SCRIPT_SLOT* slot)
{
    slot->terminated = 1;
    for (SOURCE& plot : sources) {
        if (plot.script == slot)
            plot.script = nullptr;
    }
    SCRIPT_SLOT::reset(slot);
}

void check_for_updates(bool, bool)
{
    INI_last_update_check = mjd_now(nullptr);
}

void merge_cross_records(SOURCE*) {}

namespace {

int no_redraw(int, int) { return 0; }
void no_drag(int, int) {}
bool never_inside(int, int) { return false; }
void nothing() {}

}  // namespace

GRAPH_POINTER_HANDLERS graph_pointer_handlers = {no_redraw, no_redraw, no_redraw, no_redraw,
                                                 no_redraw, no_drag,   never_inside, nothing};

bool load_logo_bitmap(bool) { return true; }
