// The acquisition dialog: the measurements, duration, frequencies and instrument of a run on the
// main dialog, and the stability, noise-graph and advanced options and the utilities on four tab
// pages. Every field is an option of the request's store; the dialog moves them in and out,
// enables the controls that matter for the chosen measurements, keeps the device list current
// and explains the control under the mouse.
#pragma once

#include "common/in_use_marks.h"
#include "platform/ui/dialog.h"

#include <memory>

class ACQ_CONTEXT;
class CCyDevice;
class KVBASE;

inline constexpr int TAB_COUNT = 4;
inline constexpr int ACQ_TIMER_ID = 1;
inline constexpr int ACQ_TIMER_MS = 100;

// The host's parts the dialog uses beyond the acquire entry's.
struct NORDANE_DIALOG_HOST {
    // The folder of the shared data (with a trailing '/'), which holds "Segment tables/".
    const char* common_folder;
    // Writes a measurement script that starts this driver with the options; false when not saved.
    bool (*save_acquisition_parameters)(UiWindow* owner, const char* driver, KVBASE& options);
    // Opens a file in the desktop's editor for it.
    void (*open_document)(const char* path);
};

extern NORDANE_DIALOG_HOST nordane_dialog_host;

// The dialog's state while it is open.
struct ACQ_DIALOG {
    explicit ACQ_DIALOG(ACQ_CONTEXT& request_context);
    ~ACQ_DIALOG();
    ACQ_DIALOG(const ACQ_DIALOG&) = delete;
    ACQ_DIALOG& operator=(const ACQ_DIALOG&) = delete;

    // The pages 101 to 104 inside the tab control.
    void create_tab_pages();
    // The options into the controls of the dialog and of the pages.
    void fill_controls();
    // The controls back into the options; false (reported) at the first value refused.
    bool read_controls();
    // Shows the page of the selected tab and keeps its index in "Property Page".
    void select_tab();
    // Enables the controls that the chosen measurements use, keeps the device list's in-use marks
    // current and refills the list when it changed.
    void update_controls();
    // Waits for a running device enumeration, stops listening for devices and ends the dialog.
    void end_dialog(int result);
    // The page showing, or null.
    UiDialog* visible_page() const;

    ACQ_CONTEXT& context;
    UiDialog* dialog = nullptr;
    UiDialog* pages[TAB_COUNT] = {};
    int current_tab = -1;
    std::unique_ptr<CCyDevice> device_notification;
    bool refill_devices = false;
    bool chosen_in_use = false;   // the chosen list entry is a unit that a run holds
    IN_USE_REFRESH in_use_refresh;
    bool ended = false;
};

// "Duration Type" moved between the store's 1-based value and the combo box's index.
void shift_duration_type(ACQ_CONTEXT& context, int by);

// The dialog's procedure; its user data is the ACQ_DIALOG.
bool acq_dialog_proc(UiDialog* dialog, DialogEvent event, int id, int code, void* user);
// The pages' procedure; its user data is the ACQ_DIALOG.
bool tab_dialog_proc(UiDialog* page, DialogEvent event, int id, int code, void* user);
// The hover help: the title and text of the control into the help band.
void control_help_text(void* user, UiDialog* dialog, int control_id);

// Shows the dialog over the parent: 1 when the run may start, 0 when cancelled.
int show_acquisition_dialog(UiWindow* parent, ACQ_CONTEXT& context);
// The open dialog's state, null when none is open.
ACQ_DIALOG* open_acquisition_dialog();
