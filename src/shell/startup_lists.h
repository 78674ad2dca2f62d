// The program lists that start-up reads from the settings store besides the legend fields:
// the noise markers and the recent scripts. Each reader replaces its list with the store's
// lines of that name; the caller holds app_lock. install_startup_list_sources makes
// save_settings write both lists back.
#pragma once

#include "core/kv_store.h"
#include "settings/settings_lists.h"

#include <vector>

// The Scripts menu's recent list, at most RECENT_SCRIPT_COUNT records.
extern std::vector<RECENT_SCRIPT_TEXT> recent_scripts;

// The "noise_marker" values in entry order into noise_markers, at most all of its slots.
// Without a settings file (settings_loaded false) the markers of a first start: 0.1 Hz to
// 1 MHz by decades.
void read_noise_markers(const KVSTORE<KVAL>& settings, bool settings_loaded);
// The "recent_script" values "MJD,path" in entry order, at most RECENT_SCRIPT_COUNT; a value
// without a comma is dropped.
void read_recent_scripts(const KVSTORE<KVAL>& settings);

void install_startup_list_sources();
