// The program's file and folder choosers.
#pragma once

#include <cstddef>

struct UiWindow;

inline constexpr size_t CHOOSER_PATH_SIZE = 260;   // path buffers hold at most 259 bytes

// Notification that a file chooser is on screen, given to its hook.
inline constexpr int chooser_init_done = -601;

// A file chooser's hook: called with the chooser's window and a notification; returns 0.
using FileDialogHook = int (*)(UiWindow* chooser, int notification);

// Centres the chooser on its owner (on the screen without one) when it is shown.
int center_file_dialog_hook(UiWindow* chooser, int notification);

// The open-file chooser. path: in, the proposed file; out, the chosen one (CHOOSER_PATH_SIZE
// bytes). filter: name and pattern pairs as in platform/ui/file_chooser.h. A null hook means
// center_file_dialog_hook. Returns 1 when a file was chosen, 0 when cancelled; a chosen path
// that does not fit the buffer is refused with a message and gives 0, the buffer unchanged.
int open_file_dialog(UiWindow* owner, char* path, const char* title, const char* filter,
                     const char* initial_folder, FileDialogHook hook);

// open_file_dialog for a program file.
int choose_executable(UiWindow* owner, char* path, const char* title);

// The folder chooser; the chosen folder with a trailing '/' in a shared buffer, or null when
// cancelled. A choice that is no folder shows "Invalid directory" (caption "Error") and gives
// null. GUI thread only.
const char* choose_folder(UiWindow* owner, const char* title);
