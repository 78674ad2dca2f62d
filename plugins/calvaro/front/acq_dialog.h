// The acquisition dialog: the instrument list, the measurement role and the four channel rows,
// what is enabled and shown as the user edits them, and the transfer between the controls and
// the option store. "Duration Type" stays 1-based in the store; only the transfer with its combo
// box (which counts from 0) shifts it.
#pragma once

#include "common/in_use_marks.h"
#include "vxl/vxl.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

class ACQ_CONTEXT;
class CCyDevice;
struct UiDialog;
struct UiWindow;

inline constexpr int ACQ_DIALOG_TIMER = 1;
inline constexpr int ACQ_DIALOG_TICK_MS = 100;
inline constexpr int HOVER_HELP_REST_MS = 500;

// Answers of the acquisition dialog.
inline constexpr int ACQ_DIALOG_CANCELLED = 0;
inline constexpr int ACQ_DIALOG_START = 1;
inline constexpr int ACQ_DIALOG_MODULE_OF_RUN = 2;

// Plug-in-wide, main thread: while above 0 the wait cursor shows over the acquisition dialog.
extern int firmware_busy;

class ACQ_DIALOG {
public:
    explicit ACQ_DIALOG(ACQ_CONTEXT& context);
    ~ACQ_DIALOG();
    ACQ_DIALOG(const ACQ_DIALOG&) = delete;
    ACQ_DIALOG& operator=(const ACQ_DIALOG&) = delete;

    // Shows the dialog modally; 0 cancelled, 1 start, 2 open the module dialog of a running
    // measurement.
    int run(UiWindow* owner);

    // The option store into the dialog's controls (KVDLGSTORE::to_dialog), then "Duration
    // Type" into its combo and, in the options dialog, the "System power" list.
    void settings_to_dialog(UiDialog* d, bool set_enabled, bool lists_only);
    // The controls back into the store; false when a field was refused (reported).
    bool dialog_to_settings(UiDialog* d);

    void update_main_controls();
    void fill_device_combo();
    void update_channel_rows();
    void apply_pending_states();
    void channel_controls_to_settings();
    void end_dialog(int result);

    // An instrument arrived or left, or one listed in use was let go: an enumeration starts on its
    // own thread, and the list is refilled on a later tick. GUI thread.
    void devices_changed();

    // Called by the dialog procedure.
    void init(UiDialog* d);
    bool command(int id, int code);
    void tick();

    ACQ_CONTEXT& context;
    UiDialog* dialog = nullptr;
    int applied_role = -1;

private:
    void queue_enable(int id, bool enabled);
    void queue_show(int id, bool shown);
    void apply_role_preset(int role);
    void restore_manual_rows();
    void restore_defaults();
    bool accept_setup();
    bool chosen_unit_unusable();
    void connect_module();

    std::array<signed char, 1319> pending_enable{};
    std::array<signed char, 1319> pending_show{};
    void stop_watching();

    std::string selected_text;
    bool refill_devices = true;   // a new dialog's list is empty
    IN_USE_REFRESH in_use_refresh;
    std::unique_ptr<CCyDevice> device_watch;
    std::thread enumeration;
};

// Where the USB layer reports an instrument's arrival or removal (any thread): the open
// acquisition dialog, if any, is told on the GUI thread.
void acq_dialog_device_notice(void* window, uint32_t message);

// The acquire entry's dialog: dialog 51 over the host's window.
int show_acquisition_dialog(ACQ_CONTEXT& context, VXL_WINDOW parent);
