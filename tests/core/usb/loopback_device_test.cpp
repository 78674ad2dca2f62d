// The device and endpoint classes against the simulator's loopback device.
#include "usb_test_support.h"

#include "core/usb/usbd_status.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

TEST(LoopbackDevice, OpensWithItsDescriptorsAndEndpointList)
{
    PLUGGED plugged("DESC1");
    auto d = open_loopback("DESC1");
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->is_open());
    EXPECT_EQ(d->vendor_id, 0xFFFF);
    EXPECT_EQ(d->product_id, 0x0001);
    EXPECT_EQ(d->bcd_usb, 0x0200);
    EXPECT_EQ(d->bcd_device, 0x0100);
    EXPECT_EQ(d->max_packet_size0, 64);
    EXPECT_EQ(d->string_language, 1033);
    EXPECT_EQ(serial_of(*d), "DESC1");
    EXPECT_EQ(std::u16string(d->product), u"Loopback device");
    EXPECT_STREQ(d->friendly_name, "Varnex loopback");
    EXPECT_TRUE(d->high_speed);
    EXPECT_EQ(d->config_count, 1);
    EXPECT_EQ(d->configs[0]->interfaces.size(), 2u);
    EXPECT_EQ(d->configs[0]->interfaces[0]->alt_settings, 2);

    // Alternate setting 0: entry 0 the control endpoint, then the interface's two endpoints.
    ASSERT_EQ(d->endpoint_count(), 3);
    EXPECT_EQ(d->endpoint(0), d->control_endpoint.get());
    EXPECT_EQ(d->endpoint(1)->address, 0x01);
    EXPECT_EQ(d->endpoint(2)->address, 0x81);
    EXPECT_EQ(d->endpoint(3), nullptr);
    EXPECT_EQ(d->bulk_in, d->endpoint(2));
    EXPECT_EQ(d->bulk_out, d->endpoint(1));
    EXPECT_EQ(d->isoc_in, nullptr);
    EXPECT_EQ(d->interrupt_in, nullptr);
}

