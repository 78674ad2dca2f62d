// A virtual X server (Xvfb) of one screen with the openbox window manager, which draws frames
// around the windows it manages, and a connection to it that reads and moves the program's
// window as the window manager has it, for the tests of the whole program on a real desktop.
#pragma once

#include <xcb/xcb.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

// A helper process, ended with SIGTERM when the object goes.
class HelperProcess {
public:
    // Starts the program (searched on PATH) with the arguments and environment additions; its
    // output goes to the log file. keep_fd stays open in the child.
    HelperProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment,
                  const std::filesystem::path& log, int keep_fd = -1);
    ~HelperProcess();
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;
    bool running();
    void signal(int number);
    // Stops the process and waits until it has stopped; false when it ended instead.
    bool stop();

private:
    pid_t pid_ = -1;
};

// A rectangle with exclusive right and bottom edges, as a placement line holds it.
struct Outer {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Outer&) const = default;
};
std::string text_of(const Outer& rect);

// The program's top-level window as the X server and the window manager have it.
struct ManagedWindow {
    xcb_window_t id = 0;
    bool framed = false;      // the window manager announced the frame it draws
    bool maximised = false;
    std::array<uint32_t, 4> frame{};   // the frame's extents announced: left, right, top, bottom
    Outer outer;              // the frame's outer rectangle on the screen
    int client_width = 0;
    int client_height = 0;
};

class XDisplay {
public:
    // Starts Xvfb with one screen of that size and openbox on it, and waits until openbox manages
    // the screen; `ok` says whether it all started.
    XDisplay(int width, int height, const std::filesystem::path& folder);
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    bool ok() const { return ok_; }
    std::string problem() const { return problem_; }
    std::string name() const { return name_; }   // the DISPLAY value

    // The managed window of the process, once the window manager has it.
    std::optional<ManagedWindow> window_of(pid_t pid);
    // Every managed window of the process (its dialogs and message boxes too), in the order the
    // window manager took them.
    std::vector<xcb_window_t> windows_of(pid_t pid);
    std::string title(xcb_window_t window);
    ManagedWindow window(xcb_window_t id);
    // Asks the window manager to restore the maximised window.
    void restore(xcb_window_t window);
    // Asks the window manager to close the window, as a taskbar or a pager does (no timestamp).
    void close(xcb_window_t window);
    // Sends the window a press of the key that types the character and, a person's short hold
    // later, its release, as the keyboard would after everything the window has been sent so far.
    void type(xcb_window_t window, char character);
    // Announces the frame's extents (left, right, top, bottom) on the window, as its window manager
    // would.
    void announce_frame(xcb_window_t window, const std::array<uint32_t, 4>& extents);
    // Leaves the window as a window manager does while it still builds the frame around it: the
    // frame's extents not announced yet, and the frame no larger than the client inside it.
    void unfinish_frame(xcb_window_t window);
    // Tells the window that its client area is at x, y on the screen, with the size it has, as a
    // window manager does in answer to a request (a ConfigureNotify sent, not the server's).
    void tell_position(xcb_window_t window, int x, int y);
    // Whether the window's program answers a ping within some seconds: it has handled the events
    // sent to it before.
    bool answers_ping(xcb_window_t window);
    // Asks the window manager, as the user dragging it would, to put the window's frame at x, y and
    // give its client area that size.
    void move_resize(xcb_window_t window, int x, int y, int width, int height);
    // Holds the window manager still (it handles nothing meanwhile), never inside a grab of the
    // server that would hold every other client still too; false when it could not be held so.
    bool hold_window_manager();
    void release_window_manager();
    // Maps a panel along the top and the bottom edge (a dock with struts) and waits a few seconds
    // at most for the window manager to announce the work area (x, y, width, height) expected;
    // returns the one it announced.
    std::vector<uint32_t> add_panels(int top, int bottom, const std::vector<uint32_t>& work_area);

private:
    xcb_atom_t atom(const char* name);
    std::vector<uint32_t> property(xcb_window_t window, xcb_atom_t name);
    bool wait_until(const std::function<bool()>& condition, std::chrono::seconds limit);
    // Whether the server answers a request within the limit; one it answers later is dropped.
    bool answers_within(std::chrono::milliseconds limit);
    // Sends the window manager a request about the window.
    void ask(xcb_window_t window, const char* request, const std::array<uint32_t, 5>& data);
    xcb_window_t new_window(uint16_t width, uint16_t height);
    // Maps the window until the starting window manager manages it; false when it never does.
    bool map_managed(xcb_window_t window);

    bool ok_ = false;
    std::string problem_;
    std::string name_;
    std::optional<HelperProcess> server_;
    std::optional<HelperProcess> window_manager_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    bool watching_root_ = false;   // the connection takes the root's structure events
    uint32_t pings_ = 0;
};
