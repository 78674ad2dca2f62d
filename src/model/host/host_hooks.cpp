#include "model/host/host_hooks.h"

#include <chrono>
#include <thread>

#include "core/time_text.h"
#include "platform/sys/clocks.h"

namespace {

double system_mjd_now() { return mjd_now(nullptr); }
void system_sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Static initialisation runs on the program's first thread.
const std::thread::id main_thread_id = std::this_thread::get_id();

}  // namespace

HOST_HOOKS host_hooks;
HOST_CLOCK host_clock = {system_mjd_now, time_get_time, system_sleep_ms};
std::atomic<int> trigger_count{0};
double tweak_value = 0;

bool on_main_thread() { return std::this_thread::get_id() == main_thread_id; }
