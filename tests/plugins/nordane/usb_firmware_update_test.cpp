// The USB-controller firmware update on the simulated 6640A: the file's limits, the two serial
// placeholders, the reconnection with the new descriptor and the EEPROM read-back.
#include "nordane_sim_support.h"

#include "nordane/device/firmware_update.h"
#include "nordane/device/usb_device.h"

#include <gtest/gtest.h>

namespace {

std::vector<uint8_t> placeholder()
{
    std::vector<uint8_t> d = {0x42, 0x03};
    const std::string text = "Sernum" + std::string(26, '0');
    for (char c : text)
        d.insert(d.end(), {static_cast<uint8_t>(c), 0});
    return d;
}

// An .FX2 image of `size` bytes with placeholders at the offsets.
std::vector<uint8_t> fx2_image(size_t size, const std::vector<size_t>& at)
{
    std::vector<uint8_t> image(size);
    for (size_t i = 0; i < size; ++i)
        image[i] = static_cast<uint8_t>(0x80 | (i * 31));   // never mistaken for text
    for (size_t offset : at) {
        const std::vector<uint8_t> p = placeholder();
        std::copy(p.begin(), p.end(), image.begin() + static_cast<std::ptrdiff_t>(offset));
    }
    return image;
}

struct UPDATE {
    UPDATE(const std::string& serial, const std::string& scenario = "") : unit(serial, scenario)
    {
        device.open_driver(NORDANE_GUID, nullptr);
        opened = device.open_serial(serial.c_str());
    }
    HOST_RECORDER host;
    PLUGGED_UNIT unit;
    FW_USBDEVICE device;
    bool opened = false;
};

TEST(NordaneUsbFirmware, ComesBackWithItsSerialAndTheNewOptions)
{
    UPDATE u("60101.000400");
    ASSERT_TRUE(u.opened);
    const std::string file = write_temp_file("good.fx2", fx2_image(16384, {300, 9000}));
    ASSERT_TRUE(update_usb_firmware(u.device, file.c_str(), "60101.000400", "JL1")) << u.host.dump();
    char text[64];
    u.device.serial_text(text, sizeof text);
    EXPECT_STREQ(text, "60101.000400 JL1");
    EXPECT_TRUE(u.host.has('S', "Reconnected to Nordane, serial #60101.000400."));
    EXPECT_TRUE(u.host.has('S', "Verified new EEPROM image.  Update successful."));
    EXPECT_TRUE(u.host.has('D', "Serial # match 2 found at offset 9000"));
}

TEST(NordaneUsbFirmware, FileSizes)
{
    UPDATE u("60101.000401");
    ASSERT_TRUE(u.opened);
    const std::string small = write_temp_file("small.fx2", fx2_image(8192, {100, 5000}));
    EXPECT_FALSE(update_usb_firmware(u.device, small.c_str(), "60101.000401", ""));
    EXPECT_TRUE(u.host.has('F', "Invalid FX2 file '" + small + "' (8192 bytes)"));

    // One byte past the limit is not read: a placeholder there does not count.
    const std::string large = write_temp_file("large.fx2", fx2_image(16385 + 66, {100, 9000, 16385}));
    EXPECT_TRUE(update_usb_firmware(u.device, large.c_str(), "60101.000401", "")) << u.host.dump();

    EXPECT_FALSE(update_usb_firmware(u.device, "/nonexistent/x.fx2", "60101.000401", ""));
    EXPECT_TRUE(u.host.has('F', "Couldn't open file '/nonexistent/x.fx2'"));
}

// Refused before anything reaches the unit: a device that was never opened reports nothing else.
TEST(NordaneUsbFirmware, PlaceholderCountsAndDescriptorLimitsAreCheckedFirst)
{
    HOST_RECORDER host;
    FW_USBDEVICE never_opened;
    for (const auto& at : std::vector<std::vector<size_t>>{{100}, {100, 3000, 9000}}) {
        host.lines.clear();
        const std::string file = write_temp_file("count.fx2", fx2_image(16384, at));
        EXPECT_FALSE(update_usb_firmware(never_opened, file.c_str(), "60101.000402", ""));
        ASSERT_EQ(host.count('F'), 1) << host.dump();
        EXPECT_TRUE(host.has('F', "Image did not contain exactly two serial number placeholders -- update failed"));
        EXPECT_EQ(host.count('S'), 0);
    }
    const std::string file = write_temp_file("ok.fx2", fx2_image(16384, {100, 9000}));
    host.lines.clear();
    EXPECT_FALSE(update_usb_firmware(never_opened, file.c_str(), "60101.000402", "W76 JL1 ABCDEFGHIJKLMNOPQR"));
    EXPECT_TRUE(host.has('F', "do not fit the 31-character descriptor"));
    EXPECT_FALSE(update_usb_firmware(never_opened, file.c_str(), "", ""));
    EXPECT_TRUE(host.has('F', "No Nordane selected"));
    EXPECT_EQ(host.count('S'), 0);
}

TEST(NordaneUsbFirmware, APlaceholderAtTheLastOffsetIsFound)
{
    UPDATE u("60101.000403");
    ASSERT_TRUE(u.opened);
    const std::string file = write_temp_file("last.fx2", fx2_image(16384, {200, 16384 - 66}));
    EXPECT_TRUE(update_usb_firmware(u.device, file.c_str(), "60101.000403", "")) << u.host.dump();
    EXPECT_TRUE(u.host.has('D', "Serial # match 2 found at offset 16318"));
}

TEST(NordaneUsbFirmware, ABadReadBackFailsTheUpdate)
{
    UPDATE u("60101.000404", "fault eeprom_readback\n");
    ASSERT_TRUE(u.opened);
    const std::string file = write_temp_file("readback.fx2", fx2_image(16384, {200, 9000}));
    EXPECT_FALSE(update_usb_firmware(u.device, file.c_str(), "60101.000404", ""));
    EXPECT_TRUE(u.host.has('F', "EEPROM verification failed -- contact technical support for assistance"));
}

TEST(NordaneUsbFirmware, DescriptorText)
{
    uint8_t d[SERIAL_DESCRIPTOR_SIZE];
    ASSERT_TRUE(format_serial_descriptor(d, "60101.000123", "W76"));
    EXPECT_EQ(d[0], 2 * 16 + 2);
    EXPECT_EQ(d[1], 3);
    EXPECT_EQ(d[2], '6');
    EXPECT_EQ(d[2 + 2 * 12], ' ');
    EXPECT_EQ(d[34], 0);
    ASSERT_TRUE(format_serial_descriptor(d, "60101.000123", ""));
    EXPECT_EQ(d[0], 2 * 12 + 2);
    EXPECT_TRUE(format_serial_descriptor(d, std::string(31, '1').c_str(), ""));
    EXPECT_FALSE(format_serial_descriptor(d, std::string(32, '1').c_str(), ""));
}

}  // namespace
