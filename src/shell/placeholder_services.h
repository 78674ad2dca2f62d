// Services that start-up and the main loop call whose owners are not part of the program yet:
// the menu bar, the acquisition plug-in host, the update check, the merge
// of cross-correlation records, and the Acquire menu's logo. Each
// does nothing here (or the least that keeps the program's state sound) and will be replaced
// by the real service.
#pragma once

class SOURCE;

// Menu bar.
void build_menu_bar();
void refresh_menu_state();
bool load_logo_bitmap(bool test_flag);

// Acquisition plug-in host.
void load_drivers();
void unload_drivers();
void retrigger_acquisition(int position, bool keep_data);

// Update check; sets INI_last_update_check to the time of the check.
void check_for_updates(bool manual, bool check_now);

// Joins two single-channel plots of the same cross ID into one two-record plot.
void merge_cross_records(SOURCE* plot);
