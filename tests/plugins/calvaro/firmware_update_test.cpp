// Firmware updates against the simulated instrument: the USB controller's RAM and EEPROM with the
// unit's own serial-number descriptor, the FPGA's flash through the loader design, and the
// internal reference module's microcontroller through its own link; the unit stays claimed for
// the whole update, so a run cannot start on it meanwhile.
#include "instrument_sim.h"

#include "calvaro/front/acq_context.h"
#include "calvaro/front/firmware_update.h"
#include "calvaro/device/fx2_image.h"
#include "calvaro/host/host_binding.h"
#include "calvaro/intref/intref_module.h"
#include "hex_writer.h"
#include "platform/sys/fifo_guard.h"
#include "platform/sys/planted_locks.h"
#include "sim/intref/module_pty.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class FirmwareUpdate : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("varnex-firmware-" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // A controller image of n bytes with placeholders at the given offsets.
    static std::vector<uint8_t> fx2_file(size_t n, std::vector<size_t> at)
    {
        std::vector<uint8_t> bytes(n);
        for (size_t i = 0; i < n; ++i)
            bytes[i] = static_cast<uint8_t>(i * 7 + 1);
        const SERNUM_DESCRIPTOR p = sernum_placeholder();
        for (size_t a : at)
            std::copy(p.begin(), p.end(), bytes.begin() + static_cast<long>(a));
        return bytes;
    }

    static std::unique_ptr<ACQ_CONTEXT> context_for(const char* device, const char* options, const char* port = "")
    {
        auto c = std::make_unique<ACQ_CONTEXT>(0);
        std::snprintf(c->settings->device_id.value, sizeof c->settings->device_id.value, "%s", device);
        std::snprintf(c->settings->options.value, sizeof c->settings->options.value, "%s", options);
        std::snprintf(c->settings->ir_port.value, sizeof c->settings->ir_port.value, "%s", port);
        return c;
    }

    // The unit's EEPROM read back through its vendor request.
    static std::vector<uint8_t> eeprom(const char* serial, size_t n)
    {
        FW_USBDEVICE d;
        d.device = std::make_unique<CCyDevice>(nullptr, CALVARO_GUID, true);
        EXPECT_TRUE(d.open_serial(serial));
        std::vector<uint8_t> bytes(n);
        for (size_t at = 0; at < n; at += 32) {
            int32_t length = static_cast<int32_t>(std::min<size_t>(32, n - at));
            d.vendor_request(217, true, static_cast<uint16_t>(at), static_cast<uint16_t>(length), bytes.data() + at, length);
        }
        return bytes;
    }

    fs::path dir_;
};

// Where a status line of the update tries to start a run on the unit being updated.
std::string attempted;
bool run_refused = false;
void status_tries_a_run(const char* fmt, ...)
{
    if (!attempted.empty()) {
        CV_IO_CONTEXT run(attempted.c_str(), 32, 0x100000);
        run_refused = !run.connect() && run.status == CV_IN_USE;
        attempted.clear();
    }
    (void)fmt;
}

}  // namespace

TEST_F(FirmwareUpdate, FileNamesRouteInAnyCase)
{
    EXPECT_EQ(firmware_route("/x/77300A_usb_2.05.fx2"), FIRMWARE_ROUTE::instrument);
    EXPECT_EQ(firmware_route("/x/77300a_fpga.BIT"), FIRMWARE_ROUTE::instrument);
    EXPECT_EQ(firmware_route("/x/77300a_OPTION_ir_1.10.hex"), FIRMWARE_ROUTE::option_board);
    EXPECT_EQ(firmware_route("/x/other.fx2"), FIRMWARE_ROUTE::refused);
    EXPECT_EQ(firmware_refused("/x/other.fx2").text,
              "File '/x/other.fx2' does not appear to contain 77300A-compatible firmware");
}

