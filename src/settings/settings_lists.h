// The program lists that the settings file carries as repeatable keys. Their owners install the
// sources below; save_settings rewrites each list from its source, and a list without a source
// is saved empty.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct LEGEND_PARAMETER_TEXT {
    uint32_t flags;
    std::string name;
    std::string value;
};

// The Scripts menu lists at most this many recent scripts.
inline constexpr int RECENT_SCRIPT_COUNT = 10;

struct RECENT_SCRIPT_TEXT {
    double mjd;   // of the last run
    std::string path;
};

struct SETTINGS_LIST_SOURCES {
    // File paths of the loaded plots in display order ("VXM_source"). Called without app_lock
    // held, since it takes each plot's own lock while it copies that plot's path.
    std::function<std::vector<std::string>()> plot_paths;
    // The rest are called with app_lock held.
    std::function<std::vector<LEGEND_PARAMETER_TEXT>()> legend_parameters;   // "viewable_parameter"
    std::function<std::vector<RECENT_SCRIPT_TEXT>()> recent_scripts;         // "recent_script"
    std::function<std::vector<double>()> noise_markers;                      // "noise_marker", all slots
};

extern SETTINGS_LIST_SOURCES settings_list_sources;

inline constexpr char PLOT_PATH_KEY[] = "VXM_source";
inline constexpr char LEGEND_PARAMETER_KEY[] = "viewable_parameter";
inline constexpr char RECENT_SCRIPT_KEY[] = "recent_script";
inline constexpr char NOISE_MARKER_KEY[] = "noise_marker";

inline constexpr double NOISE_MARKER_MIN_HZ = 0.0001;   // smaller offsets are free marker slots

// Value texts of the list lines, numbers in the "C" locale.
std::string plot_path_text(const std::string& path);                       // whole: a cut path names another file
std::string legend_parameter_text(const LEGEND_PARAMETER_TEXT& parameter);  // "0x%08X \"%s\" %s", at most 3067
std::string recent_script_text(const RECENT_SCRIPT_TEXT& script);           // "%lf,%s", at most 1022
std::string noise_marker_text(double offset_hz);                            // "%lf"