TEST(LoopbackDevice, AlternateSettingOneRebuildsTheShortcuts)
{
    PLUGGED plugged("ALT1");
    auto d = open_loopback("ALT1");
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->set_alt_interface(1));
    EXPECT_EQ(d->alt_setting, 1);
    const uint8_t expected[] = {0x00, 0x01, 0x82, 0x81, 0x83, 0x04, 0x85, 0x06};
    ASSERT_EQ(d->endpoint_count(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(d->endpoint(i)->address, expected[i]) << i;
    EXPECT_EQ(d->bulk_in->address, 0x82);   // the first bulk IN in endpoint order
    EXPECT_EQ(d->bulk_out->address, 0x01);
    EXPECT_EQ(d->interrupt_in->address, 0x83);
    EXPECT_EQ(d->interrupt_out->address, 0x04);
    EXPECT_EQ(d->isoc_in->address, 0x85);
    EXPECT_EQ(d->isoc_out->address, 0x06);
    // wMaxPacketSize 0x1400: a high-bandwidth endpoint of 3 packets of 1024 bytes.
    EXPECT_EQ(d->isoc_in->packets_per_microframe, 3);
    EXPECT_EQ(d->isoc_in->max_packet_size, 3 * 1024);
    EXPECT_TRUE(d->set_alt_interface(1));   // already current
    EXPECT_FALSE(d->set_alt_interface(7));  // no such setting
    EXPECT_EQ(d->alt_setting, 1);
}

TEST(LoopbackDevice, EveryTransferType)
{
    PLUGGED plugged("XFER1");
    auto d = open_loopback("XFER1");
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->set_alt_interface(1));

    // Bulk, both transfer modes: OUT then the same bytes back IN.
    for (int mode : {1, 0}) {
        std::vector<uint8_t> out(1000), in(4096, 0);
        std::iota(out.begin(), out.end(), static_cast<uint8_t>(mode));
        d->bulk_out->transfer_mode = mode;
        d->endpoint(3)->transfer_mode = mode;
        int32_t n = static_cast<int32_t>(out.size());
        ASSERT_TRUE(d->bulk_out->transfer(out.data(), n)) << mode;
        EXPECT_EQ(n, 1000);
        n = static_cast<int32_t>(in.size());
        ASSERT_TRUE(d->endpoint(3)->transfer(in.data(), n)) << mode;
        ASSERT_EQ(n, 1000);
        EXPECT_TRUE(std::equal(out.begin(), out.end(), in.begin())) << mode;
    }

    // Interrupt OUT feeds the loop too; interrupt IN counts.
    uint8_t bytes[64] = {9, 8, 7};
    int32_t n = 3;
    ASSERT_TRUE(d->interrupt_out->transfer(bytes, n));
    n = 64;
    ASSERT_TRUE(d->endpoint(3)->transfer(bytes, n));
    EXPECT_EQ(n, 3);
    EXPECT_EQ(bytes[2], 7);
    n = 64;
    ASSERT_TRUE(d->interrupt_in->transfer(bytes, n));
    EXPECT_EQ(n, 4);

    // Isochronous IN: 5000 bytes in packets of 3072, with their records.
    std::vector<uint8_t> iso(5000);
    USB_ISO_PACKET records[2] = {};
    n = 5000;
    ASSERT_TRUE(d->isoc_in->transfer(iso.data(), n, records));
    EXPECT_EQ(n, 5000);
    EXPECT_EQ(records[0].length, 3072u);
    EXPECT_EQ(records[1].length, 5000u - 3072u);
    EXPECT_EQ(iso[3072], 0);   // each packet restarts the pattern
    n = 2048;
    ASSERT_TRUE(d->isoc_out->transfer(iso.data(), n));
    EXPECT_EQ(n, 2048);

    // Control: vendor write and read back, and a request without data.
    CCyControlEndPoint* c = d->control_endpoint.get();
    c->request = 0x01;
    uint8_t text[5] = {'h', 'e', 'l', 'l', 'o'};
    n = 5;
    ASSERT_TRUE(c->write(text, n));
    uint8_t back[16] = {};
    c->request = 0x02;
    n = 16;
    ASSERT_TRUE(c->read(back, n));
    EXPECT_EQ(n, 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back), 5), "hello");
    c->request = 0x03;
    n = 0;
    EXPECT_TRUE(c->write(nullptr, n));
    EXPECT_EQ(n, 0);
    c->request = 0x55;   // unknown: the device stalls it
    n = 0;
    EXPECT_FALSE(c->write(nullptr, n));
    EXPECT_EQ(c->usbd_status, 0xC0000004u);
}

TEST(LoopbackDevice, ControlTransferOverSixteenBitsIsRefused)
{
    PLUGGED plugged("CTL64K");
    auto d = open_loopback("CTL64K");
    ASSERT_NE(d, nullptr);
    std::vector<uint8_t> big(65536);
    CCyControlEndPoint* c = d->control_endpoint.get();
    c->request = 0x01;
    int32_t n = 65536;
    EXPECT_FALSE(c->write(big.data(), n));
    EXPECT_EQ(n, 0);
    EXPECT_EQ(c->last_error, USB_ERROR_INVALID_PARAMETER);
}

TEST(LoopbackDevice, StringLanguageChoice)
{
    struct ROW {
        const char* serial;
        int descriptors;
        uint16_t language;
    };
    const ROW rows[] = {
        {"LANG1", USB_SIM_GERMAN_AND_ENGLISH, 1033},
        {"LANG2", USB_SIM_GERMAN_ONLY, 0x0407},
        {"LANG3", USB_SIM_EMPTY_LANGUAGES, 1033},
    };
    for (const ROW& row : rows) {
        PLUGGED plugged(row.serial, row.descriptors);
        auto d = open_loopback(row.serial);
        ASSERT_NE(d, nullptr) << row.serial;
        EXPECT_EQ(d->string_language, row.language) << row.serial;
    }
}

