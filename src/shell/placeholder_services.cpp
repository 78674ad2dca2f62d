#include "shell/placeholder_services.h"

#include "core/reporting.h"
#include "core/time_text.h"
#include "model/script_slot.h"
#include "shell/plot_management.h"
#include "settings/settings.h"

void build_menu_bar() {}
void refresh_menu_state() {}
bool load_logo_bitmap(bool) { return false; }

void load_drivers() { VX_debug_printf("No acquisition plug-ins\n"); }
void unload_drivers() {}
void retrigger_acquisition(int, bool) {}

const char* script_engine_version() { return "none"; }

bool run_script(const char* path)
{
    VX_user_error_printf("Scripts cannot run in this build (%s)", path);
    return false;
}

void release_script_slot(SCRIPT_SLOT* slot)
{
    unbind_script_from_sources(slot);
    SCRIPT_SLOT::reset(slot);
}

void check_for_updates(bool, bool) { INI_last_update_check = mjd_now(nullptr); }

void merge_cross_records(SOURCE*) {}