TEST_F(FirmwareUpdate, ControllerImageGetsTheUnitsDescriptorWhileTheUnitStaysClaimed)
{
    UNIT unit("58710.400001 intref");
    auto c = context_for("58710.400001", "intref");
    const std::vector<uint8_t> file = fx2_file(20'000, {100, 20'000 - 66});
    const std::string path = write("77300A_usb.fx2", file);
    const auto saved = calvaro_host.status_printf;
    attempted = "58710.400001";
    run_refused = false;
    calvaro_host.status_printf = status_tries_a_run;
    const FIRMWARE_OUTCOME o = update_instrument_firmware(*c, path);
    calvaro_host.status_printf = saved;
    EXPECT_TRUE(o.ok) << o.text;
    EXPECT_EQ(o.text, "USB firmware update successful");
    EXPECT_TRUE(run_refused);

    // The EEPROM holds the file's second part with the descriptor "58710.400001:58710.4 intref".
    const std::vector<uint8_t> back = eeprom("58710.400001", file.size() - FX2_RAM_BYTES);
    const auto d = sernum_descriptor("58710.400001", "58710.4", std::string("intref"));
    ASSERT_TRUE(d);
    EXPECT_TRUE(std::equal(d->begin(), d->end(), back.end() - 66));
    EXPECT_TRUE(std::equal(back.begin(), back.end() - 66, file.begin() + FX2_RAM_BYTES));

    // The claim is gone once the update ended.
    CV_IO_CONTEXT run("58710.400001", 32, 0x100000);
    EXPECT_TRUE(run.connect());
}

