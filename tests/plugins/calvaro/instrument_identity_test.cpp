// Serial-number descriptors and what they tell about an instrument.
#include <gtest/gtest.h>

#include "calvaro/device/instrument_identity.h"

namespace {

TEST(InstrumentIdentity, DescriptorsAsATable)
{
    struct Case {
        const char* descriptor;
        const char* serial;
        const char* options;
        const char* value_text;
        bool production, early, reference, mod4, intref;
    };
    const Case cases[] = {
        {"58526.447544", "58526.447544", "", "58526.4", false, true, true, false, false},
        {"58660.000001 mod4", "58660.000001", "mod4", "58660.0", true, true, false, true, false},
        {"58710.5:x IR", "58710.5", "IR", "58710.5", true, false, false, false, true},
        {"abc", "abc", "", "", true, false, false, false, false},
        {"12.5 firm4", "12.5", "firm4", "", true, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.descriptor);
        const CV_IDENTITY id = read_identity(c.descriptor);
        EXPECT_EQ(id.serial, c.serial);
        EXPECT_EQ(id.options, c.options);
        EXPECT_EQ(id.serial_value_text, c.value_text);
        EXPECT_EQ(id.production, c.production);
        EXPECT_EQ(id.early_production, c.early);
        EXPECT_EQ(id.reference_unit, c.reference);
        EXPECT_EQ(id.mod4, c.mod4);
        EXPECT_EQ(id.intref, c.intref);
    }
}

TEST(InstrumentIdentity, SerialValueAndBands)
{
    std::string text;
    EXPECT_DOUBLE_EQ(descriptor_serial_value("58526.447544", &text), 58526.4);
    EXPECT_EQ(text, "58526.4");
    EXPECT_EQ(descriptor_serial_value("1234.5", nullptr), 0);  // fewer than five characters before '.'
    EXPECT_EQ(descriptor_serial_value("58526.", nullptr), 0);  // nothing after it
    const CV_IDENTITY production = read_identity("58700.1");
    EXPECT_EQ(production.band_low_mhz[1], 50.5);
    EXPECT_EQ(production.band_high_mhz[2], 149.5);
    const CV_IDENTITY early = read_identity("58526.447544");
    EXPECT_EQ(early.band_low_mhz[2], 94);
    EXPECT_EQ(early.band_high_mhz[2], 168);
}

}  // namespace
