#include "render/window_layer.h"

#include "core/reporting.h"
#include "platform/sys/instance_lock.h"
#include "platform/ui/message_box.h"
#include "platform/ui/top_window_qt.h"
#include "platform/ui/ui_app.h"
#include "platform/ui/virtual_keys.h"
#include "render/panes.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

int kwl_active = 0;
int kwl_quitting = 0;
int kwl_minimized = 0;
int kwl_maximized = 0;

namespace {

constexpr std::array<int, KWL_OPTION_COUNT> OPTION_DEFAULTS = {1, 1, 0, 0, 1, 0, 1};
constexpr int NAME_SIZE = 513;
constexpr size_t FORMAT_LIMIT = 4096;
constexpr const char* PLACEMENT_FORMAT = "0x%X, %d, (%ld,%ld), (%ld,%ld), (%ld,%ld,%ld,%ld)";

struct LayerState {
    std::array<int, KWL_OPTION_COUNT> options = OPTION_DEFAULTS;
    char app_name[NAME_SIZE] = {};
    void (*exit_callback)() = nullptr;
    KWL_HOOK hook;
    std::unique_ptr<INSTANCE_LOCK> instance_lock;
    bool quit_seen = false;
    std::string icon_path;   // empty: the desktop's default icon
    int mouse_x = -1;        // the last mouse position in client pixels
    int mouse_y = -1;
    char error_text[FORMAT_LIMIT + 1024] = {};
};

LayerState& layer()
{
    static LayerState s;
    return s;
}

bool quiet() { return layer().options[KWL_OPT_QUIET] != 0; }

void note(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void note(const char* fmt, ...)
{
    if (quiet())
        return;
    va_list args;
    va_start(args, fmt);
    std::vfprintf(console_stream(), fmt, args);
    va_end(args);
    std::fflush(console_stream());
}

bool is_mouse_event(KWL_MESSAGE_KIND kind)
{
    switch (kind) {
    case KWL_MESSAGE_KIND::mouse_move:
    case KWL_MESSAGE_KIND::left_button_down:
    case KWL_MESSAGE_KIND::left_button_up:
    case KWL_MESSAGE_KIND::right_button_down:
    case KWL_MESSAGE_KIND::right_button_up:
    case KWL_MESSAGE_KIND::middle_button_down:
    case KWL_MESSAGE_KIND::middle_button_up:
    case KWL_MESSAGE_KIND::mouse_wheel:
        return true;
    default:
        return false;
    }
}

// What the window does with an event that no hook took: a close request destroys the window.
int default_handling(const KWL_MESSAGE& message)
{
    if (message.kind == KWL_MESSAGE_KIND::close)
        kwl_destroy_main_window();
    return 0;
}

struct PLACEMENT_FIELDS {
    unsigned flags;
    int show;
    long min_x, min_y, max_x, max_y, left, top, right, bottom;
};

PLACEMENT_FIELDS fields_of(const ui::WindowPlacement& p)
{
    return {p.flags, p.show_command, p.min_x, p.min_y, p.max_x, p.max_y,
            p.normal.left, p.normal.top, p.normal.right, p.normal.bottom};
}

// A coordinate of a placement line, which a hand-edited file may take far beyond any screen,
// brought into an int.
int coordinate(long value) { return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX)); }

ui::WindowPlacement placement_of(const PLACEMENT_FIELDS& f)
{
    ui::WindowPlacement p;
    p.flags = f.flags;
    p.show_command = f.show;
    p.min_x = coordinate(f.min_x), p.min_y = coordinate(f.min_y);
    p.max_x = coordinate(f.max_x), p.max_y = coordinate(f.max_y);
    p.normal = {coordinate(f.left), coordinate(f.top), coordinate(f.right), coordinate(f.bottom)};
    return p;
}

}  // namespace

