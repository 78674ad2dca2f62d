// Which back-end a process runs on, and what it lists. The choice is made once per process, so
// every case runs in a child process of its own.
#include "core/reporting.h"
#include "core/usb/cy_device.h"
#include "core/usb/usb_bus.h"
#include "platform/usb/usb_backend_select.h"
#include "tree_paths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* LOOPBACK_GUID = "{6C3F2A90-1B4E-4D2A-9F51-7E0C8A5B3D21}";

// Runs the body in a child process; the child's exit code is the number of failed checks.
int in_child(const std::function<int()>& body)
{
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0)
        _exit(body());
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

// Starts the USB layer with the given simulation and module; counts the failed checks: nothing
// listed or opened for the loopback class, and the expected text on the console.
int start_and_list(const char* simulate, const char* module, const char* expected_text)
{
    if (simulate)
        setenv("VARNEX_SIMULATE", simulate, 1);
    else
        unsetenv("VARNEX_SIMULATE");
    set_usb_simulator_path(module);
    FILE* console = std::tmpfile();
    set_console_stream(console);
    CCyDevice device(nullptr, LOOPBACK_GUID, true);
    int failed = device.device_count() != 0;
    failed += device.is_open();
    std::fflush(console);
    std::rewind(console);
    char text[4096];
    text[std::fread(text, 1, sizeof text - 1, console)] = '\0';
    failed += std::string(text).find(expected_text) == std::string::npos;
    if (failed)
        std::fprintf(stderr, "console: %s\n", text);
    return failed;
}

TEST(BackendChoice, LibusbWithNoMatchingDeviceListsNone)
{
    EXPECT_EQ(in_child([] {
                  int failed = start_and_list(nullptr, VARNEX_USBSIM_PATH, "");
                  const USB_BACKEND* backend = usb_bus();
                  failed += backend && std::string(backend->name) != "libusb";
                  // A real unit's FIFO fills on while its reader is late.
                  failed += usb_stream_waits_for_reader();
                  CCyDevice device(nullptr, LOOPBACK_GUID, false);
                  failed += device.open(0) || device.endpoint_count() != 0 || device.set_alt_interface(1) ||
                            device.reset();
                  return failed;
              }),
              0);
}

TEST(BackendChoice, AnUnknownModelLeavesTheBusEmpty)
{
    EXPECT_EQ(in_child([] {
                  return start_and_list("loopback:LB1 bogus:7", VARNEX_USBSIM_PATH,
                                        "Unknown simulated device model 'bogus'");
              }),
              0);
}

TEST(BackendChoice, AMissingSimulatorModuleListsNothing)
{
    EXPECT_EQ(in_child([] {
                  int failed = start_and_list("loopback:LB1", "/nonexistent/varnex_usbsim.so",
                                              "Simulated USB devices unavailable");
                  failed += usb_bus() != nullptr;   // never the hardware in its place
                  return failed;
              }),
              0);
}

TEST(BackendChoice, TheSimulatorListsTheNamedDevices)
{
    EXPECT_EQ(in_child([] {
                  setenv("VARNEX_SIMULATE", "loopback:LB1 loopback:LB2", 1);
                  set_usb_simulator_path(VARNEX_USBSIM_PATH);
                  CCyDevice device(nullptr, LOOPBACK_GUID, true);
                  // A simulated unit makes its data when it is asked for.
                  return (device.device_count() != 2) + !device.is_open() +
                         (std::string(usb_bus()->name) != "simulator") + !usb_stream_waits_for_reader();
              }),
              0);
}

TEST(BackendChoice, OnTheRealClockTheLoopbackStreamsAtItsOwnRate)
{
    EXPECT_EQ(in_child([] {
                  setenv("VARNEX_SIMULATE", "loopback:RT", 1);
                  unsetenv("VARNEX_SIM_CLOCK");
                  set_usb_simulator_path(VARNEX_USBSIM_PATH);
                  CCyDevice device(nullptr, LOOPBACK_GUID, true);
                  if (!device.is_open() || !device.set_alt_interface(1))
                      return 1;
                  // 8 transfers of 128 packets at 16 us a packet take at least 16 ms.
                  std::vector<uint8_t> buffer(65536);
                  const auto start = std::chrono::steady_clock::now();
                  for (int i = 0; i < 8; ++i) {
                      int32_t n = 65536;
                      if (!device.bulk_in->transfer(buffer.data(), n) || n != 65536)
                          return 2;
                  }
                  return std::chrono::steady_clock::now() - start < std::chrono::microseconds(8 * 128 * 16) ? 3 : 0;
              }),
              0);
}

}  // namespace
