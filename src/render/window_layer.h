// KWL, the window layer: the program's one main window with its non-blocking event pump, the
// application hook that receives the window's events after the layer's own handling, window
// timers, geometry and the placement line, error boxes, and the single-instance rule.
// Main thread only.
#pragma once

#include "platform/gfx/image_encoders.h"
#include "platform/ui/top_window.h"

#include <cstddef>
#include <functional>

struct UiWindow;
struct KWL_PANE;

using KWL_MESSAGE = ui::WindowEvent;
using KWL_MESSAGE_KIND = ui::WindowEventKind;
// The application hook: gets every event of the main window; its result is the event's result.
using KWL_HOOK = std::function<int(const KWL_MESSAGE&)>;

enum KWL_OPTION {
    KWL_OPT_RESIZABLE = 0,     // sizing frame and maximise box (default 1)
    KWL_OPT_SWALLOW_ALT = 1,   // the Alt key reaches the hook as key 0 (default 1)
    KWL_OPT_TOPMOST = 2,       // the main window stays on top (default 0)
    KWL_OPT_SPARE3 = 3,        // no effect
    KWL_OPT_QUIET = 4,         // the layer's "KWL: " console lines are not printed (default 1)
    KWL_OPT_BORDERLESS = 5,    // no caption, frame or boxes (default 0)
    KWL_OPT_MENU_SPACE = 6,    // without a menu bar the client area starts one menu-bar height lower (default 1)
    KWL_OPTION_COUNT = 7,
};

struct KWL_RECT {
    int left = 0;
    int top = 0;
    int right = 0;    // inclusive
    int bottom = 0;   // inclusive
};

// Layer flags, read by the shell and the frame renderer.
extern int kwl_active;      // the application has the focus
extern int kwl_quitting;    // the main window was destroyed or the quit request was pumped
extern int kwl_minimized;   // the main window is minimised
extern int kwl_maximized;   // the main window is maximised

// Starts the layer. Without allow_multiple the single-instance rule holds: while another process
// that started the layer with the same name runs, prints "Multiple instances not permitted,
// creation failed" and returns -1. Returns 0 for a null exit callback (the layer is then not
// usable for windows) or when the application object cannot be made, else 1. The exit callback runs when the quit request reaches the pump.
int kwl_startup(const char* app_name, bool allow_multiple, void (*exit_callback)());
// The application name given to kwl_startup ("" before it).
const char* kwl_app_name();
// Creates the hidden main window titled with the application name; false on failure.
bool kwl_create_main_window();
// Destroys the main window: the hook gets the destroy event and the quit request is posted.
void kwl_destroy_main_window();
// Destroys a main window that still exists and releases the layer's objects.
void kwl_shutdown();

// The main window as the owner of dialogs and message boxes; null when there is none.
UiWindow* kwl_main_window();

// Installs the application hook; returns the previous one.
KWL_HOOK kwl_set_app_window_proc(KWL_HOOK hook);
// The layer's handling of one main-window event, then the hook (or the default handling).
int kwl_window_proc(const KWL_MESSAGE& message);
// Handles every pending event without waiting. When the quit request is reached, clears the
// active flag, sets quitting and calls the exit callback; afterwards it returns at once.
void kwl_pump_messages();

int kwl_set_option(int index, int value);   // returns the previous value
int kwl_get_option(int index);
int kwl_is_active();

// The icon of the main window, taken when the window is created: an image file (the name is
// copied), or a resource id. The program carries no icon images of its own, so an id leaves
// the desktop's default icon.
void kwl_set_icon(const char* image_path);
void kwl_set_icon(int resource_id);

using KWL_ENCODER = gfx::ImageEncoder;
// The index of the first image encoder whose MIME type equals the text exactly (case matters),
// with the encoder copied out; -1 when none matches.
int kwl_find_encoder(const char* mime_type, KWL_ENCODER* encoder);

// Formats the text (at most 4096 characters of format, else "(String missing or too large)"),
// prints it with a newline on the console and shows it in a modal box with an OK button over the
// main window, captioned "KWL Error" when the caption is null. Returns the box's result.
int kwl_error_box(const char* caption, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// Window timers: events of kind timer with the id, also while a modal dialog runs.
void kwl_start_timer(int id, int period_ms);
void kwl_stop_timer(int id);

// Whether the key (virtual_keys.h) is held now.
bool kwl_key_held(int virtual_key);

// Whether the last mouse position the main window reported lies in the pane's rectangle, edges
// included; x and y receive its offset from the rectangle's top-left corner either way.
bool pane_hit_test(const KWL_PANE& pane, int* x, int* y);

// Geometry in screen pixels.
void kwl_client_screen_rect(KWL_RECT* rect);
void kwl_get_client_area(int* x, int* y, int* width, int* height);
int kwl_get_client_size(int* width, int* height);   // returns the height
// The outer rectangle; width and height are one more than the outer size.
void kwl_get_window_area(int* x, int* y, int* width, int* height);
// The main window's smallest client size: the user cannot make it smaller, and a placement line
// gives at least that size.
void kwl_set_minimum_client_size(int width, int height);

// The placement line "0x%X, %d, (%ld,%ld), (%ld,%ld), (%ld,%ld,%ld,%ld)": flags, show command,
// minimised position, maximised position, normal rectangle. Returns 0 (text empty) when there is
// no window.
int kwl_get_window_placement_text(char* text, size_t size);
// Applies a placement line. An empty text takes the current placement; missing fields are 0.
// x and y above -100000 replace the normal rectangle's left and top; a client width or height
// above 0 sizes the window so that its client area has that size. Returns 1 when applied.
int kwl_set_window_placement_text(const char* text, int client_width, int client_height, int x, int y);
