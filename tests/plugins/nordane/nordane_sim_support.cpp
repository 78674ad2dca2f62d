#include "nordane_sim_support.h"

#include "core/temp_folder.h"
#include "core/usb/usb_bus.h"
#include "platform/sys/device_claim.h"
#include "nordane/host/host_binding.h"
#include "platform/usb/usb_backend_select.h"
#include "tree_paths.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>

namespace {

const TempFolder config("varnex-nordane-test");
const bool environment_ready = [] {
    setenv("VARNEX_SIMULATE", "loopback:NORDANE-TESTS", 1);   // the bus starts with no Nordane
    setenv("VARNEX_SIM_CLOCK", "virtual", 1);
    setenv("XDG_CONFIG_HOME", config.path.c_str(), 1);
    set_usb_simulator_path(VARNEX_USBSIM_PATH);
    set_usb_claim_pause([](int) {});
    return true;
}();

HOST_RECORDER* recorder = nullptr;
std::mutex recorder_lock;   // runs and enumerations report from their own threads
std::atomic<int64_t> virtual_ms{0};

void record(char kind, const char* fmt, va_list args)
{
    char text[4096];
    std::vsnprintf(text, sizeof text, fmt, args);
    std::lock_guard hold(recorder_lock);
    if (recorder)
        recorder->lines.push_back(std::string(1, kind) + ":" + text);
}

void failure(const char* fmt, ...)
{
    va_list a;
    va_start(a, fmt);
    record('F', fmt, a);
    va_end(a);
}

void warning(const char* fmt, ...)
{
    va_list a;
    va_start(a, fmt);
    record('W', fmt, a);
    va_end(a);
}

void status(const char* fmt, ...)
{
    va_list a;
    va_start(a, fmt);
    record('S', fmt, a);
    va_end(a);
}

int debug(const char* fmt, ...)
{
    va_list a;
    va_start(a, fmt);
    record('D', fmt, a);
    va_end(a);
    return 0;
}

void serve(int, bool) {}
// Every reading moves the clock on a little, so a poll loop reaches its time-out.
int64_t now_ms() { return virtual_ms += 5; }
void sleep_ms(int ms) { virtual_ms += ms; }

NORDANE_HOST saved_host;
char saved_common_data[sizeof nordane_binding.common_data];

}  // namespace

const USB_SIM_CONTROL& nordane_sim()
{
    usb_bus();
    const USB_SIM_CONTROL* control = usb_simulator_control();
    EXPECT_NE(control, nullptr);
    return *control;
}

HOST_RECORDER::HOST_RECORDER()
{
    saved_host = nordane_host;
    nordane_host = {failure, warning, status, debug, serve, now_ms, sleep_ms};
    std::memcpy(saved_common_data, nordane_binding.common_data, sizeof saved_common_data);
    std::snprintf(nordane_binding.common_data, sizeof nordane_binding.common_data, "%s", VARNEX_SOURCE_DIR "/data/");
    std::lock_guard hold(recorder_lock);
    recorder = this;
}

HOST_RECORDER::~HOST_RECORDER()
{
    std::lock_guard hold(recorder_lock);
    recorder = nullptr;
    nordane_host = saved_host;
    std::memcpy(nordane_binding.common_data, saved_common_data, sizeof saved_common_data);
}

bool HOST_RECORDER::has(char kind, const std::string& text) const
{
    std::lock_guard hold(recorder_lock);
    for (const std::string& l : lines) {
        if (l[0] == kind && l.find(text) != std::string::npos)
            return true;
    }
    return false;
}

int HOST_RECORDER::count(char kind) const
{
    std::lock_guard hold(recorder_lock);
    int n = 0;
    for (const std::string& l : lines)
        n += l[0] == kind;
    return n;
}

std::string HOST_RECORDER::dump() const
{
    std::lock_guard hold(recorder_lock);
    std::string all;
    for (const std::string& l : lines)
        all += l + "\n";
    return all;
}

PLUGGED_UNIT::PLUGGED_UNIT(std::string unit, const std::string& scenario) : text(std::move(unit))
{
    const std::string path = write_temp_file("scenario-" + text, std::vector<uint8_t>(scenario.begin(), scenario.end()));
    setenv("VARNEX_SIM_NORDANE", path.c_str(), 1);
    EXPECT_EQ(nordane_sim().plug("nordane", text.c_str(), USB_SIM_GOOD), 0);
}

PLUGGED_UNIT::~PLUGGED_UNIT() { nordane_sim().unplug(text.c_str()); }

std::string write_temp_file(const std::string& name, const std::vector<uint8_t>& bytes)
{
    static const TempFolder files("varnex-nordane-files");
    const std::string path = files.path / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::vector<uint8_t> test_bitstream(const std::string& design, uint32_t design_length)
{
    std::vector<uint8_t> out;
    for (int b : std::initializer_list<int>{0x00, 0x09, 0x0F, 0xF0, 'a', 0, 8, 't', 'e', 's', 't', '.', 'n', 'c', 'd', 0, 'e', 0xFF, 0xFF, 0xFF,
                  0xFF, 0xAA, 0x99, 0x55, 0x66})
        out.push_back(static_cast<uint8_t>(b));
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(design_length >> shift));
    const size_t start = out.size();
    for (char c : design)
        out.push_back(static_cast<uint8_t>(c));
    out.push_back(0);
    for (size_t i = out.size() - start; i < design_length; ++i)
        out.push_back(static_cast<uint8_t>(i * 7 + 3));
    return out;
}

std::unique_ptr<HELD_UNIT> held_by_another_run(const char* serial, bool name_seen)
{
    auto held = std::make_unique<HELD_UNIT>();
    if (name_seen) {
        CLAIM_RESULT result;
        held->claim = claim_device(serial, result);
        EXPECT_EQ(result, CLAIM_RESULT::HELD);
    }
    EXPECT_TRUE(held->device.open_driver(NORDANE_GUID, nullptr) && held->device.open_serial(serial));
    EXPECT_TRUE(held->device.device && held->device.device->interface_claimed());
    return held;
}

USB_SIM_TRAFFIC traffic_of(const char* serial)
{
    USB_SIM_TRAFFIC t{};
    EXPECT_EQ(nordane_sim().traffic(serial, &t), 0);
    return t;
}