TEST(LoopbackDevice, ZeroPacketSizeRefusesIsochronousTransfersAndTransferSizes)
{
    PLUGGED plugged("ZMPS", USB_SIM_ZERO_PACKET_SIZE);
    auto d = open_loopback("ZMPS");
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->set_alt_interface(1));
    ASSERT_NE(d->isoc_in, nullptr);
    EXPECT_EQ(d->isoc_in->max_packet_size, 0);
    uint8_t buffer[64];
    int32_t n = 64;
    EXPECT_FALSE(d->isoc_in->transfer(buffer, n));
    EXPECT_EQ(d->isoc_in->last_error, USB_ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(d->isoc_in->set_xfer_size(4096));
    EXPECT_TRUE(d->bulk_in->set_xfer_size(1000));
    EXPECT_EQ(d->bulk_in->xfer_size(), 1024u);
}

TEST(LoopbackDevice, ClosedDeviceOperationsFailSafely)
{
    PLUGGED plugged("CLOSED");
    auto d = open_loopback("CLOSED");
    ASSERT_NE(d, nullptr);
    d->close();
    EXPECT_NO_THROW(d->close());
    EXPECT_FALSE(d->is_open());
    EXPECT_EQ(d->endpoint_count(), 0);
    EXPECT_EQ(d->endpoint(0), nullptr);
    EXPECT_EQ(d->control_endpoint, nullptr);
    EXPECT_FALSE(d->set_alt_interface(1));
    EXPECT_FALSE(d->reset());
    uint32_t version = 0;
    EXPECT_FALSE(d->ioctl(0x220000, &version, 4));
    EXPECT_FALSE(d->open(200));   // past the last device

    CCyDevice never(nullptr, LOOPBACK_GUID, false);
    EXPECT_NO_THROW(never.close());
    CCyDevice unknown(nullptr, "{00000000-0000-0000-0000-000000000000}", true);
    EXPECT_EQ(unknown.device_count(), 0);
    EXPECT_FALSE(unknown.is_open());
}

TEST(LoopbackDevice, DriverRequests)
{
    PLUGGED plugged("IOCTL");
    auto d = open_loopback("IOCTL");
    ASSERT_NE(d, nullptr);
    uint8_t alt = 9;
    ASSERT_TRUE(d->ioctl(0x220008, &alt, 1));
    EXPECT_EQ(alt, 0);
    alt = 1;
    ASSERT_TRUE(d->ioctl(0x22000C, &alt, 1));
    EXPECT_EQ(d->alt_setting, 1);
    uint8_t address = 0;
    ASSERT_TRUE(d->ioctl(0x220010, &address, 1));
    EXPECT_EQ(address, d->usb_address);
    EXPECT_GT(address, 0);
    uint32_t speed = 0;
    ASSERT_TRUE(d->ioctl(0x22004C, &speed, 4));
    EXPECT_EQ(speed, 2u);
    EXPECT_FALSE(d->ioctl(0x22004C, &speed, 2));   // not exactly the size asked
    char name[256];
    ASSERT_TRUE(d->ioctl(0x22003C, name, 256));
    EXPECT_STREQ(name, d->device_name);
    uint8_t record[5] = {0x82, 0x00, 0x00, 0x01, 0x00};   // 65536
    ASSERT_TRUE(d->ioctl(0x220038, record, 5));
    uint8_t read_back[5] = {0x82};
    ASSERT_TRUE(d->ioctl(0x220034, read_back, 5));
    EXPECT_EQ(read_back[3], 0x01);
    uint8_t missing = 0x8F;
    EXPECT_FALSE(d->ioctl(0x22002C, &missing, 1));
}

}  // namespace

namespace {

TEST(LoopbackDevice, FailedAlternateSettingKeepsTheOldOne)
{
    PLUGGED plugged("ALTFAIL");
    auto d = open_loopback("ALTFAIL");
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(sim().unplug("ALTFAIL"), 0);
    EXPECT_FALSE(d->set_alt_interface(1));
    EXPECT_EQ(d->alt_setting, 0);
    EXPECT_EQ(d->endpoint_count(), 3);
    EXPECT_FALSE(d->set_alt_interface(1));   // a retry asks the device again
}

}  // namespace
