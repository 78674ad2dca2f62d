#include "x_display.h"

#include "exec_block.h"

#include <xcb/xcbext.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// How long a person typing holds a key down.
constexpr int KEY_HOLD_MS = 60;

}  // namespace

HelperProcess::HelperProcess(const std::vector<std::string>& argv,
                             const std::map<std::string, std::string>& environment, const fs::path& log, int keep_fd)
{
    const EXEC_BLOCK block(argv, environment);
    pid_ = ::fork();
    if (pid_ != 0)
        return;
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (out >= 0) {
        ::dup2(out, 1);
        ::dup2(out, 2);
    }
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != keep_fd)
            ::close(fd);
    ::execvpe(argv[0].c_str(), block.argv(), block.envp());
    ::_exit(127);
}

HelperProcess::~HelperProcess()
{
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
}

bool HelperProcess::running() { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

void HelperProcess::signal(int number)
{
    if (pid_ > 0)
        ::kill(pid_, number);
}

bool HelperProcess::stop()
{
    if (pid_ <= 0)
        return false;
    ::kill(pid_, SIGSTOP);
    int status = 0;
    if (::waitpid(pid_, &status, WUNTRACED) != pid_)
        return false;
    if (WIFSTOPPED(status))
        return true;
    pid_ = -1;   // it ended, and is reaped
    return false;
}

std::string text_of(const Outer& rect)
{
    return "(" + std::to_string(rect.left) + "," + std::to_string(rect.top) + "," + std::to_string(rect.right) + "," +
           std::to_string(rect.bottom) + ")";
}

XDisplay::XDisplay(int width, int height, const fs::path& folder)
{
    // Xvfb picks a free display and writes its number to the pipe once it accepts connections.
    int ready[2];
    if (::pipe(ready) != 0) {
        problem_ = "no pipe";
        return;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    server_.emplace(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0", screen,
                                             "-nolisten", "tcp", "-noreset"},
                    std::map<std::string, std::string>{}, folder / "xvfb.log", ready[1]);
    ::close(ready[1]);
    // The number ends with a line feed, written apart: the pipe stays open until it came.
    std::string number;
    pollfd wait{ready[0], POLLIN, 0};
    char c = 0;
    while (c != '\n' && ::poll(&wait, 1, 20000) == 1 && ::read(ready[0], &c, 1) == 1)
        number += c;
    ::close(ready[0]);
    if (number.empty() || number[0] < '0' || number[0] > '9') {
        problem_ = "Xvfb did not start (is it installed? scripts/setup installs it)";
        return;
    }
    name_ = ":" + std::to_string(std::atoi(number.c_str()));
    connection_ = xcb_connect(name_.c_str(), nullptr);
    if (xcb_connection_has_error(connection_)) {
        problem_ = "no connection to " + name_;
        return;
    }
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    const fs::path home = folder / "openbox_home";
    fs::create_directories(home);
    window_manager_.emplace(std::vector<std::string>{"openbox", "--sm-disable"},
                            std::map<std::string, std::string>{{"DISPLAY", name_},
                                                               {"HOME", home.string()},
                                                               {"XDG_CONFIG_HOME", (home / "config").string()},
                                                               {"XDG_CACHE_HOME", (home / "cache").string()}},
                            folder / "openbox.log");
    // Openbox drops the windows mapped while it starts: it manages the screen once a window
    // mapped to try it is managed.
    const xcb_window_t probe = new_window(1, 1);
    const bool managing = map_managed(probe);
    xcb_destroy_window(connection_, probe);
    xcb_flush(connection_);
    if (!managing) {
        problem_ = window_manager_->running() ? "openbox does not manage the screen"
                                              : "openbox did not start (is it installed? scripts/setup installs it)";
        return;
    }
    ok_ = true;
}

XDisplay::~XDisplay()
{
    if (connection_)
        xcb_disconnect(connection_);
    // A window manager the test left held still goes on, so that it ends when asked.
    if (window_manager_)
        window_manager_->signal(SIGCONT);
    window_manager_.reset();
    server_.reset();
}

xcb_atom_t XDisplay::atom(const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return result;
}

std::vector<uint32_t> XDisplay::property(xcb_window_t window, xcb_atom_t name)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr);
    std::vector<uint32_t> values;
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

