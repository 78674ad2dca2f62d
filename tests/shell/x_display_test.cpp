// The desktop the whole-program tests run on: the window manager they hold still never keeps the
// server from the program they start.
#include "x_display.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Windows mapped in a burst keep the window manager taking them on, and it grabs the server each
// time; held at any moment of that, it leaves the server to the others: a new client connects.
TEST(XDisplay, HoldsTheWindowManagerOnlyOutsideItsGrabsOfTheServer)
{
    struct Folder {
        fs::path path = fs::temp_directory_path() / ("varnex_x_display_" + std::to_string(::getpid()));
        Folder() { fs::create_directories(path); }
        ~Folder() { fs::remove_all(path); }
    } const dir;
    XDisplay display(800, 600, dir.path);
    ASSERT_TRUE(display.ok()) << display.problem();
    xcb_connection_t* mapper = xcb_connect(display.name().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(mapper));
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(mapper)).data;
    std::vector<xcb_window_t> mapped;
    for (int burst = 0; burst < 3; ++burst) {
        for (const xcb_window_t window : mapped)
            xcb_destroy_window(mapper, window);
        mapped.clear();
        for (int i = 0; i < 100; ++i) {
            mapped.push_back(xcb_generate_id(mapper));
            xcb_create_window(mapper, XCB_COPY_FROM_PARENT, mapped.back(), screen->root, i, i, 40, 30, 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
            xcb_map_window(mapper, mapped.back());
        }
        xcb_flush(mapper);
        // Held again and again while it takes them on.
        for (int hold = 0; hold < 20; ++hold) {
            ASSERT_TRUE(display.hold_window_manager()) << "burst " << burst << ", hold " << hold;
            // A connection blocks while another client holds the server: it is made aside.
            std::future<bool> connected = std::async(std::launch::async, [&] {
                xcb_connection_t* program = xcb_connect(display.name().c_str(), nullptr);
                const bool answered = !xcb_connection_has_error(program);
                xcb_disconnect(program);
                return answered;
            });
            const bool in_time = connected.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
            display.release_window_manager();
            ASSERT_TRUE(in_time) << "burst " << burst << ", hold " << hold
                                 << ": the held window manager keeps the server";
            ASSERT_TRUE(connected.get()) << "burst " << burst << ", hold " << hold;
        }
    }
    xcb_disconnect(mapper);
}

}  // namespace
