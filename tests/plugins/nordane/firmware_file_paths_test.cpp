// The firmware and PROM files a user chooses: a FIFO or a folder is refused at once, named, before
// anything reaches the unit.
#include "nordane_sim_support.h"

#include "nordane/device/firmware_update.h"
#include "nordane/device/usb_device.h"
#include "platform/sys/fifo_guard.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

TEST(NordaneFirmwareFiles, AFifoOrAFolderIsRefusedAtOnceNamingIt)
{
    FifoGuard fifo("new.bit");
    FW_USBDEVICE device;   // never opened: a refusal must come before the unit is needed
    struct READER {
        const char* name;
        std::function<bool(const char*)> read;   // true when the reader took the path
        const char* before;                     // the failure: before + path + after + ": " + what
        const char* after;
    };
    const READER readers[] = {
        {"USB firmware", [&](const char* path) { return update_usb_firmware(device, path, "60101.000400", ""); },
         "Couldn't open file '", "'"},
        {"FPGA firmware", [&](const char* path) { return update_fpga_firmware(device, path); }, "XEM3005: Couldn't read ", ""},
        {"PROM verify", [&](const char* path) { return device.verify_flash(path, nullptr) != 0; },
         "XEM3005: Couldn't read ", ""},
        {"bitfile", [&](const char* path) { return device.download_bitfile_file(path, nullptr) != 0; },
         "XEM3005: Couldn't open ", ""},
    };
    for (const READER& r : readers) {
        for (const auto& [path, what] : fifo.refused_paths()) {
            HOST_RECORDER host;
            EXPECT_TRUE(fifo.refuses_at_once([&] { return r.read(path.c_str()); })) << r.name << ": " << path;
            EXPECT_TRUE(host.has('F', r.before + path + r.after + ": " + what)) << r.name << ": " << host.dump();
        }
    }
}
