// The instrument's device layer on the simulated 6640A: opening by serial, EEPROM limits,
// FPGA configuration and PROM programming through the bootstrap bridge.
#include "nordane_sim_support.h"

#include "nordane/device/bootstrap_bitstream.h"
#include "nordane/device/firmware_update.h"
#include "nordane/device/usb_device.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct OPEN_UNIT {
    OPEN_UNIT(const std::string& text, const std::string& scenario = "") : unit(text, scenario)
    {
        device.open_driver(NORDANE_GUID, nullptr);
        const std::string serial = text.substr(0, text.find('+'));
        opened = device.open_serial(serial.c_str());
    }
    HOST_RECORDER host;
    PLUGGED_UNIT unit;
    FW_USBDEVICE device;
    bool opened = false;
};

TEST(NordaneUsbDevice, OpensAUnitBySerialAnyCaseAndReadsItsText)
{
    PLUGGED_UNIT other("60101.000200");
    OPEN_UNIT u("60101.000123+W76");
    ASSERT_TRUE(u.opened) << u.host.dump();
    char text[64];
    u.device.serial_text(text, sizeof text);
    EXPECT_STREQ(text, "60101.000123 W76");
    EXPECT_TRUE(u.host.has('D', "XEM3005: "));
    EXPECT_FALSE(u.device.open_serial("60101.999999"));
    EXPECT_TRUE(u.device.open_serial("60101.000200"));
}

TEST(NordaneUsbDevice, StatusSplitsTheControllerVersionFromInitAndDone)
{
    OPEN_UNIT u("60101.000301", "usb_version 2 5\n");
    ASSERT_TRUE(u.opened);
    uint8_t s[6];
    ASSERT_EQ(u.device.read_status(s), 1);
    EXPECT_EQ(s[0], 1);   // INIT_B
    EXPECT_EQ(s[1], 1);   // DONE: configured from the PROM at power-up
    EXPECT_EQ(s[5], 2);
    EXPECT_EQ(s[4], 5);
}

TEST(NordaneUsbDevice, EepromLimitsAndRoundTrip)
{
    OPEN_UNIT u("60101.000302");
    ASSERT_TRUE(u.opened);
    uint8_t buffer[8193] = {};
    EXPECT_EQ(u.device.read_eeprom(buffer, 40, 16), 0);
    EXPECT_TRUE(u.host.has('F', "XEM3005: Bad EEPROM read parameters"));
    EXPECT_EQ(u.device.write_eeprom(buffer, 8193, 0), 0);
    EXPECT_TRUE(u.host.has('F', "XEM3005: Bad EEPROM write parameters"));

    std::vector<uint8_t> data(8192);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 13);
    ASSERT_EQ(u.device.write_eeprom(data.data(), 8192, 0), 1);
    ASSERT_EQ(u.device.read_eeprom(buffer, 40, 32), 1);
    EXPECT_EQ(std::memcmp(buffer, data.data() + 32, 40), 0);
}

TEST(NordaneUsbDevice, EepromErrorsAreReported)
{
    OPEN_UNIT u("60101.000303", "fault eeprom\n");
    ASSERT_TRUE(u.opened);
    uint8_t buffer[64];
    EXPECT_EQ(u.device.read_eeprom(buffer, 64, 0), 0);
    EXPECT_TRUE(u.host.has('F', "XEM3005: EEPROM read error"));
    EXPECT_EQ(u.device.write_eeprom(buffer, 64, 0), 0);
    EXPECT_TRUE(u.host.has('F', "XEM3005: EEPROM write failure"));
}

TEST(NordaneUsbDevice, RamImageLimit)
{
    OPEN_UNIT u("60101.000304");
    std::vector<uint8_t> image(16385);
    EXPECT_EQ(u.device.load_ram(image.data(), 16385), 0);
    EXPECT_TRUE(u.host.has('F', "XEM3005: RAM image too large"));
    EXPECT_EQ(u.device.load_ram(image.data(), 0), 1);
}

TEST(NordaneBootstrap, HeaderNamesTheBridgeDesignAndPart)
{
    const std::vector<uint8_t>& b = bootstrap_bitstream();
    ASSERT_EQ(b.size(), 380475u);
    const std::string text(b.begin(), b.begin() + 200);
    EXPECT_NE(text.find("XEM3005_util.ncd"), std::string::npos);
    EXPECT_NE(text.find("3s1200eft256"), std::string::npos);
    const uint8_t sync[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xAA, 0x99, 0x55, 0x66};
    EXPECT_NE(std::search(b.begin(), b.end(), sync, sync + 8), b.end());
}

