#include "instrument_sim.h"

#include "sim/calvaro/calvaro_model.h"
#include "calvaro/host/host_binding.h"
#include "core/temp_folder.h"
#include "core/usb/usb_bus.h"
#include "platform/usb/usb_backend_select.h"
#include "tree_paths.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sstream>

namespace {

// Runs and dialogs report from their own threads.
std::atomic<int> slept{0};
std::mutex printed_lock;
std::string printed;

void test_sleep(int ms)
{
    slept += ms;
}

void record(const char* fmt, va_list args)
{
    char text[2048];
    std::vsnprintf(text, sizeof text, fmt, args);
    std::lock_guard guard(printed_lock);
    printed += text;
    if (printed.empty() || printed.back() != '\n')
        printed += '\n';
}

void record_printf(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    record(fmt, args);
    va_end(args);
}

void record_debug(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    record(fmt, args);
    va_end(args);
}

const TempFolder config("varnex-calvaro-test");
const bool environment_ready = [] {
    setenv("VARNEX_SIMULATE", "calvaro:58000.000001", 1);
    setenv("VARNEX_SIM_CLOCK", "virtual", 1);
    setenv("XDG_CONFIG_HOME", config.path.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", config.path.c_str(), 1);
    set_usb_simulator_path(VARNEX_USBSIM_PATH);
    set_cv_sleep_hook(test_sleep);
    set_usb_claim_pause([](int) {});
    calvaro_host.failure_printf = record_printf;
    calvaro_host.warning_printf = record_printf;
    calvaro_host.status_printf = record_printf;
    calvaro_host.debug_printf = record_debug;
    return true;
}();

}  // namespace

const USB_SIM_CONTROL& sim()
{
    usb_bus();
    const USB_SIM_CONTROL* control = usb_simulator_control();
    EXPECT_NE(control, nullptr);
    return *control;
}

USB_SIM_TRAFFIC traffic_of(const char* serial)
{
    USB_SIM_TRAFFIC t{};
    EXPECT_EQ(sim().traffic(serial, &t), 0);
    return t;
}

std::string serial_of(const CCyDevice& device)
{
    std::string text;
    for (const char16_t* c = device.serial_number; *c; ++c)
        text += static_cast<char>(*c & 0xFF);
    return text;
}

bool hold_interface(CCyDevice& device, const std::string& serial)
{
    for (int i = 0; i < device.device_count(); ++i) {
        if (device.open(static_cast<uint8_t>(i)) && serial_of(device) == serial)
            return true;
    }
    return false;
}

namespace {

std::string read_journal(USBDEVICE& device, uint16_t which)
{
    std::string text;
    if (!device.device || !device.device->is_open())
        return text;
    CCyControlEndPoint* control = device.device->control_endpoint.get();
    for (;;) {
        uint8_t block[4096];
        int32_t length = sizeof block;
        control->request = usbsim::SIM_JOURNAL_REQUEST;
        control->value = which;
        control->index = 0;
        if (!control->read(block, length) || length == 0)
            break;
        text.append(reinterpret_cast<const char*>(block), static_cast<size_t>(length));
    }
    return text;
}

}  // namespace

std::string journal(USBDEVICE& device)
{
    return read_journal(device, 0);
}

std::vector<TIMED_ADC_WRITE> timed_adc_writes(USBDEVICE& device)
{
    std::vector<TIMED_ADC_WRITE> writes;
    std::istringstream lines(read_journal(device, 1));
    std::string line;
    while (std::getline(lines, line)) {
        TIMED_ADC_WRITE w;
        long long us = 0;
        if (std::sscanf(line.c_str(), "%lld A %d %x %x", &us, &w.adc, &w.reg, &w.value) == 4) {
            w.bus_us = us;
            writes.push_back(w);
        }
    }
    return writes;
}

std::string lines_with(const std::string& journal, const std::string& prefix)
{
    std::string out;
    size_t start = 0;
    while (start < journal.size()) {
        const size_t end = journal.find('\n', start);
        const std::string line = journal.substr(start, end - start);
        if (line.compare(0, prefix.size(), prefix) == 0)
            out += line + "\n";
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return out;
}

int slept_ms()
{
    return slept.exchange(0);
}

std::string host_output()
{
    std::string text;
    std::lock_guard guard(printed_lock);
    text.swap(printed);
    return text;
}

double mean_step(const std::vector<std::complex<double>>& x)
{
    double sum = 0;
    for (size_t i = 1; i < x.size(); ++i)
        sum += std::arg(x[i] * std::conj(x[i - 1]));
    return sum / static_cast<double>(x.size() - 1);
}

UNIT::UNIT(std::string serial_text) : text(std::move(serial_text))
{
    EXPECT_EQ(sim().plug("calvaro", text.c_str(), USB_SIM_GOOD), 0);
}

UNIT::~UNIT()
{
    sim().unplug(text.c_str());
}

namespace {

std::atomic<int64_t> held_off_ms{0};
std::atomic<int64_t> held_off_total_ms{0};

int64_t bus_ms()
{
    return sim().now_us() / 1000 + (held_off_total_ms += held_off_ms);
}

int64_t bus_us()
{
    return sim().now_us();
}

}  // namespace

BUS_CLOCK::BUS_CLOCK(int64_t held_off)
    : previous_((held_off_ms = held_off, held_off_total_ms = 0, set_clock_sources({bus_ms, bus_us, nullptr})))
{
}

BUS_CLOCK::~BUS_CLOCK()
{
    set_clock_sources(previous_);
}
