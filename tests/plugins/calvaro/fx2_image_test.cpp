// The USB controller's firmware file: sizes, serial-number placeholders and the unit's descriptor.
#include <gtest/gtest.h>

#include "calvaro/device/fx2_image.h"

#include <algorithm>
#include <vector>

TEST(Fx2Image, SernumDescriptorBytes)
{
    const auto d = sernum_descriptor("77300A-0042 extra", "58526.4 x", std::string("IR"));
    ASSERT_TRUE(d);
    const std::string text = "77300A-0042:58526.4 IR";
    EXPECT_EQ((*d)[0], 2 + 2 * text.size());
    EXPECT_EQ((*d)[1], 3);
    for (size_t i = 0; i < text.size(); ++i) {
        EXPECT_EQ((*d)[2 + 2 * i], static_cast<uint8_t>(text[i]));
        EXPECT_EQ((*d)[3 + 2 * i], 0);
    }
    EXPECT_TRUE(std::all_of(d->begin() + 2 + 2 * static_cast<long>(text.size()), d->end(), [](uint8_t b) { return b == 0; }));

    const auto bare = sernum_descriptor("SN1", "12345.6", std::nullopt);
    EXPECT_EQ((*bare)[0], 2 + 2 * 11);
    const auto blank_options = sernum_descriptor("SN1", "12345.6", std::string(""));
    EXPECT_EQ((*blank_options)[0], 2 + 2 * 11);  // the trailing blank is removed
    const auto long_text = sernum_descriptor("SN1", "12345.6", std::string(40, 'O'));
    EXPECT_EQ((*long_text)[0], 2 + 2 * 32);

    EXPECT_FALSE(sernum_descriptor("", "12345.6", std::nullopt));
    EXPECT_FALSE(sernum_descriptor("SN1", "", std::nullopt));
    EXPECT_FALSE(sernum_descriptor(":x", " 1", std::nullopt));

    const SERNUM_DESCRIPTOR p = sernum_placeholder();
    EXPECT_EQ(p[0], 0x42);
    EXPECT_EQ(p[2], 'S');
    EXPECT_EQ(p[12], 'm');
    EXPECT_EQ(p[14], '0');
    EXPECT_EQ(p[64], '0');
}

TEST(Fx2Image, SizesAndPlaceholders)
{
    const SERNUM_DESCRIPTOR mine = *sernum_descriptor("SN9", "11111.1", std::nullopt);
    const SERNUM_DESCRIPTOR p = sernum_placeholder();
    auto file = [&](size_t size, std::vector<size_t> at) {
        std::vector<uint8_t> bytes(size, 0x5A);
        for (size_t a : at)
            std::copy(p.begin(), p.end(), bytes.begin() + static_cast<long>(a));
        return bytes;
    };
    struct CASE {
        size_t size;
        std::vector<size_t> at;
        bool ok;
        size_t eeprom;
        const char* error;
    } cases[] = {
        {16'384, {100, 9000}, false, 0, "Invalid FX2 file 'f.fx2' (16384 bytes)"},
        {16'385, {100, 9000}, true, 1, nullptr},
        {32'768, {100, 32'768 - 66}, true, 16'384, nullptr},
        {40'000, {100, 20'000}, true, 16'384, nullptr},
        {40'000, {100, 32'768 - 30}, false, 0, "Image did not contain exactly two serial number placeholders -- update failed"},
        {20'000, {100}, false, 0, "Image did not contain exactly two serial number placeholders -- update failed"},
        {20'000, {100, 5000, 17'000}, false, 0, "Image did not contain exactly two serial number placeholders -- update failed"},
    };
    for (const CASE& c : cases) {
        FX2_IMAGE image;
        std::string error;
        EXPECT_EQ(fx2_prepare_image(file(c.size, c.at), "f.fx2", mine, image, error), c.ok) << c.size;
        if (!c.ok) {
            EXPECT_EQ(error, c.error);
            continue;
        }
        EXPECT_EQ(image.ram.size(), FX2_RAM_BYTES);
        EXPECT_EQ(image.eeprom.size(), c.eeprom);
        std::vector<uint8_t> whole = image.ram;
        whole.insert(whole.end(), image.eeprom.begin(), image.eeprom.end());
        for (size_t a : c.at)
            EXPECT_TRUE(std::equal(mine.begin(), mine.end(), whole.begin() + static_cast<long>(a))) << a;
    }
}