TEST(NordaneFpgaUpdate, ProgramsVerifiesAndRunsTheNewDesign)
{
    OPEN_UNIT u("60101.000310");
    ASSERT_TRUE(u.opened);
    const std::vector<uint8_t> image = test_bitstream("nordane_6640a_v2", 20000);
    const std::string file = write_temp_file("new.bit", image);
    ASSERT_TRUE(update_fpga_firmware(u.device, file.c_str())) << u.host.dump();
    EXPECT_TRUE(u.host.has('S', "Erasing flash memory"));
    EXPECT_TRUE(u.host.has('S', "bytes from " + file + " written to SPI PROM"));
    EXPECT_TRUE(u.host.has('S', "bytes verified OK against"));
    EXPECT_TRUE(u.host.has('S', "Update successful."));
    uint8_t s[6];
    ASSERT_EQ(u.device.read_status(s), 1);
    EXPECT_EQ(s[1], 1);

    // The PROM holds the file: a copy with one flipped byte fails at that offset.
    HOST_RECORDER second;
    ASSERT_TRUE(update_fpga_firmware(u.device, file.c_str()));
    std::vector<uint8_t> flipped = image;
    flipped[12345] ^= 0x40;
    const std::string other = write_temp_file("flipped.bit", flipped);
    ASSERT_EQ(u.device.PD_write(0x00, 0x10), 1);
    const std::vector<uint8_t>& boot = bootstrap_bitstream();
    ASSERT_EQ(u.device.download_bitfile(boot.data(), static_cast<int64_t>(boot.size()), nullptr), 1);
    u.device.set_slave_fifo();
    EXPECT_EQ(u.device.verify_flash(other.c_str(), nullptr), 0);
    char expected[128];
    std::snprintf(expected, sizeof expected, "at offset 12345 (%.02X found, expected %.02X)", image[12345], flipped[12345]);
    EXPECT_TRUE(second.has('F', expected)) << second.dump();
}

TEST(NordaneFpgaUpdate, AStuckPromTimesOutAfterFifteenSeconds)
{
    OPEN_UNIT u("60101.000311", "fault stuck_prom\n");
    ASSERT_TRUE(u.opened);
    const std::string file = write_temp_file("stuck.bit", test_bitstream("nordane_6640a_v2", 4000));
    EXPECT_FALSE(update_fpga_firmware(u.device, file.c_str()));
    EXPECT_TRUE(u.host.has('F', "FLASH_poll() timed out after 15000 ms")) << u.host.dump();
}

class ABORTING_DEVICE : public FW_USBDEVICE {
public:
    bool continue_query(int64_t, int64_t done) override { return done < 50000; }
};

TEST(NordaneFpgaUpdate, AbortedByTheContinueQuery)
{
    HOST_RECORDER host;
    PLUGGED_UNIT unit("60101.000312");
    ABORTING_DEVICE device;
    device.open_driver(NORDANE_GUID, nullptr);
    ASSERT_TRUE(device.open_serial("60101.000312"));
    const std::string file = write_temp_file("abort.bit", test_bitstream("nordane_6640a_v2", 4000));
    EXPECT_FALSE(update_fpga_firmware(device, file.c_str()));
    EXPECT_TRUE(host.has('S', "Aborted"));
}

// Refused before the bootstrap is loaded or the PROM erased: the unit keeps running its design.
TEST(NordaneFpgaUpdate, UnloadableFilesAreRefusedBeforeAnythingIsErased)
{
    OPEN_UNIT u("60101.000313");
    ASSERT_TRUE(u.opened);
    std::vector<uint8_t> no_sync(5000, 0x11);
    std::vector<uint8_t> too_big = test_bitstream("nordane_6640a_v2", 524289);
    const std::string a = write_temp_file("nosync.bit", no_sync);
    const std::string b = write_temp_file("big.bit", too_big);
    EXPECT_FALSE(update_fpga_firmware(u.device, a.c_str()));
    EXPECT_TRUE(u.host.has('F', "Couldn't find sync word"));
    EXPECT_FALSE(update_fpga_firmware(u.device, b.c_str()));
    EXPECT_TRUE(u.host.has('F', "larger than the 524288-byte SPI PROM"));
    EXPECT_FALSE(u.host.has('S', "Erasing flash memory"));
    EXPECT_FALSE(u.host.has('S', "Preparing to update"));
}

TEST(NordaneFpgaUpdate, AConfigurationWithoutDoneFails)
{
    OPEN_UNIT u("60101.000314", "fault done_low\n");
    ASSERT_TRUE(u.opened);
    const std::vector<uint8_t>& boot = bootstrap_bitstream();
    EXPECT_EQ(u.device.download_bitfile(boot.data(), static_cast<int64_t>(boot.size()), nullptr), 0);
    EXPECT_TRUE(u.host.has('F', "DONE not set")) << u.host.dump();
}

}  // namespace
