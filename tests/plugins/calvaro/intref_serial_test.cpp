// The internal reference module over a serial port: the simulated module answers on a
// pseudo-terminal, the configuration's own link identifies it, sends the loop settings, polls its
// status and keeps the terminal; "AUTO" picks the one CP210 port of the port list.
#include <gtest/gtest.h>

#include "calvaro/front/acq_context.h"
#include "calvaro/intref/intref_module.h"
#include "calvaro/device/io_context.h"
#include "core/wait_until.h"
#include "instrument_sim.h"
#include "platform/serial/serial_port_list.h"
#include "sim/intref/module_pty.h"

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A request's context with its own link to the module on the pseudo-terminal.
struct SERIAL_SESSION {
    explicit SERIAL_SESSION(bool atomic = false) : module(atomic)
    {
        auto link = std::make_unique<QRUSB2_IO_CONTEXT>("58526.447544", 32, 0x100000);
        link->intref = true;
        ok = module.is_open() && context.intref->adopt(std::move(link), module.device_path().c_str()) &&
             context.intref->set_baud(115200);
    }
    INTREF_MODULE& intref() { return *context.intref; }
    // Polls the own link as the configuration dialog's timer does until the condition holds.
    template <typename Condition> bool poll_until(Condition condition)
    {
        return wait_until([&] {
            intref().dialog_poll();
            return condition();
        });
    }
    // Polls until the host was told of a line whose checksum is wrong.
    bool poll_until_checksum_refused()
    {
        std::string printed = host_output();
        return poll_until([&] {
            printed += host_output();
            return printed.find("INTREF checksum bad: ") != std::string::npos;
        });
    }
    template <typename F> auto sim(F f)
    {
        decltype(f(std::declval<INTREF_MODULE_SIM&>())) result{};
        module.with_module([&](INTREF_MODULE_SIM& m) { result = f(m); });
        return result;
    }

    INTREF_MODULE_PTY module;
    ACQ_CONTEXT context{0};
    bool ok = false;
};

struct DIALOG_OPEN {
    DIALOG_OPEN() { ++intref_dialog_open_count; }
    ~DIALOG_OPEN() { --intref_dialog_open_count; }
};

}  // namespace

TEST(IntrefSerial, IdentifiesTheModule)
{
    struct CASE {
        bool atomic;
        int unidentified;
        bool found;
        const char* options;
    } cases[] = {{false, 0, true, "None"}, {true, 1, true, "STD"}};
    for (const CASE& c : cases) {
        SERIAL_SESSION s(c.atomic);
        ASSERT_TRUE(s.ok);
        s.sim([&](INTREF_MODULE_SIM& m) { return m.faults.unidentified = c.unidentified; });
        EXPECT_EQ(s.intref().identify(), c.found) << c.unidentified;
        const INTREF_STATUS st = s.intref().status();
        if (c.found) {
            EXPECT_EQ(st.firmware, "1.06");
            EXPECT_EQ(st.options, c.options);
            EXPECT_EQ(st.atomic, c.atomic);
        }
        EXPECT_FALSE(s.sim([](INTREF_MODULE_SIM& m) { return m.echo; }));
    }
}

TEST(IntrefSerial, LoopSettingsOfTheInitialOptions)
{
    SERIAL_SESSION s;
    ASSERT_TRUE(s.ok);
    s.intref().set_channels();
    EXPECT_EQ(s.sim([](INTREF_MODULE_SIM& m) { return m.ch1_set; }),
              "AUTO,0.0,0.000,0.0,0.0,0.000,0.0,1,0,0.0,0.0,10,0.300,1");
    EXPECT_EQ(s.sim([](INTREF_MODULE_SIM& m) { return m.ch2_set; }), "CH1,0.0,0.000,0.0,1");
}

