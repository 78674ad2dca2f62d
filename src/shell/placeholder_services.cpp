#include "shell/placeholder_services.h"

#include "core/reporting.h"
#include "core/time_text.h"
#include "settings/settings.h"

void build_menu_bar() {}
void refresh_menu_state() {}
bool load_logo_bitmap(bool) { return false; }

void load_drivers() { VX_debug_printf("No acquisition plug-ins\n"); }
void unload_drivers() {}
void retrigger_acquisition(int, bool) {}

void check_for_updates(bool, bool) { INI_last_update_check = mjd_now(nullptr); }

void merge_cross_records(SOURCE*) {}
