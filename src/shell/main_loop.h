// The main loop: one polling pass after another on the main thread until quit_requested is
// set. Each pass rebuilds the menus when asked, sleeps a time that grows by 1 ms per pass up
// to the frame period while nothing asks for a redraw, pumps the window's events, polls the
// pointer for the graph, reaps measurement slots whose threads ended, releases finished
// scripts, autosaves running acquisitions, and every two seconds reloads changed mask files.
#pragma once

#include <cstdint>
#include <string>

// The loop's clock, sleep and random source; tests install their own.
struct MAIN_LOOP_TIMING {
    int64_t (*now_us)();         // the host timer's elapsed microseconds
    void (*sleep_ms)(int ms);    // 0 yields the rest of the time slice
    int (*random)();
    void (*pump)();              // handles the window's pending events
};

MAIN_LOOP_TIMING default_main_loop_timing();

class MAIN_LOOP {
public:
    // masks_path and standard_masks_path are watched for changes; a file whose time cannot be
    // read now is never watched.
    MAIN_LOOP(int frame_period_ms, const std::string& masks_path, const std::string& standard_masks_path,
              const MAIN_LOOP_TIMING& timing);

    // Passes until quit_requested is set at the end of one.
    void run();
    void pass();

    int sleep_ms() const { return sleep; }

private:
    void poll_pointer();
    void reap_slots(bool* any_thread, int* running_threads);
    int release_scripts(bool* any_script_in_use);
    void autosave();
    void monkey_test(int64_t now);
    void housekeeping(int64_t now);
    void update_check_policy(int live_scripts);
    void apply_deferred_view();

    MAIN_LOOP_TIMING timing;
    int frame_period;
    int sleep;
    int64_t monkey_next_us;
    int64_t keep_awake_last_us;
    std::string masks_path;
    std::string standard_masks_path;
    int64_t masks_time;
    int64_t standard_masks_time;
    bool left_down = false, right_down = false, middle_down = false;
    int drag_x = 0, drag_y = 0;
};

// Button-down events seen during the current pass's pump (a click shorter than a pass still
// counts); the window's event handling sets them, the loop clears them before each pump.
extern bool lclick_seen;
extern bool rclick_seen;
// The pointer's position in the main window's client area at the last poll.
extern int mouse_x;
extern int mouse_y;
