// Board control and the ADCs' set-up on the simulated instrument: what the synthesiser, the
// attenuators and the ADC registers end up holding as the model decodes them.
#include "instrument_sim.h"

#include "calvaro/device/psm_program.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr int RING = 0x100000;

struct CONNECTED {
    explicit CONNECTED(const std::string& text) : unit(text), ctx(text.substr(0, text.find('|')).c_str(), 32, RING)
    {
        EXPECT_TRUE(ctx.connect());
        journal(ctx);
        host_output();
        slept_ms();
    }
    UNIT unit;
    CV_IO_CONTEXT ctx;
};

TEST(InstrumentBoard, AttenuatorsRoundClampAndMapChannels)
{
    CONNECTED c("58800.100001");
    struct ROW {
        int channel;
        double asked, kept;
        const char* seen;
    };
    const ROW rows[] = {
        {0, -1, 0, "R 234 0000 0000\n"},       {1, 40, 31.75, "R 234 007F 0001\n"},
        {2, 10.1, 10, "R 234 0128 0002\n"},    {0, 10.125, 10.25, "R 234 0029 0000\n"},
        {3, 10, 10, "R 234 0128 0003\n"},
    };
    for (const ROW& row : rows) {
        double db = row.asked;
        EXPECT_TRUE(c.ctx.set_attenuator(row.channel, db));
        EXPECT_DOUBLE_EQ(db, row.kept);
        EXPECT_EQ(journal(c.ctx), row.seen);
    }
    for (int k = 0; k < 4; ++k)
        c.ctx.select_band(k, 1);
    EXPECT_EQ(journal(c.ctx), "R 235 0001 0003\nR 235 0001 0000\nR 235 0001 0002\nR 235 0001 0001\n");
}

TEST(InstrumentBoard, SynthesiserOutputsAsTheModelDecodesThem)
{
    CONNECTED c("58800.100002");
    c.ctx.CLOCK_set_output_MHz(115);
    std::string j = journal(c.ctx);
    EXPECT_EQ(lines_with(j, "CLK"), "CLK D=48 I=55 N=1/5 VCO=5520.000 OUT=115.000000\n");
    EXPECT_EQ(lines_with(j, "L 16"), "L 16 01\n");   // trim 465 = 0x1D1: low bits 1, high byte 0x74
    EXPECT_EQ(lines_with(j, "L 17"), "L 17 74\n");
    const std::string writes = lines_with(j, "R 247");
    EXPECT_EQ(std::count(writes.begin(), writes.end(), '\n'), 21);   // 20 registers and register 72
    EXPECT_NE(host_output().find("   LMK: N=1, D=5, I=55, out 115.000000 MHz, VCO 5520.000 MHz"), std::string::npos);

    c.ctx.CLOCK_set_output_MHz(115);
    EXPECT_EQ(journal(c.ctx), "");
    EXPECT_NE(host_output().find("   LMK: No change in frequency, skipping"), std::string::npos);

    c.ctx.CLOCK_set_output_MHz(10);
    j = journal(c.ctx);
    EXPECT_NE(lines_with(j, "CLK").find("CLK D=511 I=51 "), std::string::npos);
    EXPECT_NE(lines_with(j, "CLK").find("OUT=10.000000"), std::string::npos);

    // With a clock signal generator the synthesiser runs at 600 MHz and later ADC clocks leave it alone.
    EXPECT_TRUE(c.ctx.apply_device_options("1"));
    j = journal(c.ctx);
    EXPECT_NE(lines_with(j, "CLK").find("OUT=600.000000"), std::string::npos);
    EXPECT_NE(j.find("R 247 0112 0013 DF\n"), std::string::npos);   // front-end byte with 0x20 cleared
    c.ctx.set_adc_clock(120, false);
    EXPECT_EQ(lines_with(journal(c.ctx), "CLK"), "");
    EXPECT_FALSE(c.ctx.apply_device_options("0"));
    c.ctx.set_adc_clock(120, true);
    j = journal(c.ctx);
    EXPECT_NE(lines_with(j, "CLK").find("OUT=120.000000"), std::string::npos);
    EXPECT_NE(j.find("R 254 0004 0000 00 00 80 3F\nC 00 10\nC 00 08\nC 00 20\nC 00 40\nC 0A 05 05 05 05\nR 254 0004 0000 00 00 00 00\n"),
              std::string::npos);
    EXPECT_EQ(slept_ms(), 100);
}

