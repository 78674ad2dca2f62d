// The program's one top-level window: created, shown and destroyed from code, with its events
// handed to one sink as plain records. Events arrive only while pump_events (or a modal dialog's
// own loop) runs, so timers keep firing inside modal dialogs. The window shows drawing surfaces
// that present copies onto it at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace gfx {
class Surface;
}

namespace ui {

enum class WindowEventKind {
    destroy,             // the window is being destroyed
    close,               // the user asked to close the window
    activate_app,        // active: the application gained (true) or lost (false) the focus
    size,                // x, y: the new client width and height; state: 0 restored, 1 minimised, 2 maximised
    paint,               // the window needs its picture again: present it
    key_down,            // key: the virtual key (virtual_keys.h)
    key_up,
    sys_key_down,        // the same with Alt held
    sys_key_up,
    character,           // character: the typed character
    mouse_move,          // x, y: client position
    left_button_down,
    left_button_up,
    right_button_down,
    right_button_up,
    middle_button_down,
    middle_button_up,
    mouse_wheel,         // wheel_delta: 120 per notch, positive when turned forward
    timer,               // timer_id
    minimize,
    maximize,
    restore,
    command,             // command_id: a menu entry was chosen
};

inline constexpr unsigned MOD_SHIFT = 0x1;
inline constexpr unsigned MOD_CONTROL = 0x2;
inline constexpr unsigned MOD_ALT = 0x4;
inline constexpr unsigned MOD_LEFT_BUTTON = 0x8;
inline constexpr unsigned MOD_RIGHT_BUTTON = 0x10;
inline constexpr unsigned MOD_MIDDLE_BUTTON = 0x20;

struct WindowEvent {
    WindowEventKind kind = WindowEventKind::paint;
    int key = 0;
    char32_t character = 0;
    bool active = false;
    int x = 0;
    int y = 0;
    int state = 0;
    int wheel_delta = 0;
    int timer_id = 0;
    unsigned modifiers = 0;   // MOD_* bits held when the event happened
    int command_id = 0;
};

// The sink's result is the event's result; the window itself ignores it.
using WindowEventSink = std::function<int(const WindowEvent&)>;

// Screen rectangle with inclusive edges.
struct ScreenRect {
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;
};

// The show commands of a placement; 6, minimised without the focus, is read as minimised.
inline constexpr int SHOW_NORMAL = 1;
inline constexpr int SHOW_MINIMISED = 2;
inline constexpr int SHOW_MAXIMISED = 3;
inline constexpr int SHOW_MINIMISED_INACTIVE = 6;

struct WindowPlacement {
    unsigned flags = 0;
    int show_command = SHOW_NORMAL;
    int min_x = 0, min_y = 0;    // kept for the placement text; the window system places icons
    int max_x = 0, max_y = 0;
    ScreenRect normal;           // the outer rectangle of the restored window, right and bottom exclusive
};

struct TopWindowStyle {
    bool resizable = true;
    bool topmost = false;
    bool borderless = false;
};

// Creates the hidden top-level window; false when it exists already or cannot be created.
bool create_top_window(const std::string& title, const TopWindowStyle& style);
// Sends the destroy event, then destroys the window and its timers.
void destroy_top_window();
bool top_window_exists();
void show_top_window();
void set_top_window_title(const std::string& title);
std::string top_window_title();   // empty when there is no window
// Gives the window the icon read from the image file; false when there is no window or the
// file is no readable image.
bool set_top_window_icon(const std::string& image_path);
// The desktop's colours of a button's lit and shaded edges, opaque ARGB; the usual light grey
// pair before the application object exists.
void button_edge_colours(uint32_t* highlight, uint32_t* shadow);

// Installs the sink of the window's events; returns the previous one.
WindowEventSink set_window_event_sink(WindowEventSink sink);

// Handles every pending event without waiting for more; true when a quit request posted with
// post_quit was reached. Creating a top window drops a quit request not reached yet.
bool pump_events();
void post_quit();

// Starts (or restarts) the timer with this id; its events arrive every period.
void start_timer(int id, int period_ms);
void stop_timer(int id);

// Copies the surface onto the window's client area now, also outside a paint event.
void present(const gfx::Surface& surface);

// Shows the wait cursor over the application while `busy`, the usual cursor again after.
void show_wait_cursor(bool busy);

// A system cursor as a handle that crosses into plug-ins and back (their long work hands it to
// the program's serve and sleep services); one per process and kind.
struct Cursor;
const Cursor* wait_cursor();
// A cursor handed over by long work on the main thread shows until the program is back in its
// loop, or any dialog's loop waits for the user again, and lets it go; a null cursor changes
// nothing.
void hold_cursor(const Cursor* cursor);
void release_held_cursor();
const Cursor* held_cursor();

ScreenRect client_screen_rect();
ScreenRect frame_screen_rect();
// The client area lies below the menu bar: sizes, painting and mouse positions count from there.
bool has_menu_bar();
int menu_bar_height();

// The restored window's outer rectangle is its client rectangle widened by the frame it has when
// restored, also while it is maximised or minimised.
bool get_placement(WindowPlacement& placement);
// Best effort: window systems that place windows themselves may ignore the position. Sizes are
// kept between 1 and the largest widget size, and positions within that distance of the origin.
// The frame, not the client, takes the outer rectangle: a window manager reports the frame it
// draws only once it has framed the window, and a placement applied before then is applied again
// with that frame as soon as the restored window has it, and with each later frame, or fitted
// again to screens whose free areas changed, for as long as the window stays where it put it.
bool set_placement(const WindowPlacement& placement);
// The window's smallest client size, below the menu bar; the window manager keeps the user's
// resizing above it too. A window not shown yet at its default placement keeps that placement
// on the screen; screens whose largest free area cannot hold the size bring it down to that area.
void set_minimum_client_size(int width, int height);
// Brings an outer rectangle (right and bottom exclusive) smaller than the window's smallest size
// with its frame, or than a grip and a title band, up to that size: it grows right and down, or
// left and up where the box around the screens' free areas or the int range ends. True when it
// grew. On screens whose largest free area is smaller than that size, the smallest size is that
// area.
bool grow_to_usable_size(ScreenRect& rect);
// How a window's outer rectangle (right and bottom exclusive) lies on the screens' free areas
// (each screen less its panels). The window is taken by its title band, the top TITLE_BAND_PX
// rows; it can be reached when one free area holds a piece of that band GRAB_WIDTH_PX wide and
// GRAB_HEIGHT_PX tall (or the whole band of a smaller window). Only a window wider or taller than
// the box around all free areas is reduced on that axis, onto the free area that then holds it. A
// window that the free areas do not show wholly is moved, as little as it takes, to where they do,
// or else to where they show the most of it, its title band still offering a grip; one spread over
// several screens stays so.
inline constexpr int TITLE_BAND_PX = 24;
inline constexpr int GRAB_WIDTH_PX = 48;
inline constexpr int GRAB_HEIGHT_PX = 8;
enum class ScreenFit {
    fits,          // left as it is
    moved,         // reaching past the free areas: moved onto them
    reduced,       // wider or taller than the screens together show: brought onto the free area
                   // that holds its grip from side to side or from top to bottom, and onto the free areas
    unreachable,   // left as it is; no screen holds a grip on its title band
};
ScreenFit fit_on_screens(ScreenRect& rect);

// Whether the key is held now. A test can replace the source of the answer; null restores the
// keyboard's own state.
bool key_held(int virtual_key);
void set_key_state_source(std::function<bool(int virtual_key)> source);

// Whether Ctrl and Tab are both held, as the window's key events last showed. The GUI thread keeps
// it; any thread may read it. It clears when the window loses the keyboard.
const std::atomic<bool>& ctrl_tab_held();
// Whether Shift and Ctrl are both held, kept and cleared the same way; any thread may read it.
const std::atomic<bool>& shift_ctrl_held();

}  // namespace ui