int kwl_startup(const char* app_name, bool allow_multiple, void (*exit_callback)())
{
    LayerState& s = layer();
    const char* name = app_name ? app_name : "";
    if (!allow_multiple) {
        INSTANCE_LOCK::OUTCOME outcome = INSTANCE_LOCK::FAILED;
        std::string refusal;
        s.instance_lock = INSTANCE_LOCK::acquire(name, &outcome, &refusal);
        if (!s.instance_lock) {
            if (outcome == INSTANCE_LOCK::HELD_ELSEWHERE)
                std::fprintf(console_stream(), "Multiple instances not permitted, creation failed\n");
            else
                std::fprintf(console_stream(), "%s\n", refusal.c_str());
            std::fflush(console_stream());
            return -1;
        }
    }
    if (!ui_startup())
        return 0;
    s.options = OPTION_DEFAULTS;
    cut_printf(s.app_name, sizeof s.app_name, "%s", name);
    s.quit_seen = false;
    s.icon_path.clear();
    s.mouse_x = s.mouse_y = -1;
    kwl_quitting = 0;
    kwl_active = 0;
    kwl_minimized = 0;
    kwl_maximized = 0;
    note("Starting KWL (%s): %s\n", __DATE__, s.app_name);
    if (!exit_callback)
        return 0;
    s.exit_callback = exit_callback;
    return 1;
}

bool kwl_create_main_window()
{
    const LayerState& s = layer();
    ui::TopWindowStyle style;
    style.resizable = s.options[KWL_OPT_RESIZABLE] != 0;
    style.topmost = s.options[KWL_OPT_TOPMOST] != 0;
    style.borderless = s.options[KWL_OPT_BORDERLESS] != 0;
    if (!ui::create_top_window(s.app_name, style))
        return false;
    if (!s.icon_path.empty() && !ui::set_top_window_icon(s.icon_path)) {
        std::fprintf(console_stream(), "Icon '%s' could not be read\n", s.icon_path.c_str());
        std::fflush(console_stream());
    }
    ui::set_window_event_sink(kwl_window_proc);
    kwl_active = 1;
    return true;
}

void kwl_destroy_main_window() { ui::destroy_top_window(); }

void kwl_shutdown()
{
    ui::destroy_top_window();
    ui::set_window_event_sink(nullptr);
    kwl_release_reference_surface();
    layer().instance_lock.reset();
}

UiWindow* kwl_main_window() { return ui::top_window_handle(); }

KWL_HOOK kwl_set_app_window_proc(KWL_HOOK hook) { return std::exchange(layer().hook, std::move(hook)); }

int kwl_window_proc(const KWL_MESSAGE& original)
{
    KWL_MESSAGE message = original;
    if (is_mouse_event(message.kind)) {
        layer().mouse_x = message.x;
        layer().mouse_y = message.y;
    }
    const bool swallow_alt = layer().options[KWL_OPT_SWALLOW_ALT] != 0;
    switch (message.kind) {
    case KWL_MESSAGE_KIND::destroy:
        kwl_quitting = 1;
        kwl_active = 0;
        note("KWL: Destroy message received\n");
        ui::post_quit();
        break;
    case KWL_MESSAGE_KIND::activate_app:
        if (message.active && !kwl_active) {
            kwl_active = 1;
            note("KWL: Activated!\n");
        } else if (!message.active && kwl_active) {
            kwl_active = 0;
            note("KWL: Deactivated!\n");
        }
        break;
    case KWL_MESSAGE_KIND::key_down:
    case KWL_MESSAGE_KIND::sys_key_down:
        if (message.key == vk::alt && swallow_alt)
            message.key = 0;
        break;
    case KWL_MESSAGE_KIND::sys_key_up:
        if (message.key == vk::enter)
            note("KWL: Request fullscreen/window toggle\n");
        if (message.key == vk::alt && swallow_alt)
            message.key = 0;
        break;
    case KWL_MESSAGE_KIND::minimize:
        kwl_minimized = 1;
        kwl_maximized = 0;
        note("KWL: Minimized\n");
        break;
    case KWL_MESSAGE_KIND::maximize:
        kwl_minimized = 0;
        kwl_maximized = 1;
        note("KWL: Maximized\n");
        break;
    case KWL_MESSAGE_KIND::restore:
        kwl_minimized = 0;
        kwl_maximized = 0;
        note("KWL: Restored\n");
        break;
    default:
        break;
    }
    return layer().hook ? layer().hook(message) : default_handling(message);
}