// A program of another account holds the unit's interface: the update asks it for the claim
// alone and says the unit is in use.
TEST_F(FirmwareUpdate, AUnitWhoseInterfaceIsHeldIsAskedForTheClaimAlone)
{
    UNIT unit("58710.400003");
    auto c = context_for("58710.400003", "");
    CCyDevice other_account(nullptr, CALVARO_GUID, false);
    ASSERT_TRUE(hold_interface(other_account, "58710.400003"));
    traffic_of("58710.400003");
    const FIRMWARE_OUTCOME o = update_instrument_firmware(*c, write("77300A_usb.fx2", fx2_file(20'000, {100})));
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.text, "77300A 58710.400003 is already in use");
    const USB_SIM_TRAFFIC t = traffic_of("58710.400003");
    EXPECT_EQ(t.refused, t.claims);
    EXPECT_EQ(t.device_requests + t.interface_requests + t.endpoint_transfers, 0u);
}

// An update holds its unit as a run does: with no claim that can be made, for what is planted in
// the lock folder's place or at the unit's claim file, it asks the unit nothing and says why.
TEST_F(FirmwareUpdate, AClaimThatCannotBeMadeEndsTheUpdateUnasked)
{
    UNIT unit("58710.400004");
    auto c = context_for("58710.400004", "");
    const std::string image = write("77300A_usb.fx2", fx2_file(20'000, {100}));
    for (const PlantedLocks::CASE& k : PlantedLocks::CASES) {
        if (!PlantedLocks::can_plant(k))
            continue;
        SCOPED_TRACE(k.what);
        const PlantedLocks planted(k, "varnex-claim-58710.400004.lock");
        traffic_of("58710.400004");
        FIRMWARE_OUTCOME o{};
        EXPECT_TRUE(planted.returns_in_time([&] { o = update_instrument_firmware(*c, image); }));
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(o.text, planted.refusal());
        const USB_SIM_TRAFFIC t = traffic_of("58710.400004");
        EXPECT_EQ(t.claims + t.device_requests + t.interface_requests + t.endpoint_transfers, 0u);
    }
}

TEST_F(FirmwareUpdate, ControllerRefusalsAndReadBackFault)
{
    UNIT unit("58710.400002|eepromflip=10");
    auto c = context_for("58710.400002", "");
    for (const auto& [placeholders, text] : std::vector<std::pair<std::vector<size_t>, const char*>>{
             {{100}, "Image did not contain exactly two serial number placeholders -- update failed"},
             {{100, 300, 20'000}, "Image did not contain exactly two serial number placeholders -- update failed"},
             {{100, 20'000}, "EEPROM verification failed -- contact technical support for assistance"}}) {
        journal(*std::make_unique<FW_USBDEVICE>());
        const FIRMWARE_OUTCOME o = update_instrument_firmware(*c, write("77300A.fx2", fx2_file(24'000, placeholders)));
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(o.text, text);
        EXPECT_EQ(o.summary, "USB firmware update failed!");
    }
    const FIRMWARE_OUTCOME small = update_instrument_firmware(*c, write("77300A.fx2", fx2_file(16'384, {})));
    EXPECT_FALSE(small.ok);
    EXPECT_NE(small.text.find("(16384 bytes)"), std::string::npos) << small.text;
}

TEST_F(FirmwareUpdate, FpgaFlashProgrammedAndVerified)
{
    std::vector<uint8_t> bit(5000);
    for (size_t i = 0; i < bit.size(); ++i)
        bit[i] = static_cast<uint8_t>(i * 13);
    {
        UNIT unit("58710.400003");
        auto c = context_for("58710.400003", "");
        const FIRMWARE_OUTCOME o = update_instrument_firmware(*c, write("77300A_fpga.bit", bit));
        EXPECT_TRUE(o.ok) << o.text;
        EXPECT_EQ(o.text, "FPGA firmware update successful");
        EXPECT_EQ(o.summary, "");
    }
    {
        UNIT unit("58710.400004");
        auto c = context_for("58710.400004", "");
        const FIRMWARE_OUTCOME o = update_instrument_firmware(*c, write("77300A_fpga.bit", {}));
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(o.text, "FLASH_program_file() failed");
        EXPECT_EQ(o.summary, "FPGA firmware update failed!");
    }
}

// The device's failures, one a line.
class RECORDING_DEVICE : public USBDEVICE {
public:
    void message(int level, const char* text) override
    {
        if (level == CV_FAILURE)
            failures += std::string(text) + "\n";
    }
    std::string failures;
};

// A chosen FIFO or folder is refused at once and named: the controller's image before anything is
// written to the unit, the FPGA's flash file before the flash is touched.
TEST_F(FirmwareUpdate, AFifoOrAFolderIsRefusedAtOnceNamingIt)
{
    UNIT unit("58710.400010");
    RECORDING_DEVICE device;
    device.device = std::make_unique<CCyDevice>(nullptr, CALVARO_GUID, true);
    ASSERT_TRUE(device.open_serial("58710.400010"));
    FifoGuard fifo("77300A.fx2");
    for (const auto& [path, what] : fifo.refused_paths()) {
        FIRMWARE_OUTCOME o;
        EXPECT_TRUE(fifo.returns_in_time([&] { o = update_usb_firmware(device, path, "58710.400010", ""); })) << path;
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(o.text, "Couldn't open file '" + path + "': " + what);
        EXPECT_TRUE(fifo.refuses_at_once([&] { return device.FLASH_program_file(path.c_str(), nullptr, nullptr); }));
        EXPECT_TRUE(fifo.refuses_at_once([&] { return device.FLASH_verify_file(path.c_str(), nullptr, true, nullptr); }));
        const std::string failure = "USBAPI: Couldn't read " + path + ": " + what + "\n";
        EXPECT_EQ(device.failures, failure + failure);
        device.failures.clear();
    }
}

// The module's firmware through the USB pass-through (boot lines of command 144) and through a
// serial port ("syst:isp"); afterwards the module names the new firmware.
TEST_F(FirmwareUpdate, ModuleFirmwareByBothMethods)
{
    std::vector<uint8_t> image(6000, 0x5A);
    const std::string mark = "FW:2.31";
    std::copy(mark.begin(), mark.end(), image.begin() + 1000);
    const std::string hex = make_hex(0, image);
    const std::string path = (dir_ / "77300A_option_IR_2.31.hex").string();
    std::ofstream(path, std::ios::binary) << hex;
    {
        UNIT unit("58710.400005 intref");
        auto c = context_for("58710.400005", "intref");
        const FIRMWARE_OUTCOME o = update_intref_firmware(*c, path);
        EXPECT_TRUE(o.ok) << o.text;
        EXPECT_EQ(o.text, "Internal reference module firmware installation successful");
        ASSERT_TRUE(c->intref->connect("58710.400005", ""));
        ASSERT_TRUE(c->intref->set_baud(115200));
        ASSERT_TRUE(c->intref->identify());
        EXPECT_EQ(c->intref->status().firmware, "2.31");
        EXPECT_NE(c->intref->status().terminal.find("Programming successful"), std::string::npos);
    }
    {
        INTREF_MODULE_PTY module;
        UNIT unit("58710.400006 intref");
        auto c = context_for("58710.400006", "intref", module.device_path().c_str());
        const FIRMWARE_OUTCOME o = update_intref_firmware(*c, path);
        EXPECT_TRUE(o.ok) << o.text;
        std::string firmware;
        module.with_module([&](INTREF_MODULE_SIM& m) { firmware = m.firmware(); });
        EXPECT_EQ(firmware, "2.31");
    }
}
