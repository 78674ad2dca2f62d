// The program lists that start-up reads from the settings store: the noise markers, the
// recent scripts and the legend fields. Each reader replaces its list with the store's lines
// of that name; the caller holds app_lock. install_program_list_sources makes save_settings
// write the lists back.
#pragma once

#include "core/kv_store.h"
#include "shell/settings/settings_lists.h"

#include <vector>

inline constexpr int NOISE_MARKER_COUNT = 10;
inline constexpr int RECENT_SCRIPT_COUNT = 10;

// Noise-marker offsets in Hz; 0 is no marker. Read by the renderer.
extern double noise_markers[NOISE_MARKER_COUNT];
// The Scripts menu's recent list, at most RECENT_SCRIPT_COUNT records.
extern std::vector<RECENT_SCRIPT_TEXT> recent_scripts;
// Every legend field with its flag word and value, in group order.
extern std::vector<LEGEND_PARAMETER_TEXT> legend_fields;

// The markers of a first start: 0.1 Hz to 1 MHz by decades.
void set_default_noise_markers();
// The "noise_marker" values in entry order, at most NOISE_MARKER_COUNT. Without a settings
// file (settings_loaded false) the defaults.
void read_noise_markers(const KVSTORE<KVAL>& settings, bool settings_loaded);
// The "recent_script" values "MJD,path" in entry order, at most RECENT_SCRIPT_COUNT; a value
// without a comma is dropped.
void read_recent_scripts(const KVSTORE<KVAL>& settings);
// The "viewable_parameter" lines "0x%08X \"name\" value", without the obsolete fields, with
// every default field that is absent, sorted in group order (ascending top byte of the flag
// word, then the name without regard to case). A line that does not parse is reported and
// dropped.
void read_legend_fields(KVSTORE<KVAL>& settings);

// Points the settings' list sources at the recent scripts, the legend fields and the noise
// markers.
void install_program_list_sources();
