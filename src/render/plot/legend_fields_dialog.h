// The dialog "Show/hide legend table fields": one check box per offered legend field, a live
// preview of the legend while boxes are clicked, and hover help from the attribute descriptions.
#pragma once

#include <string>

struct UiDialog;

// Control IDs of the dialog.
inline constexpr int LEGEND_FIRST_BOX = 1405;
inline constexpr int LEGEND_BOX_COUNT = 160;
inline constexpr int LEGEND_CLEAR_RESET = 1305;
inline constexpr int LEGEND_ALPHA_ORDER = 1600;
inline constexpr int LEGEND_TABLE_ORDER = 1601;
inline constexpr int LEGEND_HELP_TITLE = 1065;
inline constexpr int LEGEND_HELP_TEXT = 1066;

// Runs the dialog over the main window, then rebuilds the legend from the master set whatever
// the answer (so a cancelled preview is undone). Returns 1 for OK, 0 for Cancel.
int legend_fields_dialog();

// Sorts the dialog's working copy: by name when INI_legend_sort_alpha is on, else in table order.
void sort_legend_edit_list();

// The description of the field for the hover help; null for a field without one.
const char* legend_field_description(const std::string& name);
// Writes the help title and text of the control into the dialog's help fields.
void legend_fields_help(void* user, UiDialog* dialog, int control_id);
