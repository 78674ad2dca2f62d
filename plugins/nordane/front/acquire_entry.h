// The acquire entry: turns a user's or a script's request into a running acquisition. It makes
// the request's context, loads the option file, applies a preset, shows the acquisition dialog
// or only validates, saves the option file, sets the run's limits and hands the run to the host
// with the acquisition thread.
#pragma once

#include "vxl/vxl.h"

#include <cstdint>

class ACQ_CONTEXT;
class KVBASE;
struct UiWindow;

inline constexpr const char* NORDANE_DRIVER_NAME = "Corvane Design Nordane ...";
inline constexpr const char* NORDANE_OPTION_FILE = "Nordane_6640A.ini";

// Request flags.
inline constexpr uint32_t ACQ_NO_DIALOG = 0x1;        // validate only; errors as failure lines
inline constexpr uint32_t ACQ_NO_LOAD = 0x4;          // the option file is not read
inline constexpr uint32_t ACQ_NO_SAVE = 0x8;          // the option file is not written
inline constexpr uint32_t ACQ_YES_DEFAULT = 0x10;     // questions default to Yes

// The host's services the entry uses, bound when the plug-in starts.
struct NORDANE_ACQUIRE_HOST {
    int (*available_slots)();
    bool (*init_acquisition)(void* request, const char* driver, int channels, VXL_THREAD_PROC thread_proc, void* context,
                             VXL_DESTROY_CALLBACK destroy, uint32_t flags);
    bool (*update_acquisition_parameters)(void* request, KVBASE& options);
    void (*start_acquisition)(void* request);
    // Gives up a run the host had accepted; the host then calls the destroy callback.
    void (*cancel_acquisition)(void* request);
    // The acquisition dialog over the parent: 1 start, 0 cancelled.
    int (*show_dialog)(UiWindow* parent, ACQ_CONTEXT& context);
    // The folder of the option file.
    const char* option_folder;
};

extern NORDANE_ACQUIRE_HOST nordane_acquire_host;

// preset: option texts that replace those of the same name (the host's view of a preset store).
bool nordane_acquire(void* request, UiWindow* parent, const VXL_STORE* preset, uint32_t flags);
// The destroy callback of a run: deletes its context (nothing for null).
void destroy_thread_context(void* context);