TEST(InstrumentBoard, PllAndOvenAndMonitorReport)
{
    CONNECTED c("58800.100003|pll=unlocked");
    EXPECT_FALSE(c.ctx.check_clock_pll());
    EXPECT_NE(host_output().find("   (Clock PLL unlocked)"), std::string::npos);
    double t = 0;
    EXPECT_TRUE(c.ctx.POCXO_read_temperature(t));
    EXPECT_DOUBLE_EQ(t, 61.25);
    EXPECT_TRUE(c.ctx.POCXO_set_oven_parameter(3, 70.5));
    EXPECT_TRUE(c.ctx.POCXO_get_oven_parameter(3, t));
    EXPECT_DOUBLE_EQ(t, 70.5);
    c.ctx.report_monitor(CV_STATUS);
    const std::string said = host_output();
    EXPECT_NE(said.find("       Temp = 45.00"), std::string::npos);
    EXPECT_NE(said.find("   VIN_FILT = 12.000v"), std::string::npos);
    EXPECT_NE(said.find("     I_MAIN = 1000.0 mA (12.0 W)"), std::string::npos);
    EXPECT_NE(said.find("     R_ID_F = 10.0K"), std::string::npos);
    EXPECT_FALSE(c.ctx.PSM_write(nullptr, 193, 17, 0x58, 0));
    EXPECT_NE(host_output().find("USBAPI: Bad PSM_write() parameters"), std::string::npos);
}

TEST(InstrumentAdcSetup, OneRegisterWriteDecodedByTheModel)
{
    CONNECTED c("58800.200001");
    std::vector<uint8_t> program;
    c.ctx.write_adc_register(program, 2, 0xFF, 1);
    ASSERT_EQ(program.size(), static_cast<size_t>(ADC_WRITE_PROGRAM_SIZE));
    EXPECT_TRUE(c.ctx.FPGA_PSM(program.data(), static_cast<int>(program.size()), true));
    const std::string j = journal(c.ctx);
    EXPECT_EQ(lines_with(j, "A "), "A 2 FF 01\n");
    std::string chunks;
    for (int n : psm_chunk_sizes(ADC_WRITE_PROGRAM_SIZE))
        chunks += "C 10 " + std::to_string(n) + "\n";
    EXPECT_EQ(lines_with(j, "C 10"), chunks);
    // The oven controller is off for the download and runs again afterwards.
    EXPECT_NE(j.find("R 254 0004 0000 00 00 80 3F\n"), std::string::npos);
    EXPECT_NE(j.find("R 254 0004 0000 00 00 00 00\n"), std::string::npos);
    EXPECT_EQ(c.ctx.port_shadow[1] & (PORT_SELECT | PORT_CLOCK), PORT_SELECT);
}

TEST(InstrumentAdcSetup, ChunksOfAProgram)
{
    CONNECTED c("58800.200002");
    struct ROW {
        int length;
        const char* seen;
    };
    const ROW rows[] = {{253, "C 10 253\n"}, {254, "C 10 253\nC 10 1\n"}, {506, "C 10 253\nC 10 253\n"}};
    for (const ROW& row : rows) {
        std::vector<uint8_t> program(static_cast<size_t>(row.length), 0);
        EXPECT_TRUE(c.ctx.FPGA_PSM(program.data(), row.length, false));
        EXPECT_EQ(lines_with(journal(c.ctx), "C 10"), row.seen);
    }
}

