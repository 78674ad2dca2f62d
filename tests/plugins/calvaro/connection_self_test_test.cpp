// The built-in self-test on the simulated instrument: a healthy unit, stuck pattern bits, a short
// capture, a missing main board and supplies out of their limits, and the self-test entry.
#include "instrument_sim.h"

#include "calvaro/front/acquire_entry.h"
#include "calvaro/front/connection_self_test.h"
#include "calvaro/device/self_test.h"

#include <gtest/gtest.h>

namespace {

size_t count_lines(const std::string& text, const std::string& prefix)
{
    size_t n = 0;
    for (size_t at = 0; (at = text.find("\n" + prefix, at)) != std::string::npos; ++at)
        ++n;
    return n;
}

}  // namespace

TEST(InstrumentSelfTest, TableOfUnits)
{
    struct ROW {
        const char* unit;
        uint32_t mask;
        int mode;
        size_t captures;
    } rows[] = {
        {"58720.500001|vin=13.5,amps=0.47", 0, 2, 1},
        {"58720.500002|vin=13.5,amps=0.47,lsbs=stuck", 0, 1, 2},
        {"58720.500003|vin=13.5,amps=0.47,capture=short", BIST_SHORT_CAPTURE, 0, 1},
        {"58720.500004|vin=13.5,amps=0.47,mainboard=0", BIST_NO_MAIN_BOARD, 0, 0},
        {"58720.500005", BIST_VIN_LOW | BIST_POWER_HIGH, 2, 1},
        {"58720.500006|vin=14,amps=0.3", BIST_VIN_HIGH | BIST_POWER_LOW, 2, 1},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.unit);
        UNIT unit(row.unit);
        const std::string serial = std::string(row.unit).substr(0, 12);
        CV_IO_CONTEXT ctx(serial.c_str(), 32, 0x100000);
        ASSERT_TRUE(ctx.connect());
        journal(ctx);
        int mode = 0;
        double fpga = 0, oven = 0;
        EXPECT_EQ(connection_self_test(ctx, &mode, &fpga, &oven, 115e6), row.mask);
        EXPECT_EQ(mode, row.mode);
        EXPECT_NEAR(fpga, 45.0, 0.1);
        const std::string j = "\n" + journal(ctx);
        EXPECT_EQ(count_lines(j, "C 82"), row.captures);   // command 130: one raw capture
        if (row.captures == 0) {
            EXPECT_EQ(count_lines(j, "C 10"), 0u);         // no PSM program, so no ADC traffic
            EXPECT_EQ(count_lines(j, "L "), 0u);           // no synthesiser register: no clock change
            EXPECT_EQ(oven, -273.15);
        } else {
            EXPECT_NEAR(oven, 61.25, 1e-6);
        }
    }
}

TEST(InstrumentSelfTest, EntryConnectsOrLeavesAsFound)
{
    UNIT unit("58720.500007|vin=13.5,amps=0.47");
    EXPECT_EQ(calvaro_self_test(const_cast<char*>("58720.500007"), 0x1), 0u);
    EXPECT_EQ(calvaro_self_test(const_cast<char*>("58720.599999"), 0x1), BIST_NOT_RUN);
    CV_IO_CONTEXT ctx("58720.500007", 32, 0x100000);
    EXPECT_EQ(calvaro_self_test(&ctx, 0x2), 0u);   // a closed context is connected for the test
    EXPECT_EQ(ctx.status, CV_CLOSED);
    ASSERT_TRUE(ctx.connect());
    EXPECT_EQ(calvaro_self_test(&ctx, 0x2), 0u);
    EXPECT_EQ(ctx.status, 0u);                     // and a connected one stays connected
}
