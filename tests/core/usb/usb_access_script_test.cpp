// scripts/usb-access as a new user runs it: their IDs in their own table, the rules printed.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include "tree_paths.h"

namespace {

std::string run(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

TEST(UsbAccessScript, PrintsOneRulePerIdWithTheUsersClassesReplacingTheShippedOnes)
{
    const auto config = std::filesystem::temp_directory_path() / ("varnex-usb-access-" + std::to_string(getpid()));
    std::filesystem::create_directories(config / "varnex");
    std::ofstream(config / "varnex" / "usb_devices.txt")
        << "# my analyser, as lsusb shows it\n"
           "{fdea26fe-d03e-488f-b832-fcb9d7abfc1f} 1a2B:00c1 Brisvale 77300A\r\n"
           "{FDEA26FE-D03E-488F-B832-FCB9D7ABFC1F} 1a2b:c1 Brisvale 77300A\n"
           "1a2b:00c2 no class\n";
    const std::string script = std::string(VARNEX_SOURCE_DIR) + "/scripts/usb-access";
    const std::string out = run("XDG_CONFIG_HOME='" + config.string() + "' bash '" + script + "' 2>/dev/null");
    EXPECT_EQ(out,
              "# USB instruments of Varnex: written by scripts/usb-access\n"
              "SUBSYSTEM==\"usb\", ATTR{idVendor}==\"ffff\", ATTR{idProduct}==\"6640\", TAG+=\"uaccess\", "
              "GROUP=\"plugdev\", MODE=\"0660\"\n"
              "SUBSYSTEM==\"usb\", ATTR{idVendor}==\"1a2b\", ATTR{idProduct}==\"00c1\", TAG+=\"uaccess\", "
              "GROUP=\"plugdev\", MODE=\"0660\"\n"
              "ACTION==\"add\", SUBSYSTEM==\"usb\", ATTR{idVendor}==\"1a2b\", ATTR{idProduct}==\"00c1\", "
              "RUN+=\"/bin/sh -c 'f=/sys/module/usbcore/parameters/usbfs_memory_mb; v=$$(cat $$f); [ $$v -eq 0 ] || "
              "[ $$v -ge 64 ] || echo 64 > $$f'\"\n");
    const std::string errors = run("XDG_CONFIG_HOME='" + config.string() + "' bash '" + script + "' 2>&1 >/dev/null");
    EXPECT_NE(errors.find("usb_devices.txt line 4 skipped"), std::string::npos) << errors;
    std::filesystem::remove_all(config);
}

}  // namespace
