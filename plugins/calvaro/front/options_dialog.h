// The options dialogs ("Options and preferences", and "Debug/development options" when Shift is
// held): processing, display and hardware options, the segment table and the firmware update.
#pragma once

#include "core/file_choosers.h"

#include <string>

class ACQ_CONTEXT;
class ACQ_DIALOG;
struct UiDialog;
struct UiWindow;

inline constexpr int OPTIONS_DIALOG_TIMER = 2;

// The folder of shipped documents (the host's COMDOCS, ending in '/'), kept from start-up.
void set_documents_folder(const char* folder);
const std::string& documents_folder();

// The power scheme in force: 1 high performance, 2 balanced, 3 power saver, 0 any other or
// unknown. The system's power profile unless a test puts another in its place.
using CALVARO_POWER_SCHEME = int (*)();
extern CALVARO_POWER_SCHEME calvaro_active_power_scheme;

// The firmware updates that "Update firmware..." starts with the chosen file; true when the
// dialog may go on. Each asks its confirmation, runs the update flow and shows its outcome; tests
// put others in their place.
using CALVARO_FIRMWARE_UPDATE = bool (*)(ACQ_CONTEXT& context, UiDialog* owner, const char* path);
extern CALVARO_FIRMWARE_UPDATE calvaro_update_instrument_firmware;
extern CALVARO_FIRMWARE_UPDATE calvaro_update_intref_firmware;

// Runs the options dialog modally over the acquisition dialog; 0 or 1.
int run_options_dialog(ACQ_DIALOG& acquisition, bool debug);

// Fills "System power" with the active scheme's entry and the three plans, and selects the
// plan (clamped to 0-3).
void fill_system_power(UiDialog* d, int power_plan);

// "Auto clock" and "Expand graph limits automatically" switch the fields they govern.
void update_option_enables(UiDialog* d);

// The open-file chooser for a segment table, starting in the shipped tables' folder; path holds
// CHOOSER_PATH_SIZE bytes. True with the chosen path.
bool choose_segment_table(UiWindow* owner, char* path);

// "CURRENT_77300A_PN.TXT" in the shipped tables' folder.
std::string current_segment_table_path();

// Routes a firmware file: "77300A_option_IR" (any case) to the module's update, else "77300A"
// to the instrument's, else the refusal box. Returns what the update returned (true after the
// refusal).
bool route_firmware_file(ACQ_CONTEXT& context, UiDialog* owner, const char* path);
