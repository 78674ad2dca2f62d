// DeviceFindByID on a made-up sysfs tree and DeviceTx over a pseudo-terminal: the first of two
// matching ports, the line sent with "\r\n" after earlier input was dropped, the replies logged,
// and the port's error text for a missing port.
#include "script_test_support.h"

#include "platform/serial/pseudo_terminal.h"
#include "platform/serial/serial_port_list.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

class DeviceFunctions : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        root = fs::path(folder.path("sys"));
        saved_root = serial_sysfs_root;
        serial_sysfs_root = root.string();
        // Claims of these made-up ports stay among this test's own locks.
        fs::create_directories(root / "run");
        ::chmod((root / "run").c_str(), 0700);   // a runtime folder of the user's own, closed to others
        saved_runtime = std::getenv("XDG_RUNTIME_DIR") != nullptr ? std::getenv("XDG_RUNTIME_DIR") : "";
        setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
    }
    void TearDown() override
    {
        serial_sysfs_root = saved_root;
        if (saved_runtime.empty())
            unsetenv("XDG_RUNTIME_DIR");
        else
            setenv("XDG_RUNTIME_DIR", saved_runtime.c_str(), 1);
        ScriptTest::TearDown();
    }

    // A USB serial adapter with the IDs at ttyUSB<n>.
    void add_usb_tty(int n, const char* vendor, const char* product)
    {
        const fs::path usb = root / ("devices/usb1/1-" + std::to_string(n));
        const fs::path tty = usb / "1-0:1.0" / ("ttyUSB" + std::to_string(n));
        fs::create_directories(tty);
        std::ofstream(usb / "idVendor") << vendor << "\n";
        std::ofstream(usb / "idProduct") << product << "\n";
        std::ofstream(usb / "product") << "Adapter\n";
        const fs::path entry = root / "class/tty" / ("ttyUSB" + std::to_string(n));
        fs::create_directories(entry);
        fs::create_directory_symlink(tty, entry / "device");
    }

    fs::path root;
    std::string saved_root;
    std::string saved_runtime;
};

TEST_F(DeviceFunctions, FindByIdGivesTheFirstMatchingPort)
{
    add_usb_tty(1, "0403", "6001");
    add_usb_tty(2, "10c4", "ea60");
    add_usb_tty(3, "10c4", "ea60");
    SCRIPT_SLOT& slot = live_script();
    const struct {
        const char* js;
        const char* expected;
    } cases[] = {
        {"DeviceFindByID('10C4', 'EA60')", "/dev/ttyUSB2"},
        {"DeviceFindByID('0403', '6001')", "/dev/ttyUSB1"},
        {"DeviceFindByID('0403', 'beef')", ""},
        {"DeviceFindByID('x', 'y')", ""},
        {"DeviceFindByID('0403')", "throw: Usage: DeviceFindByID(VID, PID)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(eval(slot, c.js), c.expected) << c.js;
}

TEST_F(DeviceFunctions, TxSendsTheLineAfterDroppingEarlierInputAndLogsTheReplies)
{
    PSEUDO_TERMINAL device;
    ASSERT_TRUE(device.is_open());
    SCRIPT_SLOT& slot = live_script();
    std::string received;
    // The instrument: earlier chatter waits in the port, then each command is answered with
    // two lines.
    ASSERT_TRUE(device.write("stale reply\r\n"));
    std::thread instrument([&] {
        for (int i = 0; i < 50 && received.find('\n') == std::string::npos; ++i)
            received += device.read(100);
        device.write("OK 1  \r\nOK 2\r\n");
    });
    ConsoleCapture console;
    EXPECT_EQ(eval(slot, "DeviceTx('" + device.device_path() + "', '  *RST  \\t')"), "undefined");
    instrument.join();
    EXPECT_EQ(received, "  *RST\r\n");
    const std::string log = console.take();
    const size_t sent = log.find("DTX: *RST");
    const size_t first = log.find("DTX reply: OK 1\n");
    EXPECT_NE(sent, std::string::npos) << log;
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_LT(sent, first) << log;
    EXPECT_NE(log.find("DTX reply: OK 2\n", first), std::string::npos) << log;
    EXPECT_EQ(log.find("stale"), std::string::npos) << "earlier input is dropped, not read as a reply";

    EXPECT_EQ(eval(slot, "DeviceTx('" + device.device_path() + "', '" + std::string(125, 'x') + "')"),
              "throw: DeviceTx(): text longer than 124 characters");
    const std::string missing = eval(slot, "DeviceTx('/dev/ttyNoSuchPort9', 'x')");
    EXPECT_EQ(missing.rfind("throw: ", 0), 0u);
    EXPECT_GT(missing.size(), std::string("throw: ").size()) << "the port's own error text";
    EXPECT_EQ(eval(slot, "DeviceTx('x')"), "throw: Usage: DeviceTx(port, text)");
}

}  // namespace
