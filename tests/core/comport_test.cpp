// Serial ports over pseudo-terminals and a fake sysfs tree.
#include <gtest/gtest.h>

#include "core/comport.h"
#include "core/wait_until.h"
#include "platform/serial/pseudo_terminal.h"
#include "platform/serial/serial_mode.h"
#include "platform/serial/serial_port_list.h"
#include "platform/sys/clocks.h"
#include "platform/sys/planted_locks.h"
#include "platform/sys/scoped_env.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::vector<int> pauses;

class ComportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.is_open());
        pauses.clear();
        saved_timing = comport_timing;
        comport_timing.sleep_ms = [](int ms) { pauses.push_back(ms); };
    }
    void TearDown() override { comport_timing = saved_timing; }

    std::string mode_port(const char* mode) { return pty.device_path() + ":" + mode; }

    PSEUDO_TERMINAL pty;
    COMPORT_TIMING saved_timing{};
};

TEST(SerialModeTest, ModeTextsAreReadOrRefused)
{
    struct Case {
        const char* text;
        bool ok;
        int baud, data, stop;
        char parity;
    } cases[] = {
        {"baud=115200 parity=N data=8 stop=1", true, 115200, 8, 1, 'N'},
        {"BAUD=9600  PARITY=e DATA=7 STOP=2", true, 9600, 7, 2, 'E'},
        {"baud=19200 stop=1.5", true, 19200, 0, 2, 0},
        {"", true, 0, 0, 0, 0},
        {"baud=fast", false, 0, 0, 0, 0},
        {"data=9", false, 0, 0, 0, 0},
        {"parity=X", false, 0, 0, 0, 0},
        {"speed=9600", false, 0, 0, 0, 0},
        {"baud", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SERIAL_MODE mode;
        ASSERT_EQ(parse_serial_mode(c.text, &mode), c.ok) << c.text;
        if (!c.ok)
            continue;
        EXPECT_EQ(mode.baud, c.baud) << c.text;
        EXPECT_EQ(mode.data_bits, c.data) << c.text;
        EXPECT_EQ(mode.stop_bits, c.stop) << c.text;
        EXPECT_EQ(mode.parity, c.parity) << c.text;
    }
}

TEST(SerialModeTest, TheDeviceLeadsThePortText)
{
    struct Case {
        const char* port;
        const char* device;
        const char* mode;
    } cases[] = {
        {"/dev/ttyUSB0:baud=115200 parity=N data=8 stop=1", "/dev/ttyUSB0", "baud=115200 parity=N data=8 stop=1"},
        {"/dev/ttyUSB0", "/dev/ttyUSB0", ""},
        {"/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0:baud=9600",
         "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0", "baud=9600"},
        {"/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0", "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0",
         ""},
    };
    for (const Case& c : cases) {
        char device[COMPORT_NAME_SIZE];
        const char* mode;
        ASSERT_TRUE(split_port_text(c.port, device, sizeof device, &mode));
        EXPECT_STREQ(device, c.device);
        EXPECT_STREQ(mode, c.mode);
    }
    const std::string long_path = "/dev/" + std::string(300, 'x') + ":baud=9600";
    char device[COMPORT_NAME_SIZE];
    const char* mode;
    EXPECT_FALSE(split_port_text(long_path.c_str(), device, sizeof device, &mode));
}

TEST_F(ComportTest, OpensWithAModeTextAndCarriesBytesBothWays)
{
    COMPORT port;
    ASSERT_EQ(port.open(mode_port("baud=115200 parity=N data=8 stop=1").c_str(), 9600, false, true, 8), 0);
    EXPECT_TRUE(port.is_open());
    EXPECT_EQ(pauses, std::vector<int>{60});   // the line settles once configured

    // The waits for a first byte are generous: they end when the bytes come.
    ASSERT_TRUE(pty.write("21.5\r\n"));
    EXPECT_STREQ(port.read_string(20000, 50, '\n', 100), "21.5\r\n");

    EXPECT_EQ(port.printf("MEAS? %d\n", 3), 0);
    EXPECT_EQ(pty.read(20000), "MEAS? 3\n");
    port.close();
    EXPECT_FALSE(port.is_open());
    EXPECT_STREQ(port.read_string(10, 10, -1, 10), "");
}

TEST_F(ComportTest, BadModeTextsAndMissingDevicesAreRefused)
{
    COMPORT port;
    EXPECT_EQ(port.open(mode_port("baud=12345").c_str(), 9600, false, true, 8), EINVAL);
    EXPECT_EQ(port.open(mode_port("parity=Q").c_str(), 9600, false, true, 8), EINVAL);
    EXPECT_FALSE(port.is_open());
    EXPECT_EQ(port.open("/dev/varnex-no-such-port", 9600, false, true, 8), ENOENT);
    EXPECT_STREQ(port.error_text(), "No such file or directory");
    EXPECT_EQ(port.open("/dev/null", 9600, false, true, 8), ENOTTY);
    EXPECT_EQ(port.open(("/dev/" + std::string(300, 'x')).c_str(), 9600, false, true, 8), ENAMETOOLONG);
    // Only the device is claimed: a refused open leaves the port free for the next one.
    EXPECT_EQ(port.open(pty.device_path().c_str(), 115200, false, true, 8), 0);
}

TEST_F(ComportTest, ASecondOpenIsRefusedAfterOneRetry)
{
    COMPORT first;
    COMPORT second;
    ASSERT_EQ(first.open(pty.device_path().c_str(), 115200, false, true, 8), 0);
    pauses.clear();
    EXPECT_EQ(second.open(mode_port("baud=9600").c_str(), 9600, false, true, 8), EBUSY);
    EXPECT_EQ(pauses, std::vector<int>{1000});
    EXPECT_TRUE(second.claim_port(pty.device_path().c_str(), false));

    first.close();
    EXPECT_FALSE(second.claim_port(pty.device_path().c_str(), false));
    EXPECT_EQ(second.open(pty.device_path().c_str(), 9600, false, true, 8), 0);
}

// A port whose claim cannot be made, for what is planted in the lock folder's place or at the
// port's lock file, is not opened, at once and without a retry, and its error text says why.
TEST_F(ComportTest, AClaimThatCannotBeMadeRefusesTheOpen)
{
    std::string lock_file = "serial-";
    for (const char ch : pty.device_path())
        lock_file += ch == '/' ? std::string("%2F") : std::string(1, ch);
    for (const PlantedLocks::CASE& c : PlantedLocks::CASES) {
        if (!PlantedLocks::can_plant(c))
            continue;
        SCOPED_TRACE(c.what);
        const PlantedLocks planted(c, lock_file + ".lock");
        COMPORT port;
        pauses.clear();
        int error = 0;
        EXPECT_TRUE(planted.returns_in_time([&] { error = port.open(pty.device_path().c_str(), 9600, false, true, 8); }));
        EXPECT_EQ(error, ENOLCK);
        EXPECT_FALSE(port.is_open());
        EXPECT_TRUE(pauses.empty());
        EXPECT_EQ(std::string(port.error_text()), planted.refusal());
        EXPECT_TRUE(planted.nothing_made_through_a_link());
    }
}

// The monotonic clock as the port's reads see it while the test plays bytes down the line: each
// reading moves it on by 5 ms, and bytes due at a time are written when the clock gets there, the
// clock waiting until they have reached the port's side of the terminal. The line then takes no
// time on this clock, so a read's limits come out the same however busy the machine is.
class LineClock {
public:
    // Opens the port's side of the terminal to watch it, so before the port opens it exclusively.
    explicit LineClock(PSEUDO_TERMINAL& line)
    {
        pty = &line;
        watch = ::open(line.device_path().c_str(), O_RDONLY | O_NOCTTY);
        now_ms = 0;
        next_ms = -1;
        previous = set_clock_sources({read_ms, nullptr, nullptr});
    }
    ~LineClock()
    {
        set_clock_sources(previous);
        if (watch >= 0)
            ::close(watch);
        watch = -1;
        pty = nullptr;
    }
    LineClock(const LineClock&) = delete;
    LineClock& operator=(const LineClock&) = delete;

    bool is_open() const { return watch >= 0; }
    // Sends the bytes `after` ms from now, then every `every` ms unless that is 0.
    void play(std::string text, int64_t after, int64_t every = 0)
    {
        bytes = std::move(text);
        next_ms = now_ms + after;
        every_ms = every;
    }
    void stop_playing() { next_ms = -1; }
    // Waits until what the line carries has reached the port's side.
    static bool landed()
    {
        return wait_until([] {
            pollfd ready{watch, POLLIN, 0};
            return ::poll(&ready, 1, 0) > 0;
        });
    }

private:
    static int64_t read_ms()
    {
        now_ms += 5;
        if (next_ms >= 0 && now_ms >= next_ms) {
            EXPECT_TRUE(pty->write(bytes));
            EXPECT_TRUE(landed());
            next_ms = every_ms > 0 ? next_ms + every_ms : -1;
        }
        return now_ms;
    }

    CLOCK_SOURCES previous{};
    static inline PSEUDO_TERMINAL* pty = nullptr;
    static inline int watch = -1;
    static inline int64_t now_ms = 0;
    static inline int64_t next_ms = -1;
    static inline int64_t every_ms = 0;
    static inline std::string bytes;
};

TEST_F(ComportTest, ReadUntilBoundsTheFirstByteOrTheWholeRead)
{
    LineClock clock(pty);
    ASSERT_TRUE(clock.is_open());
    COMPORT port;
    ASSERT_EQ(port.open(pty.device_path().c_str(), 115200, false, true, 8), 0);
    char buffer[256];

    // Nothing comes: total 500 bounds the wait for a first byte.
    int count = sizeof buffer;
    int64_t start = monotonic_ms();
    EXPECT_EQ(port.read_until(buffer, &count, 500, 50, -1), 0);
    EXPECT_EQ(count, 0);
    EXPECT_GE(monotonic_ms() - start, 500);
    EXPECT_LT(monotonic_ms() - start, 550);

    // Bytes come at 100 ms and then stop: the read ends 50 ms after the last one.
    clock.play("abc", 100);
    count = sizeof buffer;
    start = monotonic_ms();
    EXPECT_EQ(port.read_until(buffer, &count, 500, 50, -1), 0);
    EXPECT_EQ(std::string(buffer, count), "abc");
    EXPECT_GE(monotonic_ms() - start, 150);
    EXPECT_LT(monotonic_ms() - start, 200);

    // Bytes keep coming every 20 ms: total -500 still ends the read after 500 ms.
    clock.play("x", 20, 20);
    count = sizeof buffer;
    start = monotonic_ms();
    EXPECT_EQ(port.read_until(buffer, &count, -500, 50, -1), 0);
    const int64_t taken = monotonic_ms() - start;
    clock.stop_playing();
    EXPECT_GE(taken, 500);
    EXPECT_LT(taken, 550);
    EXPECT_GE(count, 20);

    // A drain drops what came and counts it.
    port.drain(30);
    pty.write("yz");
    ASSERT_TRUE(clock.landed());
    EXPECT_EQ(port.drain(30), 2);
}

TEST_F(ComportTest, TheTerminatorEndsTheReadAndIsCounted)
{
    COMPORT port;
    ASSERT_EQ(port.open(pty.device_path().c_str(), 115200, false, true, 8), 0);
    ASSERT_TRUE(pty.write("12;34;"));
    char buffer[16] = {};
    int count = sizeof buffer;
    EXPECT_EQ(port.read_until(buffer, &count, 20000, 200, ';'), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(std::string(buffer, count), "12;");
    count = 2;   // the count bounds the read too
    EXPECT_EQ(port.read_until(buffer, &count, 500, 200, -1), 0);
    EXPECT_EQ(std::string(buffer, count), "34");
    count = 10;
    char* rest = port.read_buffer(&count, 500, 50, -1);
    ASSERT_NE(rest, nullptr);
    EXPECT_STREQ(rest, ";");
}

TEST(ComportErrorTest, AReadErrorClosesThePort)
{
    COMPORT port;
    {
        PSEUDO_TERMINAL pty;
        ASSERT_EQ(port.open(pty.device_path().c_str(), 115200, false, true, 8), 0);
    }
    char buffer[8];
    int count = sizeof buffer;
    EXPECT_NE(port.read_until(buffer, &count, 100, 10, -1), 0);
    EXPECT_FALSE(port.is_open());
    count = sizeof buffer;
    EXPECT_EQ(port.read_until(buffer, &count, 100, 10, -1), 0);
    EXPECT_EQ(count, 0);
}

// A sysfs tree with one USB serial adapter, one on-board UART and one absent legacy UART.
class FakeSysfs : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("varnex-sysfs-" + std::to_string(getpid()));
        fs::remove_all(root);
        // Claims of these made-up ports stay among this test's own locks.
        fs::create_directories(root / "run");
        ::chmod((root / "run").c_str(), 0700);   // a runtime folder of the user's own, closed to others
        runtime_dir = std::make_unique<ScopedEnv>("XDG_RUNTIME_DIR", (root / "run").c_str());
        const fs::path usb = root / "devices/pci0000:00/0000:00:14.0/usb1/1-2";
        fs::create_directories(usb / "1-2:1.0/ttyUSB0");
        write(usb / "idVendor", "0403\n");
        write(usb / "idProduct", "6001\n");
        write(usb / "product", "FT232R USB UART\n");
        fs::create_directories(root / "bus/usb-serial/drivers/ftdi_sio");
        fs::create_directory_symlink(root / "bus/usb-serial/drivers/ftdi_sio", usb / "1-2:1.0/ttyUSB0/driver");
        const fs::path uart = root / "devices/platform/serial8250";
        fs::create_directories(uart);
        fs::create_directories(root / "bus/platform/drivers/serial8250");
        fs::create_directory_symlink(root / "bus/platform/drivers/serial8250", uart / "driver");
        add_tty("ttyUSB0", usb / "1-2:1.0/ttyUSB0", nullptr);
        add_tty("ttyS0", uart, "4");
        add_tty("ttyS1", uart, "0");
        fs::create_directories(root / "class/tty/tty0");   // a virtual console: no device
        saved_root = serial_sysfs_root;
        serial_sysfs_root = root.string();
    }
    void TearDown() override
    {
        serial_sysfs_root = saved_root;
        runtime_dir.reset();
        fs::remove_all(root);
    }
    static void write(const fs::path& file, const char* text) { std::ofstream(file) << text; }
    void add_tty(const char* name, const fs::path& device, const char* type)
    {
        const fs::path entry = root / "class/tty" / name;
        fs::create_directories(entry);
        fs::create_directory_symlink(device, entry / "device");
        if (type != nullptr)
            write(entry / "type", type);
    }

    fs::path root;
    std::string saved_root;
    std::unique_ptr<ScopedEnv> runtime_dir;
};