void kwl_pump_messages()
{
    LayerState& s = layer();
    if (s.quit_seen)
        return;
    if (!ui::pump_events())
        return;
    s.quit_seen = true;
    kwl_active = 0;
    kwl_quitting = 1;
    if (s.exit_callback)
        s.exit_callback();
}

int kwl_set_option(int index, int value)
{
    if (index < 0 || index >= KWL_OPTION_COUNT)
        return 0;
    return std::exchange(layer().options[index], value);
}

int kwl_get_option(int index)
{
    if (index < 0 || index >= KWL_OPTION_COUNT)
        return 0;
    return layer().options[index];
}

int kwl_is_active() { return kwl_active; }

const char* kwl_app_name() { return layer().app_name; }

void kwl_set_icon(const char* image_path) { layer().icon_path = image_path ? image_path : ""; }

void kwl_set_icon(int) { layer().icon_path.clear(); }

int kwl_find_encoder(const char* mime_type, KWL_ENCODER* encoder)
{
    const std::vector<KWL_ENCODER> encoders = gfx::image_encoders();
    for (size_t i = 0; i < encoders.size(); ++i) {
        if (mime_type && encoders[i].mime_type == mime_type) {
            *encoder = encoders[i];
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool pane_hit_test(const KWL_PANE& pane, int* x, int* y)
{
    const LayerState& s = layer();
    *x = s.mouse_x - pane.x0;
    *y = s.mouse_y - pane.y0;
    return s.mouse_x >= pane.x0 && s.mouse_x <= pane.x1 && s.mouse_y >= pane.y0 && s.mouse_y <= pane.y1;
}

int kwl_error_box(const char* caption, const char* fmt, ...)
{
    LayerState& s = layer();
    if (fmt && std::strlen(fmt) <= FORMAT_LIMIT) {
        va_list args;
        va_start(args, fmt);
        std::vsnprintf(s.error_text, sizeof s.error_text, fmt, args);
        va_end(args);
    } else {
        cut_printf(s.error_text, sizeof s.error_text, "%.*s", static_cast<int>(std::strlen(MISSING_TEXT) - 1), MISSING_TEXT);
    }
    std::fprintf(console_stream(), "%s\n", s.error_text);
    std::fflush(console_stream());
    return ui_message_box(ui::top_window_handle(), s.error_text, caption ? caption : "KWL Error", mb_ok);
}

void kwl_start_timer(int id, int period_ms) { ui::start_timer(id, period_ms); }

void kwl_stop_timer(int id) { ui::stop_timer(id); }

bool kwl_key_held(int virtual_key) { return ui::key_held(virtual_key); }

void kwl_client_screen_rect(KWL_RECT* rect)
{
    const ui::ScreenRect client = ui::client_screen_rect();
    *rect = {client.left, client.top, client.right, client.bottom};
    if (!ui::has_menu_bar() && layer().options[KWL_OPT_MENU_SPACE])
        rect->top += ui::menu_bar_height();
}

void kwl_get_client_area(int* x, int* y, int* width, int* height)
{
    KWL_RECT r;
    kwl_client_screen_rect(&r);
    *x = r.left;
    *y = r.top;
    *width = r.right - r.left + 1;
    *height = r.bottom - r.top + 1;
}

int kwl_get_client_size(int* width, int* height)
{
    int x, y, w, h;
    kwl_get_client_area(&x, &y, &w, &h);
    if (width)
        *width = w;
    if (height)
        *height = h;
    return h;
}

void kwl_set_minimum_client_size(int width, int height) { ui::set_minimum_client_size(width, height); }

void kwl_get_window_area(int* x, int* y, int* width, int* height)
{
    const ui::ScreenRect frame = ui::frame_screen_rect();
    *x = frame.left;
    *y = frame.top;
    // The exclusive right and bottom edges less the left and top, plus one.
    *width = frame.right + 1 - frame.left + 1;
    *height = frame.bottom + 1 - frame.top + 1;
}

int kwl_get_window_placement_text(char* text, size_t size)
{
    if (size > 0)
        text[0] = 0;
    ui::WindowPlacement placement;
    if (!ui::get_placement(placement))
        return 0;
    const PLACEMENT_FIELDS f = fields_of(placement);
    std::snprintf(text, size, PLACEMENT_FORMAT, f.flags, f.show, f.min_x, f.min_y, f.max_x, f.max_y, f.left, f.top,
                  f.right, f.bottom);
    return 1;
}

int kwl_set_window_placement_text(const char* text, int client_width, int client_height, int x, int y)
{
    if (!text)
        return 0;
    ui::WindowPlacement current;
    if (!ui::get_placement(current))
        return 0;
    PLACEMENT_FIELDS f{};
    if (text[0] == 0) {
        f = fields_of(current);
    } else {
        std::sscanf(text, PLACEMENT_FORMAT, &f.flags, &f.show, &f.min_x, &f.min_y, &f.max_x, &f.max_y, &f.left, &f.top,
                    &f.right, &f.bottom);
        f = fields_of(placement_of(f));   // the sums below stay far inside a long
    }
    if (x > -100000)
        f.left = x;
    if (y > -100000)
        f.top = y;
    // A window smaller than a usable one shows nothing the user can work with; one whose title
    // band no screen shows could not be taken to move it back; one reaching past the screens would
    // hide its edges, and one larger than them would ask for a drawing surface no screen can show.
    // A maximised window fills its screen whatever its restored window, which is brought onto the
    // screens without a word.
    const bool maximised = f.show == ui::SHOW_MAXIMISED;
    const auto warn = [&](const char* what) {
        if (!maximised)
            VX_warning_printf("Window placement '%s' %s", text, what);
    };
    ui::ScreenRect normal = placement_of(f).normal;
    ui::ScreenFit fit = ui::ScreenFit::unreachable;
    if (f.right <= f.left || f.bottom <= f.top) {
        warn("holds no window's rectangle; the default placement is used");
    } else {
        fit = ui::fit_on_screens(normal);
        if (fit == ui::ScreenFit::unreachable)
            warn("lies off every screen; the default placement is used");
    }
    if (fit != ui::ScreenFit::unreachable && ui::grow_to_usable_size(normal)) {
        if (!maximised)
            VX_warning_printf(
                "Window placement '%s' is smaller than a usable window; the window is enlarged to %ld x %ld", text,
                long{normal.right} - normal.left, long{normal.bottom} - normal.top);
        // An enlarged window is taken back onto the screens without a further word.
        if (ui::fit_on_screens(normal) == ui::ScreenFit::reduced)
            fit = ui::ScreenFit::reduced;
    }
    switch (fit) {
    case ui::ScreenFit::unreachable:
        normal = current.normal;
        break;
    case ui::ScreenFit::reduced:
        warn("is larger than its screen; the window is reduced to the screen");
        break;
    case ui::ScreenFit::moved:
        warn("reaches past the screens; the window is moved onto them");
        break;
    case ui::ScreenFit::fits:
        break;
    }
    f.left = normal.left, f.top = normal.top, f.right = normal.right, f.bottom = normal.bottom;
    note("KWL: Input to SWP: 0x%X, %d, (%ld,%ld), (%ld,%ld), (%ld,%ld,%ld,%ld)\n", f.flags, f.show, f.min_x, f.min_y,
         f.max_x, f.max_y, f.left, f.top, f.right, f.bottom);
    if (client_width > 0 || client_height > 0) {
        int horizontal = 0, vertical = 0;
        if (!layer().options[KWL_OPT_BORDERLESS]) {
            if (!ui::set_placement(placement_of(f)))
                return 0;
            int cx, cy, cw, ch;
            kwl_get_client_area(&cx, &cy, &cw, &ch);
            const ui::ScreenRect frame = ui::frame_screen_rect();
            horizontal = (frame.right - frame.left + 1) - cw;
            vertical = (frame.bottom - frame.top + 1) - ch;
        }
        note("KWL: SWP offset: %d,%d\n", horizontal, vertical);
        if (client_width > 0)
            f.right = f.left + horizontal + client_width;
        if (client_height > 0)
            f.bottom = f.top + vertical + client_height;
    }
    const bool applied = ui::set_placement(placement_of(f));
    KWL_RECT client;
    kwl_client_screen_rect(&client);
    note("KWL: Post SWP client area: %d,%d to %d,%d (%d x %d)\n", client.left, client.top, client.right, client.bottom,
         client.right - client.left + 1, client.bottom - client.top + 1);
    return applied ? 1 : 0;
}
