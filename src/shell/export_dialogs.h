// The export commands' dialogs: export options (timestamps, both records of a cross plot), the
// analysis program's path and command-line template, and the choice among the N-cornered hat's
// traces. Each is modal over the main window and explains its controls in its help fields.
#pragma once

#include <string>
#include <vector>

class SOURCE;

// Control IDs.
inline constexpr int EXPORT_NO_TIMESTAMPS = 1161;
inline constexpr int EXPORT_MJD_TIMESTAMPS = 1162;
inline constexpr int EXPORT_SECONDS_TIMESTAMPS = 1163;
inline constexpr int EXPORT_BOTH_RECORDS = 1771;
inline constexpr int STABLE32_BROWSE = 1158;
inline constexpr int STABLE32_PATH = 1159;
inline constexpr int STABLE32_TEMPLATE = 1160;
inline constexpr int XDEV_EXPORT_PLACEHOLDER = 1650;
inline constexpr int XDEV_EXPORT_CHOICE = 1655;

// "Export options": true on OK, with INI_TS_mode and INI_export_both stored. The both-records
// box is offered only for a cross plot whose second record holds phase data.
bool export_options_dialog(SOURCE& plot);

// "Export to Stable32": true on OK ("Launch Stable32"), with INI_utility_path and
// INI_utility_CLI stored.
bool stable32_dialog();

// "Export multiple xDEV traces": the index of the chosen entry (0 all hat traces, 1 all without
// the header row, 2 + k source k), with INI_hat_placeholder stored; -1 when cancelled.
int xdev_export_dialog(const std::vector<std::string>& source_names);