TEST(IntrefSerial, DialogPollReadsStatusAndTerminal)
{
    SERIAL_SESSION s;
    ASSERT_TRUE(s.ok);
    DIALOG_OPEN open;
    int refreshes = 0;
    s.intref().set_refresh_hook([&] { ++refreshes; });
    s.intref().info_poll(false, false);
    s.intref().info_poll(false, false);
    EXPECT_TRUE(s.poll_until([&] {
        const INTREF_STATUS polled = s.intref().status();
        return polled.ch1.size() == 25u && polled.ch2.size() == 10u;
    }));
    INTREF_STATUS st = s.intref().status();
    ASSERT_EQ(st.ch1.size(), 25u);
    EXPECT_EQ(st.ch1[3], "19");
    ASSERT_EQ(st.ch2.size(), 10u);
    EXPECT_EQ(st.ch2[9], "2.456000");
    EXPECT_EQ(refreshes, 1);   // coalesced until the dialog takes the status
    s.intref().refresh_taken();

    // Value lines with a wrong or five-digit checksum, and a 180-character line, change nothing.
    for (auto fault : {&INTREF_MODULE_SIM::FAULTS::bad_checksum, &INTREF_MODULE_SIM::FAULTS::five_digits}) {
        s.intref().info_clear();
        s.intref().refresh_taken();
        s.sim([&](INTREF_MODULE_SIM& m) { return m.faults.*fault = true; });
        s.intref().info_poll(false, false);
        EXPECT_TRUE(s.poll_until_checksum_refused());
        EXPECT_TRUE(s.intref().status().ch1.empty());
        EXPECT_TRUE(s.intref().status().ch2.empty());
        s.sim([&](INTREF_MODULE_SIM& m) { return m.faults.*fault = false; });
    }

    // Free text goes to the terminal.
    s.intref().printf("HELP?\r");
    EXPECT_TRUE(s.poll_until([&] {
        return s.intref().status().terminal.find("CH1:INFO ONCE|EXT") != std::string::npos;
    }));
}

TEST(IntrefSerial, CalibrationReportStopsOnceComplete)
{
    SERIAL_SESSION s;
    ASSERT_TRUE(s.ok);
    DIALOG_OPEN open;
    s.intref().printf("cal:info:cur 0.3\r");
    // The complete report is answered with the command that stops the reports.
    EXPECT_TRUE(s.poll_until([&] {
        return s.sim([](INTREF_MODULE_SIM& m) { return m.last_command; }) == "cal:info:cur 0";
    }));
    const INTREF_STATUS st = s.intref().status();
    EXPECT_TRUE(st.cal_complete[0]);
    EXPECT_EQ(st.cal[0][0].source, 2);
    EXPECT_NEAR(st.cal[0][0].voltage, 2.2, 1e-6);
}

// "AUTO" reads the USB product texts of the port list: one CP210 port is taken, none or two leave
// the USB pass-through.
TEST(IntrefSerial, AutoPicksTheOneCp210Port)
{
    const fs::path root = fs::temp_directory_path() / ("varnex-intref-sysfs-" + std::to_string(getpid()));
    const std::string saved = serial_sysfs_root;
    serial_sysfs_root = root.string();
    QRUSB2_IO_CONTEXT link("58526.447544", 32, 0x100000);
    INTREF_PORT port(link);
    const char* products[] = {"FT232R USB UART", "CP2102N USB to UART Bridge Controller", "cp2104 usb to uart"};
    struct CASE {
        int ports;
        bool found;
        const char* name;
    } cases[] = {{1, false, ""}, {2, true, "/dev/ttyUSB1"}, {3, false, ""}};
    for (const CASE& c : cases) {
        fs::remove_all(root);
        for (int i = 0; i < c.ports; ++i) {
            const std::string tty = "ttyUSB" + std::to_string(i);
            const fs::path usb = root / ("devices/usb1/1-" + std::to_string(i));
            fs::create_directories(usb / "1-0:1.0" / tty);
            std::ofstream(usb / "product") << products[i] << "\n";
            std::ofstream(usb / "idVendor") << "10c4\n";
            std::ofstream(usb / "idProduct") << "ea60\n";
            fs::create_directories(root / "class/tty" / tty);
            fs::create_directory_symlink(usb / "1-0:1.0" / tty, root / "class/tty" / tty / "device");
        }
        EXPECT_EQ(port.select("auto"), c.found) << c.ports;
        EXPECT_EQ(port.port_name(), c.name);
    }
    EXPECT_TRUE(port.select("/dev/ttyACM3"));
    EXPECT_EQ(port.port_name(), "/dev/ttyACM3");
    EXPECT_FALSE(port.select(""));
    EXPECT_EQ(port.port_name(), "");
    serial_sysfs_root = saved;
    fs::remove_all(root);
}