TEST_F(FakeSysfs, PortsAreListedWithTheirUsbIdentifiers)
{
    COMPORT port;
    ASSERT_EQ(port.enumerate(nullptr), 2);
    EXPECT_STREQ(port.ports[0].name, "/dev/ttyS0");
    EXPECT_STREQ(port.ports[0].description, "serial8250");
    EXPECT_EQ(port.ports[0].vendor_id, 0);
    EXPECT_EQ(port.ports[0].number, 0);
    EXPECT_STREQ(port.ports[1].name, "/dev/ttyUSB0");
    EXPECT_STREQ(port.ports[1].description, "FT232R USB UART");
    EXPECT_EQ(port.ports[1].vendor_id, 1027);
    EXPECT_EQ(port.ports[1].product_id, 24577);

    EXPECT_EQ(port.enumerate("ft232r usb uart"), 1);
    EXPECT_STREQ(port.ports[0].name, "/dev/ttyUSB0");
    EXPECT_EQ(port.enumerate("nothing like it"), 0);
}

TEST_F(FakeSysfs, AClaimedPortIsSkipped)
{
    COMPORT holder;
    ASSERT_FALSE(holder.claim_port("/dev/ttyUSB0:baud=9600", true));
    COMPORT port;
    ASSERT_EQ(port.enumerate(nullptr), 1);
    EXPECT_STREQ(port.ports[0].name, "/dev/ttyS0");
    holder.close();
    EXPECT_EQ(port.enumerate(nullptr), 2);
}

}  // namespace