bool XDisplay::wait_until(const std::function<bool()>& condition, std::chrono::seconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

bool XDisplay::answers_within(std::chrono::milliseconds limit)
{
    const xcb_get_input_focus_cookie_t asked = xcb_get_input_focus(connection_);
    xcb_flush(connection_);
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!xcb_connection_has_error(connection_)) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (xcb_poll_for_reply(connection_, asked.sequence, &reply, &error) == 1) {
            std::free(reply);
            std::free(error);
            return true;
        }
        if (std::chrono::steady_clock::now() > end) {
            xcb_discard_reply(connection_, asked.sequence);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

std::optional<ManagedWindow> XDisplay::window_of(pid_t pid)
{
    const std::vector<xcb_window_t> windows = windows_of(pid);
    if (windows.empty())
        return std::nullopt;
    return window(windows.front());
}

std::vector<xcb_window_t> XDisplay::windows_of(pid_t pid)
{
    const xcb_atom_t pid_atom = atom("_NET_WM_PID");
    std::vector<xcb_window_t> windows;
    for (const uint32_t client : property(root_, atom("_NET_CLIENT_LIST"))) {
        const std::vector<uint32_t> owner = property(client, pid_atom);
        if (!owner.empty() && owner[0] == static_cast<uint32_t>(pid))
            windows.push_back(client);
    }
    return windows;
}

std::string XDisplay::title(xcb_window_t window)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 0, 256),
        nullptr);
    std::string text;
    if (reply && reply->format == 8)
        text.assign(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
    std::free(reply);
    return text;
}

ManagedWindow XDisplay::window(xcb_window_t id)
{
    ManagedWindow window;
    window.id = id;
    const std::vector<uint32_t> state = property(id, atom("_NET_WM_STATE"));
    const auto has = [&](const char* name) { return std::count(state.begin(), state.end(), atom(name)) > 0; };
    window.maximised = has("_NET_WM_STATE_MAXIMIZED_VERT") && has("_NET_WM_STATE_MAXIMIZED_HORZ");
    std::vector<uint32_t> frame = property(id, atom("_NET_FRAME_EXTENTS"));   // left, right, top, bottom
    window.framed = frame.size() == 4;
    frame.resize(4);
    std::copy(frame.begin(), frame.end(), window.frame.begin());
    xcb_get_geometry_reply_t* size = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, id), nullptr);
    xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, id, root_, 0, 0), nullptr);
    if (size && at) {
        window.outer = {at->dst_x - int(frame[0]), at->dst_y - int(frame[2]), at->dst_x + size->width + int(frame[1]),
                        at->dst_y + size->height + int(frame[3])};
        window.client_width = size->width;
        window.client_height = size->height;
    }
    std::free(size);
    std::free(at);
    return window;
}

void XDisplay::ask(xcb_window_t window, const char* request, const std::array<uint32_t, 5>& data)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom(request);
    std::copy(data.begin(), data.end(), message.data.data32);
    xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection_);
}

void XDisplay::restore(xcb_window_t window)
{
    // Remove both maximised states, asked by an application.
    ask(window, "_NET_WM_STATE",
        {0, atom("_NET_WM_STATE_MAXIMIZED_VERT"), atom("_NET_WM_STATE_MAXIMIZED_HORZ"), 1, 0});
}

void XDisplay::close(xcb_window_t window)
{
    // Timestamp 0 and source 2: a pager's or a taskbar's request.
    ask(window, "_NET_CLOSE_WINDOW", {0, 2, 0, 0, 0});
}

void XDisplay::type(xcb_window_t window, char character)
{
    // The key whose first symbol is the character (Latin-1 symbols are their code).
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    const uint8_t count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
        connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, count), nullptr);
    xcb_keycode_t key = 0;
    if (mapping) {
        const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping);
        for (int i = 0; i < count && key == 0; ++i)
            if (symbols[i * mapping->keysyms_per_keycode] == static_cast<xcb_keysym_t>(character))
                key = static_cast<xcb_keycode_t>(setup->min_keycode + i);
    }
    std::free(mapping);
    for (const uint8_t kind : {XCB_KEY_PRESS, XCB_KEY_RELEASE}) {
        if (kind == XCB_KEY_RELEASE)
            std::this_thread::sleep_for(std::chrono::milliseconds(KEY_HOLD_MS));
        xcb_key_press_event_t event{};
        event.response_type = kind;
        event.detail = key;
        event.root = root_;
        event.event = window;
        event.child = XCB_NONE;
        event.same_screen = 1;
        xcb_send_event(connection_, 0, window,
                       kind == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(connection_);
    }
}

void XDisplay::announce_frame(xcb_window_t window, const std::array<uint32_t, 4>& extents)
{
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 32,
                        4, extents.data());
    xcb_flush(connection_);
}

void XDisplay::unfinish_frame(xcb_window_t window)
{
    xcb_delete_property(connection_, window, atom("_NET_FRAME_EXTENTS"));
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr);
    xcb_get_geometry_reply_t* size = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
    if (tree && size && tree->parent != tree->root) {
        // Its own frame, not the window manager, is sized: the manager is asked nothing meanwhile.
        const uint32_t own[] = {1}, managed[] = {0};
        const uint32_t client_size[] = {size->width, size->height};
        xcb_change_window_attributes(connection_, tree->parent, XCB_CW_OVERRIDE_REDIRECT, own);
        xcb_configure_window(connection_, tree->parent, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                             client_size);
        xcb_change_window_attributes(connection_, tree->parent, XCB_CW_OVERRIDE_REDIRECT, managed);
    }
    std::free(tree);
    std::free(size);
    xcb_flush(connection_);
}