TEST(InstrumentAdcSetup, OvenControllerRestoredOnEveryFailure)
{
    // A controller that will not switch off: refused, and set running again.
    CONNECTED stuck("58800.200003|oven=stuck");
    std::vector<uint8_t> program(10, 0);
    EXPECT_FALSE(stuck.ctx.FPGA_PSM(program.data(), 10, true));
    EXPECT_NE(host_output().find("FPGA_PSM() failed to shut down POCXO controller"), std::string::npos);
    EXPECT_EQ(lines_with(journal(stuck.ctx), "R 254"), "R 254 0004 0000 00 00 80 3F\nR 254 0004 0000 00 00 00 00\n");

    // A chunk that does not go, and a status packet that does not come: the controller runs again.
    CONNECTED c("58800.200004");
    ASSERT_EQ(sim().arm_fault(c.unit.text.c_str(), 0x02, USB_SIM_NEVER_COMPLETES, 1), 0);
    EXPECT_FALSE(c.ctx.FPGA_PSM(program.data(), 10, true));
    EXPECT_EQ(lines_with(journal(c.ctx), "R 254"), "R 254 0004 0000 00 00 80 3F\nR 254 0004 0000 00 00 00 00\n");
    ASSERT_EQ(sim().arm_fault(c.unit.text.c_str(), 0x86, USB_SIM_NEVER_COMPLETES, 1), 0);
    EXPECT_FALSE(c.ctx.FPGA_PSM(program.data(), 10, true));
    EXPECT_EQ(lines_with(journal(c.ctx), "R 254"), "R 254 0004 0000 00 00 80 3F\nR 254 0004 0000 00 00 00 00\n");
}

TEST(InstrumentAdcSetup, InitializeChannelsWritesTheRegistersItsFlagsAskFor)
{
    CONNECTED c("58800.200005");
    EXPECT_TRUE(c.ctx.initialize_channels(true, false, true, true, true));
    std::string j = journal(c.ctx);
    std::string expected;
    for (int k = 0; k < 4; ++k)
        expected += "A " + std::to_string(k) + " 00 3C\nA " + std::to_string(k) + " 09 00\nA " + std::to_string(k) +
                    " 14 C2\nA " + std::to_string(k) + " 30 10\nA " + std::to_string(k) + " FF 01\n";
    EXPECT_EQ(lines_with(j, "A "), expected);
    EXPECT_EQ(lines_with(j, "L 21"), "L 21 80\nL 21 01\n");
    EXPECT_NE(j.find("C 00 10\nC 00 08\nC 00 20\nC 00 40\nC 0A 05 05 05 05\n"), std::string::npos);

    // Neither configure nor reset: only the restart and the oven cycle.
    EXPECT_TRUE(c.ctx.initialize_channels(false, true, false, true, false));
    j = journal(c.ctx);
    EXPECT_EQ(lines_with(j, "A "), "");
    EXPECT_EQ(lines_with(j, "R 254"), "R 254 0004 0000 00 00 80 3F\nR 254 0004 0000 00 00 00 00\n");

    // ADC 0's reset that never finishes ends the set-up on its time-out path.
    ASSERT_EQ(sim().arm_fault(c.unit.text.c_str(), 0x86, USB_SIM_NEVER_COMPLETES, 1), 0);
    host_output();
    EXPECT_FALSE(c.ctx.initialize_channels(false, false, true, false, true));
    j = journal(c.ctx);
    EXPECT_NE(host_output().find("Warning: initialize_channels() timed out"), std::string::npos);
    EXPECT_EQ(lines_with(j, "A ").find("A 1"), std::string::npos);
    EXPECT_EQ(lines_with(j, "L 21"), "L 21 80\nL 21 01\n");
    const std::string oven = lines_with(j, "R 254");
    EXPECT_EQ(oven.substr(oven.rfind("R 254")), "R 254 0004 0000 00 00 00 00\n");
}

}  // namespace