void XDisplay::tell_position(xcb_window_t window, int x, int y)
{
    xcb_get_geometry_reply_t* size = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
    if (size) {
        xcb_configure_notify_event_t event{};
        event.response_type = XCB_CONFIGURE_NOTIFY;
        event.event = window;
        event.window = window;
        event.x = static_cast<int16_t>(x);
        event.y = static_cast<int16_t>(y);
        event.width = size->width;
        event.height = size->height;
        xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&event));
        xcb_flush(connection_);
    }
    std::free(size);
}

bool XDisplay::answers_ping(xcb_window_t window)
{
    // The program answers on the root window, to whoever takes its structure events.
    if (!watching_root_) {
        const uint32_t events[] = {XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, events);
        watching_root_ = true;
    }
    const xcb_atom_t protocols = atom("WM_PROTOCOLS");
    const xcb_atom_t ping = atom("_NET_WM_PING");
    const uint32_t stamp = ++pings_;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = protocols;
    message.data.data32[0] = ping;
    message.data.data32[1] = stamp;
    message.data.data32[2] = window;
    xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(connection_);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!xcb_connection_has_error(connection_) && std::chrono::steady_clock::now() < end) {
        xcb_generic_event_t* event = xcb_poll_for_event(connection_);
        if (!event) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        bool answer = false;
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            const auto* reply = reinterpret_cast<const xcb_client_message_event_t*>(event);
            answer = reply->window == root_ && reply->type == protocols && reply->data.data32[0] == ping &&
                     reply->data.data32[1] == stamp;
        }
        std::free(event);
        if (answer)
            return true;
    }
    return false;
}

bool XDisplay::hold_window_manager()
{
    // The window manager grabs the server while it takes a window on: stopped there, it would keep
    // the server from every other client, the program's connection included. Once it has stopped,
    // the server answering twice shows that it holds no grab (one it asked for just before may be
    // read after the first request). Else it goes on until its grab is over and a while longer (it
    // may be taking on window after window) and is stopped again, each time given longer, and the
    // server too: it may be busy.
    for (std::chrono::milliseconds patience(50); patience < std::chrono::seconds(10); patience *= 2) {
        if (!window_manager_->stop())
            return false;
        if (answers_within(patience) && answers_within(patience))
            return true;
        release_window_manager();
        if (!answers_within(std::chrono::seconds(20)))
            return false;
        std::this_thread::sleep_for(patience);
    }
    return false;
}

void XDisplay::release_window_manager() { window_manager_->signal(SIGCONT); }

void XDisplay::move_resize(xcb_window_t window, int x, int y, int width, int height)
{
    // North-west gravity (the frame's corner), all four values given, asked by the user.
    constexpr uint32_t how = 1 | 0xF00 | 2u << 12;
    ask(window, "_NET_MOVERESIZE_WINDOW",
        {how, uint32_t(x), uint32_t(y), uint32_t(width), uint32_t(height)});
}

xcb_window_t XDisplay::new_window(uint16_t width, uint16_t height)
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    const xcb_window_t window = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root_, 0, 0, width, height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    return window;
}

bool XDisplay::map_managed(xcb_window_t window)
{
    const xcb_atom_t clients = atom("_NET_CLIENT_LIST");
    for (int attempt = 0; attempt < 20; ++attempt) {
        xcb_map_window(connection_, window);
        xcb_flush(connection_);
        if (wait_until(
                [&] {
                    const std::vector<uint32_t> list = property(root_, clients);
                    return std::find(list.begin(), list.end(), window) != list.end();
                },
                std::chrono::seconds(1)))
            return true;
        xcb_unmap_window(connection_, window);
    }
    return false;
}

std::vector<uint32_t> XDisplay::add_panels(int top, int bottom, const std::vector<uint32_t>& work_area)
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    const xcb_window_t panel = new_window(screen->width_in_pixels, static_cast<uint16_t>(top));
    const uint32_t dock = atom("_NET_WM_WINDOW_TYPE_DOCK");
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, panel, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1,
                        &dock);
    const uint32_t last_column = screen->width_in_pixels - 1u;
    const uint32_t struts[12] = {0, 0, uint32_t(top), uint32_t(bottom), 0, 0, 0, 0, 0, last_column, 0, last_column};
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, panel, atom("_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL,
                        32, 12, struts);
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, panel, atom("_NET_WM_STRUT"), XCB_ATOM_CARDINAL, 32, 4,
                        struts);
    // Mapped once: the window manager already manages the screen, and a panel mapped again while
    // it is still taking it on would take the work area away and back after the one expected.
    xcb_map_window(connection_, panel);
    xcb_flush(connection_);
    const xcb_atom_t work_area_atom = atom("_NET_WORKAREA");
    std::vector<uint32_t> now;
    wait_until(
        [&] {
            now = property(root_, work_area_atom);
            now.resize(std::min<size_t>(now.size(), 4));
            return now == work_area;
        },
        std::chrono::seconds(10));
    return now;
}
